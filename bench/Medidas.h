#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <ctime>

// Small readings every bench of the station side takes.
namespace Medidas {

// The load averages over 1, 5 and 15 minutes: other work on the machine disturbs the figures.
QByteArray cargaMaquina();
// A clock in us: CLOCK_MONOTONIC, CLOCK_THREAD_CPUTIME_ID, CLOCK_PROCESS_CPUTIME_ID.
qint64 relojUs(clockid_t reloj);
// VmRSS of this process in KiB (-1 when unknown).
qint64 rssKiB();

} // namespace Medidas
