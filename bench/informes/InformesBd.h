#pragma once

#include <QStringList>

// bench_informes --bd: the database reports, their printing and the first opening after an
// update, beside an idle baseline (see InformesBd.cpp). Exit code 2 when a goal is not met.
int bancoBd(const QStringList &args);
