/*
 * Carries the network thread's wake-up and send records from the console child to the parent and
 * reports them. In the child, imprimir writes one WAKE line per wake-up and one SEND line per
 * send; in the parent, Informe::leer parses them back in the same field order. informar takes the
 * records inside the measured span and prints their lateness percentiles. For the worst ones, it
 * also prints where the time went, set against the baseline's worst lateness around each. resumir
 * prints a short form, and escribirTraza writes every record to a file.
 */
#include "Despertares.h"

#include <algorithm>
#include <cstdio>

namespace Despertares {

namespace {

double ms(qint64 us)
{
    return double(us) / 1000.0;
}

// 20 ms marks a wake-up or a send as late. The baseline is read from 100 ms before the deadline.
// Sends deferred by more than 5 ms are counted.
constexpr qint64 kTardeUs = 20000;
constexpr qint64 kVentanaUs = 100000;
constexpr std::size_t kEnviosMostrados = 10;
constexpr qint64 kAplazadoUs = 5000;

} // namespace

void imprimir(const std::vector<TRegistroDespertares::Despertar> &despertares,
              const std::vector<TRegistroDespertares::Envio> &envios)
{
    for (const TRegistroDespertares::Despertar &d : despertares) {
        // Eleven numbers follow WAKE and four follow SEND; Informe::leer expects exactly these
        // counts in this order.
        std::printf("WAKE %lld %lld %lld %lld %lld %u %lld %lld %lld %lld %lld\n",
                    static_cast<long long>(d.plazoUs), static_cast<long long>(d.retrasoUs),
                    static_cast<long long>(d.cpuUs), static_cast<long long>(d.colaUs),
                    static_cast<long long>(d.manejadoresUs), d.manejadores,
                    static_cast<long long>(d.avisosUs), static_cast<long long>(d.ranurasUs),
                    static_cast<long long>(d.voluntarias), static_cast<long long>(d.fallosMayores),
                    static_cast<long long>(d.roboUs));
    }
    for (const TRegistroDespertares::Envio &e : envios) {
        std::printf("SEND %lld %lld %lld %lld\n", static_cast<long long>(e.rejillaUs),
                    static_cast<long long>(e.retrasoUs), static_cast<long long>(e.despertarUs),
                    static_cast<long long>(e.dormidoUs));
    }
    std::fflush(stdout);
}

bool Informe::leer(const QList<QByteArray> &campos)
{
    // Any other line, or one with the wrong field count, is left alone and returns false.
    if (campos.size() == 5 && campos.at(0) == "SEND") {
        m_envios.push_back({campos.at(1).toLongLong(), campos.at(2).toLongLong(), campos.at(3).toLongLong(),
                            campos.at(4).toLongLong()});
        return true;
    }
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
        // Only wake-ups whose deadline falls in [desdeUs, hastaUs] count. The 100th percentile is
        // the maximum.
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
    // Sorted worst first and cut to ten, after the full count is printed.
    std::sort(tarde.begin(), tarde.end(), [](const auto &a, const auto &b) { return a.retrasoUs > b.retrasoUs; });
    if (tarde.size() > 10)
        tarde.resize(10);
    for (const TRegistroDespertares::Despertar &d : tarde) {
        // The baseline's worst lateness from 100 ms before the deadline up to the wake-up itself.
        const qint64 b = base.maximo(d.plazoUs - kVentanaUs, d.plazoUs + d.retrasoUs);
        // Where the time went: the machine, a queue for a CPU, the link's own work, or a sleep
        // with work due (a lock whose holder does not run, a page read from disk, the timer).
        const bool enManejadores = d.manejadoresUs * 2 >= d.retrasoUs;
        // The first matching case wins. Example: a wake-up 30 ms late with a 26 ms baseline is the
        // machine, since 26 ≥ 25. With a 10 ms baseline and 16 ms of steal, it is the hypervisor.
        // With neither, a CPU queue of 15 ms or more is a wait for a CPU. Handlers taking at least
        // half while CPU also takes half is busy; handlers alone is a sleep inside them.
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
    // Each send against the grid point it belongs to: a wake-up whose deadline was set late
    // shows here, not above.
    Retrasos envios;
    std::vector<TRegistroDespertares::Envio> enviosTarde;
    qint64 aplazados = 0;
    qint64 aplazadoMaxUs = 0;
    for (const TRegistroDespertares::Envio &e : m_envios) {
        // Sends are placed by their grid point, not by their wake-up's deadline.
        if (e.rejillaUs < desdeUs || e.rejillaUs > hastaUs)
            continue;
        envios.agregar(e.retrasoUs);
        if (e.retrasoUs > kTardeUs)
            enviosTarde.push_back(e);
        // dormidoUs over 5 ms means the thread was set to sleep that long while the send was
        // already due.
        if (e.dormidoUs > kAplazadoUs) {
            ++aplazados;
            aplazadoMaxUs = qMax(aplazadoMaxUs, e.dormidoUs);
        }
    }
    std::printf("network thread, sends: %lld; lateness against their grid point, ms: p50 %.2f  p99 %.2f  "
                "p99.9 %.2f  max %.2f\n",
                static_cast<long long>(envios.cuantos()), ms(envios.percentilUs(50)), ms(envios.percentilUs(99)),
                ms(envios.percentilUs(99.9)), ms(envios.percentilUs(100)));
    std::printf("  sends due while the thread was set to sleep on (a deadline set late) more than %.0f ms: "
                "%lld, the longest %.1f ms\n",
                ms(kAplazadoUs), static_cast<long long>(aplazados), ms(aplazadoMaxUs));
    std::sort(enviosTarde.begin(), enviosTarde.end(),
              [](const auto &a, const auto &b) { return a.retrasoUs > b.retrasoUs; });
    std::printf("  sends over %.0f ms late: %zu%s\n", ms(kTardeUs), enviosTarde.size(),
                enviosTarde.empty() ? "" : "; the worst, with the wake-up they went in:");
    // At most kEnviosMostrados sends are detailed; the count printed above covers them all.
    if (enviosTarde.size() > kEnviosMostrados)
        enviosTarde.resize(kEnviosMostrados);
    for (const TRegistroDespertares::Envio &e : enviosTarde) {
        const qint64 b = base.maximo(e.rejillaUs - kVentanaUs, e.rejillaUs + e.retrasoUs);
        // A zero despertarUs marks a send that went out without a timer wake-up.
        if (e.despertarUs == 0) {
            std::printf("    at %.3f s: %.1f ms late, baseline %.1f ms, not sent by the timer\n",
                        double(e.rejillaUs - inicioUs) / 1e6, ms(e.retrasoUs), ms(b));
            continue;
        }
        // Example: grid point 1,000 ms, wake-up due at 1,008 ms, 30 ms late. The wake-up was due 8
        // ms after the grid point and came 22 ms after that.
        std::printf("    at %.3f s: %.1f ms late, baseline %.1f ms; the wake-up it went in was due %.1f ms after "
                    "its grid point (set to sleep %.1f ms while it was due) and came %.1f ms after that\n",
                    double(e.rejillaUs - inicioUs) / 1e6, ms(e.retrasoUs), ms(b), ms(e.despertarUs - e.rejillaUs),
                    ms(e.dormidoUs), ms(e.rejillaUs + e.retrasoUs - e.despertarUs));
    }
}

void Informe::resumir(qint64 desdeUs, qint64 hastaUs) const
{
    Retrasos envios;
    // Uses the same span as informar: by grid point for sends and by deadline for wake-ups.
    for (const TRegistroDespertares::Envio &e : m_envios) {
        if (e.rejillaUs >= desdeUs && e.rejillaUs <= hastaUs)
            envios.agregar(e.retrasoUs);
    }
    TRegistroDespertares::Despertar peor;
    for (const TRegistroDespertares::Despertar &d : m_despertares) {
        // Keeps the one wake-up with the largest lateness, with its queue and handler times.
        if (d.plazoUs >= desdeUs && d.plazoUs <= hastaUs && d.retrasoUs > peor.retrasoUs)
            peor = d;
    }
    std::printf("  network thread: sends late against their grid point, ms: p99 %.1f max %.1f; the latest wake-up "
                "%.1f ms late, after %.1f ms waiting for a CPU and %.1f ms in the link's handlers\n",
                ms(envios.percentilUs(99)), ms(envios.percentilUs(100)), ms(peor.retrasoUs), ms(peor.colaUs),
                ms(peor.manejadoresUs));
}

void informarDormido(Retrasos &dormido)
{
    // mayores counts the wake-ups over 20 ms late; the worst one is the 100th percentile.
    std::printf("  a thread beside it that only sleeps to a 25 ms grid: %lld wake-ups, %lld over %.0f ms late, "
                "the worst %.1f ms\n",
                static_cast<long long>(dormido.cuantos()), static_cast<long long>(dormido.mayores(kTardeUs)),
                ms(kTardeUs), ms(dormido.percentilUs(100)));
}

bool Informe::escribirTraza(const QString &fichero, qint64 inicioUs) const
{
    // Returns false when the file cannot be opened.
    FILE *f = std::fopen(qPrintable(fichero), "w");
    if (!f)
        return false;
    // Points in time are written as ms since inicioUs; durations are written as plain ms.
    const auto t = [inicioUs](qint64 us) { return ms(us - inicioUs); };
    for (const TRegistroDespertares::Despertar &d : m_despertares) {
        std::fprintf(f, "wake %.3f %.3f %.3f %.3f %.3f %u %.3f %.3f %lld %lld %.0f\n", t(d.plazoUs), ms(d.retrasoUs),
                     ms(d.cpuUs), ms(d.colaUs), ms(d.manejadoresUs), d.manejadores, ms(d.avisosUs), ms(d.ranurasUs),
                     static_cast<long long>(d.voluntarias), static_cast<long long>(d.fallosMayores), ms(d.roboUs));
    }
    for (const TRegistroDespertares::Envio &e : m_envios) {
        if (e.despertarUs == 0)
            std::fprintf(f, "send %.3f %.3f -\n", t(e.rejillaUs), ms(e.retrasoUs));
        else
            std::fprintf(f, "send %.3f %.3f %.3f %.3f\n", t(e.rejillaUs), ms(e.retrasoUs), t(e.despertarUs),
                         ms(e.dormidoUs));
    }
    // The result of fclose counts, so a write that fails while flushing still returns false.
    return std::fclose(f) == 0;
}

} // namespace Despertares
