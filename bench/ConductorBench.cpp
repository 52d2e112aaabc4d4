#include "ConductorBench.h"

#include "GrupoAgentes.h"

#include <QCoreApplication>
#include <QFile>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <limits>
#include <sys/resource.h>

namespace {

constexpr qint64 kLimiteUs = 50000;   // the goal: every PING within 50 ms of its period
constexpr double kLimiteCpu = 25.0;   // and the console under a quarter of one core

double ms(qint64 us)
{
    return double(us) / 1000.0;
}

// Other work on the machine disturbs the figures; the 1-minute load average says how much.
QByteArray cargaMaquina()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    if (!f.open(QIODevice::ReadOnly))
        return "?";
    return f.readAll().split(' ').value(0, "?");
}

} // namespace

ConductorBench::ConductorBench(const EnlaceOpciones &opciones, long limiteFicheros)
    : m_opciones(opciones), m_limiteFicheros(limiteFicheros)
{
}

ConductorBench::~ConductorBench()
{
    detenerGrupos();
    qDeleteAll(m_grupos);
}

int ConductorBench::ejecutar()
{
    std::printf("bench_enlace: %d stations, period %d ms, %d s, %d agent thread(s), "
                "open-file limit %ld, %d CPUs, load average %s\n",
                m_opciones.puestos, m_opciones.periodoMs, m_opciones.segundos, m_opciones.hilos,
                m_limiteFicheros, QThread::idealThreadCount(), cargaMaquina().constData());
    std::fflush(stdout);
    m_reloj.start();
    m_consola.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    connect(&m_consola, &QProcess::readyReadStandardOutput, this, &ConductorBench::leerConsola);
    connect(&m_consola, &QProcess::finished, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    connect(&m_consola, &QProcess::errorOccurred, this, [this](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart)
            abandonar(QStringLiteral("the console child did not start: ") + m_consola.errorString());
    });
    // A run that hangs is stopped: the child has its seconds plus a minute for set-up.
    QTimer::singleShot((m_opciones.segundos + 60) * 1000, this,
                       [this] { abandonar(QStringLiteral("the run took too long")); });
    m_consola.start(QCoreApplication::applicationFilePath(), m_opciones.argumentosConsola());
    QCoreApplication::exec();
    leerConsola();
    detenerGrupos();
    if (!m_fallo.isEmpty()) {
        std::fprintf(stderr, "bench_enlace: %s\n", qPrintable(m_fallo));
        return 1;
    }
    if (m_consola.exitStatus() != QProcess::NormalExit || m_consola.exitCode() != 0) {
        std::fprintf(stderr, "bench_enlace: the console child failed (exit code %d)\n",
                     m_consola.exitCode());
        return 1;
    }
    informar();
    return 0;
}

void ConductorBench::abandonar(const QString &motivo)
{
    if (m_fallo.isEmpty())
        m_fallo = motivo;
    m_consola.kill();
    QCoreApplication::quit();
}

void ConductorBench::leerConsola()
{
    while (m_consola.canReadLine()) {
        const QList<QByteArray> campos = m_consola.readLine().trimmed().split(' ');
        if (campos.size() == 2 && campos.at(0) == "PORT") {
            conectarAgentes(quint16(campos.at(1).toUInt()));
        } else if (campos.size() == 4 && campos.at(0) == "CPU") {
            const double pared = campos.at(1).toDouble();
            if (pared > 0) {
                m_cpuHilo.valores.push_back(100.0 * campos.at(2).toDouble() / pared);
                m_cpuProceso.valores.push_back(100.0 * campos.at(3).toDouble() / pared);
            }
        } else if (campos.size() == 7 && campos.at(0) == "SEND") {
            m_envios = campos.mid(1);
        }
    }
}

void ConductorBench::conectarAgentes(quint16 puerto)
{
    m_inicioConexionUs = m_reloj.nsecsElapsed() / 1000;
    const int hilos = qMin(m_opciones.hilos, m_opciones.puestos);
    int primero = 0;
    for (int h = 0; h < hilos; ++h) {
        const int cuantos = m_opciones.puestos / hilos + (h < m_opciones.puestos % hilos ? 1 : 0);
        auto hilo = std::make_unique<QThread>();
        auto *grupo = new GrupoAgentes(primero, cuantos, m_reloj);
        grupo->moveToThread(hilo.get());
        connect(grupo, &GrupoAgentes::listo, this, &ConductorBench::grupoListo);
        hilo->start();
        QMetaObject::invokeMethod(grupo, [grupo, puerto] { grupo->conectar(puerto); });
        m_grupos.push_back(grupo);
        m_hilos.push_back(std::move(hilo));
        primero += cuantos;
    }
}

void ConductorBench::grupoListo(GrupoAgentes *)
{
    if (++m_gruposListos < int(m_grupos.size()))
        return;
    m_listosUs = m_reloj.nsecsElapsed() / 1000;
    int fallidos = 0;
    for (const GrupoAgentes *g : m_grupos)
        fallidos += g->fallidos();
    std::printf("agents connected: %d of %d in %.0f ms\n", m_opciones.puestos - fallidos,
                m_opciones.puestos, ms(m_listosUs - m_inicioConexionUs));
    std::fflush(stdout);
}

void ConductorBench::detenerGrupos()
{
    QThread *principal = thread();
    for (size_t h = 0; h < m_hilos.size(); ++h) {
        GrupoAgentes *grupo = m_grupos[h];
        if (m_hilos[h]->isRunning()) {
            QMetaObject::invokeMethod(grupo, [grupo, principal] { grupo->cerrar(principal); },
                                      Qt::BlockingQueuedConnection);
            m_hilos[h]->quit();
            m_hilos[h]->wait();
        }
    }
}

void ConductorBench::informar()
{
    // Gaps that begin before one period has passed since every agent named itself are
    // warm-up: an agent's thread that was still connecting others read its first texts late.
    const qint64 desde = m_listosUs < 0 ? std::numeric_limits<qint64>::max()
                                        : m_listosUs + qint64(m_opciones.periodoMs) * 1000;
    DesviosIntervalo desvios(qint64(m_opciones.periodoMs) * 1000, kLimiteUs);
    int conTextos = 0;
    qint64 textos = 0;
    qint64 cpuAgentesUs = 0;
    for (const GrupoAgentes *g : m_grupos) {
        cpuAgentesUs += g->cpuHiloUs();
        for (const std::vector<qint64> &llegadas : g->llegadas()) {
            conTextos += llegadas.empty() ? 0 : 1;
            textos += qint64(llegadas.size());
            desvios.agregar(llegadas, desde);
        }
    }
    const double esperados =
        double(m_opciones.puestos) * m_opciones.segundos * 1000.0 / m_opciones.periodoMs;
    std::printf("stations that received texts: %d of %d\n", conTextos, m_opciones.puestos);
    std::printf("texts received: %lld (about %.0f expected)\n", static_cast<long long>(textos), esperados);
    std::printf("intervals measured: %lld (warm-up intervals left out: %lld)\n",
                static_cast<long long>(desvios.intervalos()),
                static_cast<long long>(desvios.descartados()));
    std::printf("|interval - period| ms: p50 %.2f  p90 %.2f  p99 %.2f  max %.2f  (mean signed %+.3f)\n",
                ms(desvios.percentilUs(50)), ms(desvios.percentilUs(90)), ms(desvios.percentilUs(99)),
                ms(desvios.maximoUs()), desvios.mediaUs() / 1000.0);
    std::printf("intervals off by more than 50 ms: %lld\n", static_cast<long long>(desvios.fueraDeLimite()));
    if (m_envios.size() == 6) {
        std::printf("console side, worker to worker, |interval - period| ms: p50 %.2f  p90 %.2f  p99 %.2f  "
                    "max %.2f  (%s intervals, %s off by more than 50 ms)\n",
                    ms(m_envios.at(1).toLongLong()), ms(m_envios.at(2).toLongLong()),
                    ms(m_envios.at(3).toLongLong()), ms(m_envios.at(4).toLongLong()),
                    m_envios.at(0).constData(), m_envios.at(5).constData());
    }
    // The first second holds the storm of every agent connecting and naming itself at once.
    QString porSegundo;
    for (double v : m_cpuHilo.valores)
        porSegundo += QString::number(v, 'f', 1) + QLatin1Char(' ');
    Serie despues;
    if (m_cpuHilo.valores.size() > 1)
        despues.valores.assign(m_cpuHilo.valores.begin() + 1, m_cpuHilo.valores.end());
    std::printf("console main thread CPU, %% of one core: mean %.1f  max %.1f; after the first second "
                "mean %.1f  max %.1f\n",
                m_cpuHilo.media(), m_cpuHilo.maximo(), despues.media(), despues.maximo());
    std::printf("  per second: %s\n", qPrintable(porSegundo.trimmed()));
    std::printf("console process CPU, %% of one core: mean %.1f  max %.1f\n", m_cpuProceso.media(),
                m_cpuProceso.maximo());
    rusage uso{};
    getrusage(RUSAGE_SELF, &uso);
    const double paredUs = double(m_reloj.nsecsElapsed()) / 1000.0;
    const double procesoUs = double(uso.ru_utime.tv_sec + uso.ru_stime.tv_sec) * 1e6 +
                             double(uso.ru_utime.tv_usec + uso.ru_stime.tv_usec);
    std::printf("agent side CPU over the run, %% of one core: agent threads %.1f, whole parent %.1f\n",
                100.0 * double(cpuAgentesUs) / paredUs, 100.0 * procesoUs / paredUs);
    std::printf("load average at the end: %s\n", cargaMaquina().constData());
    const bool puntual = conTextos == m_opciones.puestos && desvios.intervalos() > 0 &&
                         desvios.fueraDeLimite() == 0;
    const auto veredicto = [puntual](const Serie &cpu) {
        return puntual && !cpu.valores.empty() && cpu.maximo() < kLimiteCpu ? "met" : "not met";
    };
    std::printf("goal (every PING within 50 ms of its period, console main thread < 25%% of a core "
                "in every second): %s; after the first second: %s\n",
                veredicto(m_cpuHilo), veredicto(despues));
}
