#include "Despertares.h"

#include <algorithm>
#include <cstdio>

namespace Despertares {

namespace {

double ms(qint64 us)
{
    return double(us) / 1000.0;
}

constexpr qint64 kTardeUs = 20000;
constexpr qint64 kVentanaUs = 100000;

} // namespace

void imprimir(const std::vector<TRegistroDespertares::Despertar> &despertares)
{
    for (const TRegistroDespertares::Despertar &d : despertares) {
        std::printf("WAKE %lld %lld %lld %lld %lld %u %lld %lld %lld %lld %lld\n",
                    static_cast<long long>(d.plazoUs), static_cast<long long>(d.retrasoUs),
                    static_cast<long long>(d.cpuUs), static_cast<long long>(d.colaUs),
                    static_cast<long long>(d.manejadoresUs), d.manejadores,
                    static_cast<long long>(d.avisosUs), static_cast<long long>(d.ranurasUs),
                    static_cast<long long>(d.voluntarias), static_cast<long long>(d.fallosMayores),
                    static_cast<long long>(d.roboUs));
    }
    std::fflush(stdout);
}

bool Informe::leer(const QList<QByteArray> &campos)
{
    if (campos.size() != 12 || campos.at(0) != "WAKE")
        return false;
    TRegistroDespertares::Despertar d;
    d.plazoUs = campos.at(1).toLongLong();
    d.retrasoUs = campos.at(2).toLongLong();
    d.cpuUs = campos.at(3).toLongLong();
    d.colaUs = campos.at(4).toLongLong();
    d.manejadoresUs = campos.at(5).toLongLong();
    d.manejadores = campos.at(6).toUInt();
    d.avisosUs = campos.at(7).toLongLong();
    d.ranurasUs = campos.at(8).toLongLong();
    d.voluntarias = campos.at(9).toLongLong();
    d.fallosMayores = campos.at(10).toLongLong();
    d.roboUs = campos.at(11).toLongLong();
    m_despertares.push_back(d);
    return true;
}

void Informe::informar(const MaximosBase &base, qint64 desdeUs, qint64 hastaUs, qint64 inicioUs) const
{
    Retrasos retrasos;
    std::vector<TRegistroDespertares::Despertar> tarde;
    for (const TRegistroDespertares::Despertar &d : m_despertares) {
        if (d.plazoUs < desdeUs || d.plazoUs > hastaUs)
            continue;
        retrasos.agregar(d.retrasoUs);
        if (d.retrasoUs > kTardeUs)
            tarde.push_back(d);
    }
    std::printf("network thread, wake-ups for the sends: %lld; lateness against the timer's deadline, ms: "
                "p50 %.2f  p99 %.2f  p99.9 %.2f  max %.2f\n",
                static_cast<long long>(retrasos.cuantos()), ms(retrasos.percentilUs(50)),
                ms(retrasos.percentilUs(99)), ms(retrasos.percentilUs(99.9)), ms(retrasos.percentilUs(100)));
    std::printf("  wake-ups over %.0f ms late: %zu%s\n", ms(kTardeUs), tarde.size(),
                tarde.empty() ? "" : "; the worst, with what the thread did since the wake-up before:");
    std::sort(tarde.begin(), tarde.end(), [](const auto &a, const auto &b) { return a.retrasoUs > b.retrasoUs; });
    if (tarde.size() > 10)
        tarde.resize(10);
    for (const TRegistroDespertares::Despertar &d : tarde) {
        const qint64 b = base.maximo(d.plazoUs - kVentanaUs, d.plazoUs + d.retrasoUs);
        // Where the time went: the machine, a queue for a CPU, the link's own work, or a sleep
        // with work due (a lock whose holder does not run, a page read from disk, the timer).
        const bool enManejadores = d.manejadoresUs * 2 >= d.retrasoUs;
        const char *motivo = b >= d.retrasoUs - 5000 ? "the machine (the baseline as late beside it)"
                             : d.roboUs * 2 >= d.retrasoUs ? "the machine (its processors held by the hypervisor)"
                             : d.colaUs * 2 >= d.retrasoUs ? "waiting for a CPU"
                             : enManejadores && d.cpuUs * 2 >= d.retrasoUs ? "busy in the link's own handlers"
                             : enManejadores ? "asleep inside the link's handlers (a lock, or a page fault)"
                                             : "asleep outside the link's handlers (in the wait for events)";
        std::printf("    at %.1f s: %.1f ms late, baseline %.1f ms; CPU %.1f ms, waiting for a CPU %.1f ms, "
                    "handlers %.1f ms (%u; handing over %.1f ms, texts %.1f ms), voluntary switches %lld, "
                    "major faults %lld, steal on the machine %.0f ms: %s\n",
                    double(d.plazoUs - inicioUs) / 1e6, ms(d.retrasoUs), ms(b), ms(d.cpuUs), ms(d.colaUs),
                    ms(d.manejadoresUs), d.manejadores, ms(d.avisosUs), ms(d.ranurasUs),
                    static_cast<long long>(d.voluntarias), static_cast<long long>(d.fallosMayores), ms(d.roboUs),
                    motivo);
    }
}

} // namespace Despertares
