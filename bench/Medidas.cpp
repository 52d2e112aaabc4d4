/*
 * Reads machine and process figures from /proc and the POSIX clocks, and computes nearest-rank
 * percentiles of microsecond values.
 */
#include "Medidas.h"

#include <QFile>
#include <QList>

#include <algorithm>
#include <cmath>

namespace Medidas {

QByteArray cargaMaquina()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    if (!f.open(QIODevice::ReadOnly))
        return "?";
    // The first three space-separated fields are the three load averages.
    const QList<QByteArray> campos = f.readAll().split(' ');
    return campos.mid(0, 3).join(' ');
}

qint64 relojUs(clockid_t reloj)
{
    timespec t{};
    clock_gettime(reloj, &t);
    // Seconds and nanoseconds are folded into microseconds, and the sub-microsecond part is
    // dropped.
    return qint64(t.tv_sec) * 1000000 + t.tv_nsec / 1000;
}

qint64 ahoraUs()
{
    return relojUs(CLOCK_MONOTONIC);
}

qint64 rssKiB()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &linea : f.readAll().split('\n')) {
        if (linea.startsWith("VmRSS:"))
            return linea.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

qint64 percentilOrdenado(const std::vector<qint64> &ordenados, double p)
{
    if (ordenados.empty())
        return 0;
    // The rank is ceil(p% of n), clamped to 1..n. For 10 values, p99 gives rank 10, the largest,
    // and p0 gives rank 0, clamped to 1, the smallest.
    const auto rango = size_t(std::ceil(p / 100.0 * double(ordenados.size())));
    return ordenados[std::clamp<size_t>(rango, 1, ordenados.size()) - 1];
}

qint64 percentil(std::vector<qint64> valores, double p)
{
    // The vector is taken by value, so this sort leaves the caller's values in their order.
    std::sort(valores.begin(), valores.end());
    return percentilOrdenado(valores, p);
}

} // namespace Medidas
