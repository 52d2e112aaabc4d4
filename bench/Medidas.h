#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <ctime>
#include <vector>

// Small readings every bench of the station side takes.
namespace Medidas {

// The load averages over 1, 5 and 15 minutes: other work on the machine disturbs the figures.
QByteArray cargaMaquina();
// A clock in us: CLOCK_MONOTONIC, CLOCK_THREAD_CPUTIME_ID, CLOCK_PROCESS_CPUTIME_ID.
qint64 relojUs(clockid_t reloj);
// The monotonic clock in us, the one every time of the benches is read from.
qint64 ahoraUs();
// VmRSS of this process in KiB (-1 when unknown).
qint64 rssKiB();

// Nearest-rank percentile (0..100) of values in ascending order; 100 is the largest, 0 when
// there are none.
qint64 percentilOrdenado(const std::vector<qint64> &ordenados, double p);
// The same of values in any order.
qint64 percentil(std::vector<qint64> valores, double p);

} // namespace Medidas
