/*
 * Drives one bench_enlace run from the parent process. ejecutar starts the console child and
 * passes each line it prints to leerLinea. On the PORT line, leerLinea starts the two baselines
 * and every agent group; it stores the per-second CPU lines in series and passes the other lines
 * to the wake-up report. A 5 ms timer watches the groups until all have finished connecting and
 * records when the last one did. When the child ends, everything is stopped. informar then sets
 * the agents' arrivals against the period grid and the baseline's lateness, and prints each figure
 * with a met or NOT MET verdict per goal.
 */
#include "ConductorBench.h"

#include "Despertares.h"
#include "GrupoAgentes.h"
#include "Medidas.h"

#include <QFile>
#include <QThread>

#include <cstdio>
#include <sys/resource.h>

namespace {

// The goals. Lateness is the console's beyond the baseline's beside each text, in the same run.
constexpr qint64 kExcesoP99Us = 5000;
// A text this late needs a baseline stall beside it to count as explained.
constexpr qint64 kParadaUs = 50000;
// The baseline beside a text: its deadlines from this long before the text's grid point on.
constexpr qint64 kVentanaUs = 100000;
// The console process's CPU goal after the first second is 5% up to 1,000 stations and 25% above
// that.
constexpr double kCpuHasta1000 = 5.0;    // % of one core, 1,000 stations
constexpr double kCpu = 25.0;            // % of one core, 5,000 stations
constexpr double kCpuVentana = 25.0;     // the window thread, every second
constexpr double kRssMiB = 300.0;
// The connect phase must end within 2 s of the agents starting.
constexpr qint64 kConexionUs = 2000000;
// Descriptors a side needs beyond one per station.
constexpr long kMargenFicheros = 256;

double ms(qint64 us)
{
    return double(us) / 1000.0;
}

using Medidas::ahoraUs;
using Medidas::cargaMaquina;

const char *veredicto(bool cumplido)
{
    return cumplido ? "met" : "NOT MET";
}

// Joins values as text: {12.34, 4} with one decimal gives "12.3 4.0".
QString porSegundo(const std::vector<double> &valores, int decimales)
{
    QString texto;
    for (double v : valores)
        texto += QString::number(v, 'f', decimales) + QLatin1Char(' ');
    return texto.trimmed();
}

// A counter of /proc/net/snmp or /proc/net/netstat: a line of names follows the same prefix's
// line of values.
qint64 contador(const QString &fichero, const QByteArray &prefijo, const QByteArray &nombre)
{
    // Returns -1 when the file cannot be read or the counter is not found. Example: the lines
    // "Tcp: RtoMin RetransSegs" and "Tcp: 200 42" give 42 for RetransSegs. k must be above 0
    // because the first field is the prefix itself.
    QFile f(fichero);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> lineas = f.readAll().split('\n');
    for (qsizetype i = 0; i + 1 < lineas.size(); ++i) {
        if (!lineas[i].startsWith(prefijo) || !lineas[i + 1].startsWith(prefijo))
            continue;
        const QList<QByteArray> nombres = lineas[i].simplified().split(' ');
        const QList<QByteArray> valores = lineas[i + 1].simplified().split(' ');
        const qsizetype k = nombres.indexOf(nombre);
        if (k > 0 && k < valores.size())
            return valores[k].toLongLong();
    }
    return -1;
}

} // namespace

ConductorBench::ConductorBench(const EnlaceOpciones &opciones, long limiteFicheros)
    : m_opciones(opciones), m_limiteFicheros(limiteFicheros)
{
}

ConductorBench::~ConductorBench()
{
    detenerTodo();
}

ConductorBench::Retransmisiones ConductorBench::leerRetransmisiones()
{
    // Either field stays -1 when its counter could not be read.
    Retransmisiones r;
    r.synRetrans = contador(QStringLiteral("/proc/net/netstat"), "TcpExt:", "TCPSynRetrans");
    r.retransSegs = contador(QStringLiteral("/proc/net/snmp"), "Tcp:", "RetransSegs");
    return r;
}

int ConductorBench::ejecutar()
{
    std::printf("bench_enlace: %d stations, period %d ms, %d s, %d agent thread(s), "
                "open-file limit %ld, %d CPUs, load average %s\n",
                m_opciones.puestos, m_opciones.periodoMs, m_opciones.segundos, m_opciones.hilos,
                m_limiteFicheros, QThread::idealThreadCount(), cargaMaquina().constData());
    // A negative limit means the limit is unknown, and no warning is printed. With 5,000 stations
    // the limit must reach 5,256.
    if (m_limiteFicheros >= 0 && m_limiteFicheros < m_opciones.puestos + kMargenFicheros)
        std::printf("warning: the open-file limit %ld is below %d stations + %ld; raise the hard "
                    "limit (ulimit -Hn) for this many stations\n",
                    m_limiteFicheros, m_opciones.puestos, kMargenFicheros);
    std::fflush(stdout);
    // Connected before the child is started, so its first line already reaches leerLinea.
    connect(&m_consola, &HijoConsola::linea, this, &ConductorBench::leerLinea);
    // A run that hangs is stopped: the child has its seconds plus a minute for set-up.
    QTimer::singleShot((m_opciones.segundos + 60) * 1000, this,
                       [this] { m_consola.abandonar(QStringLiteral("the run took too long")); });
    // Polls the agent groups every 5 ms; conectarAgentes starts it.
    m_vigilancia.setInterval(5);
    connect(&m_vigilancia, &QTimer::timeout, this, &ConductorBench::vigilarConexion);
    m_consola.ejecutar(m_opciones.argumentosConsola());
    m_finUs = ahoraUs();
    // If the connect phase never ended, the counters are read now, so the report covers the run's
    // retransmissions instead.
    if (m_listosUs < 0)
        m_despues = leerRetransmisiones();
    m_consola.leer();
    // Agent threads are stopped before informar reads their arrivals.
    detenerTodo();
    // A child that did not end well gives exit code 1 and no report.
    if (!m_consola.terminoBien())
        return 1;
    informar();
    return 0;
}

void ConductorBench::leerLinea(const QList<QByteArray> &campos)
{
    if (campos.size() == 2 && campos.at(0) == "PORT") {
        conectarAgentes(quint16(campos.at(1).toUInt()));
    } else if (campos.size() == 6 && campos.at(0) == "CPU") {
        // The fields are wall us, window thread CPU us, process CPU us, RSS KiB and longest stall
        // us. Example: a wall time of 1,000,000 and a thread time of 50,000 give 5% of one core. A
        // zero wall time skips only the two CPU figures.
        const double pared = campos.at(1).toDouble();
        if (pared > 0) {
            m_cpuHilo.valores.push_back(100.0 * campos.at(2).toDouble() / pared);
            m_cpuProceso.valores.push_back(100.0 * campos.at(3).toDouble() / pared);
        }
        m_rssMiB.valores.push_back(campos.at(4).toDouble() / 1024.0);
        m_paradaMs.valores.push_back(campos.at(5).toDouble() / 1000.0);
    } else {
        // WAKE and SEND lines are parsed there; any other line is left unparsed.
        m_despertares.leer(campos);
    }
}

void ConductorBench::conectarAgentes(quint16 puerto)
{
    // The baselines start before the agents, and the counters are read just before the agents
    // start, so both cover the whole connect phase.
    m_base.arrancar();
    m_dormido.arrancar();
    m_antes = leerRetransmisiones();
    m_inicioConexionUs = ahoraUs();
    m_grupos = GrupoAgentes::repartir(m_opciones.puestos, m_opciones.hilos);
    for (auto &g : m_grupos)
        g->arrancar(puerto);
    m_vigilancia.start();
}

void ConductorBench::vigilarConexion()
{
    // Returns at once while any group is still connecting. Otherwise ultima becomes the latest
    // connect time, never earlier than the start.
    int fallidos = 0;
    qint64 ultima = m_inicioConexionUs;
    for (const auto &g : m_grupos) {
        if (!g->terminoConexion())
            return;
        fallidos += g->fallidos();
        ultima = qMax(ultima, g->ultimaConexionUs());
    }
    m_vigilancia.stop();
    m_despues = leerRetransmisiones();
    // A value of 0 or more marks the connect phase as ended for ejecutar and informar.
    m_listosUs = ultima;
    std::printf("agents connected: %d of %d, all at once, in %.0f ms\n", m_opciones.puestos - fallidos,
                m_opciones.puestos, ms(m_listosUs - m_inicioConexionUs));
    std::printf("SYN retransmits during the connect phase: %lld (TcpExt TCPSynRetrans); "
                "segments retransmitted: %lld (Tcp RetransSegs)\n",
                static_cast<long long>(m_despues.synRetrans - m_antes.synRetrans),
                static_cast<long long>(m_despues.retransSegs - m_antes.retransSegs));
    std::fflush(stdout);
}

void ConductorBench::detenerTodo()
{
    // Also run by the destructor, after ejecutar has already called it.
    m_vigilancia.stop();
    for (auto &g : m_grupos)
        g->detener();
    m_base.detener();
    m_dormido.detener();
}

void ConductorBench::informar()
{
    // Texts count from one period after the last agent connected on: before that, agents were
    // still connecting.
    qint64 referencia = m_listosUs;
    if (m_listosUs < 0) {
        // The connect phase never ended: what it reached is printed all the same.
        int conectados = 0;
        int fallidos = 0;
        qint64 ultima = m_inicioConexionUs;
        for (const auto &g : m_grupos) {
            conectados += g->conectados();
            fallidos += g->fallidos();
            ultima = qMax(ultima, g->ultimaConexionUs());
        }
        std::printf("agents connected: %d of %d (%d failed, the others still connecting when the run "
                    "ended); the last connected after %.0f ms\n",
                    conectados, m_opciones.puestos, fallidos, ms(ultima - m_inicioConexionUs));
        referencia = ultima;
        std::printf("SYN retransmits during the run: %lld (TcpExt TCPSynRetrans); segments "
                    "retransmitted: %lld (Tcp RetransSegs)\n",
                    static_cast<long long>(m_despues.synRetrans - m_antes.synRetrans),
                    static_cast<long long>(m_despues.retransSegs - m_antes.retransSegs));
    }
    const qint64 periodoUs = qint64(m_opciones.periodoMs) * 1000;
    // Example: if the last agent connected at 3.2 s with a 100 ms period, texts count from 3.3 s
    // on.
    const qint64 desde = referencia + periodoUs;
    // 50 ms is the limit for the intervals counted as off.
    DesviosIntervalo desvios(periodoUs, 50000);
    Retrasos consola;
    int conTextos = 0;
    qint64 textos = 0;
    qint64 cpuAgentesUs = 0;
    for (const auto &g : m_grupos) {
        cpuAgentesUs += g->cpuHiloUs();
        // Each group gives one vector of arrivals per station. An empty vector is a station that
        // got no text.
        for (const std::vector<qint64> &llegadas : g->llegadas()) {
            conTextos += llegadas.empty() ? 0 : 1;
            textos += qint64(llegadas.size());
            desvios.agregar(llegadas, desde);
            consola.agregarPuesto(llegadas, periodoUs, desde);
        }
    }
    // The baseline is cut to the same span as the texts.
    Retrasos base = m_base.retrasos(desde, m_finUs);
    const MaximosBase maximosBase = m_base.maximos();
    // Pairs each console text with the baseline's worst lateness in its window, so that lateness
    // the machine explains can be told apart.
    Pareo pareo = parear(consola.textos(), maximosBase, kVentanaUs, kExcesoP99Us, kParadaUs);
    // Example: 5,000 stations, 60 s and a 100 ms period expect 3,000,000 texts. textos counts
    // every arrival, including those before desde.
    const double esperados =
        double(m_opciones.puestos) * m_opciones.segundos * 1000.0 / m_opciones.periodoMs;
    std::printf("stations that received texts: %d of %d\n", conTextos, m_opciones.puestos);
    std::printf("texts received: %lld (about %.0f expected)\n", static_cast<long long>(textos), esperados);

    std::printf("lateness against the period grid, ms (texts from one period after the last agent "
                "connected on, %.1f s of the run):\n",
                double(m_finUs - desde) / 1e6);
    imprimirRetrasos(consola, base, pareo.inexplicados);
    std::printf("  (the baseline beside a text: its worst lateness from %.0f ms before the text's grid "
                "point to the text's arrival)\n",
                ms(kVentanaUs));
    std::printf("late texts (over %.0f ms): %lld, of them not explained by the baseline beside them "
                "(by more than %.0f ms): %lld\n",
                ms(kExcesoP99Us), static_cast<long long>(pareo.tarde), ms(kExcesoP99Us),
                static_cast<long long>(pareo.tardeSinExplicar));
    std::printf("texts over %.0f ms late: %lld, of them with no baseline stall beside them: %lld\n",
                ms(kParadaUs), static_cast<long long>(pareo.muyTarde),
                static_cast<long long>(pareo.muyTardeSinParada));
    std::printf("|interval - period| ms: p50 %.2f  p99 %.2f  max %.2f  (mean signed %+.3f, "
                "%lld intervals, %lld off by more than 50 ms)\n",
                ms(desvios.percentilUs(50)), ms(desvios.percentilUs(99)), ms(desvios.maximoUs()),
                desvios.mediaUs() / 1000.0, static_cast<long long>(desvios.intervalos()),
                static_cast<long long>(desvios.fueraDeLimite()));
    m_despertares.informar(maximosBase, desde, m_finUs, m_inicioConexionUs);
    Retrasos dormido = m_dormido.retrasos(desde, m_finUs);
    Despertares::informarDormido(dormido);
    // Written only when a trace file was asked for.
    if (!m_opciones.traza.isEmpty() && !m_despertares.escribirTraza(m_opciones.traza, m_inicioConexionUs))
        std::printf("the trace could not be written to %s\n", qPrintable(m_opciones.traza));

    // The first second holds the storm of every agent connecting and naming itself at once.
    const auto tras1 = [](const Serie &s) {
        // Drops the first sample. A series of one sample or none comes back empty.
        Serie d;
        if (s.valores.size() > 1)
            d.valores.assign(s.valores.begin() + 1, s.valores.end());
        return d;
    };
    const Serie procesoTras1 = tras1(m_cpuProceso);
    const Serie hiloTras1 = tras1(m_cpuHilo);
    std::printf("console process CPU, %% of one core: mean %.1f  max %.1f; after the first second "
                "mean %.1f  max %.1f\n",
                m_cpuProceso.media(), m_cpuProceso.maximo(), procesoTras1.media(), procesoTras1.maximo());
    std::printf("  per second: %s\n", qPrintable(porSegundo(m_cpuProceso.valores, 1)));
    std::printf("console window thread CPU, %% of one core: mean %.1f  max %.1f; after the first "
                "second mean %.1f  max %.1f\n",
                m_cpuHilo.media(), m_cpuHilo.maximo(), hiloTras1.media(), hiloTras1.maximo());
    std::printf("console window thread's longest stall (CPU of its longest event-loop turn), ms: max %.1f; "
                "after the first second max %.1f\n",
                m_paradaMs.maximo(), tras1(m_paradaMs).maximo());
    std::printf("  per second: %s\n", qPrintable(porSegundo(m_paradaMs.valores, 1)));
    std::printf("console RSS, MiB: max %.1f, at the end %.1f\n", m_rssMiB.maximo(),
                m_rssMiB.valores.empty() ? 0.0 : m_rssMiB.valores.back());
    rusage uso{};
    // RUSAGE_SELF covers every thread of the parent: agents, baselines and this thread.
    getrusage(RUSAGE_SELF, &uso);
    const double paredUs = double(m_finUs - m_inicioConexionUs);
    const double procesoUs = double(uso.ru_utime.tv_sec + uso.ru_stime.tv_sec) * 1e6 +
                             double(uso.ru_utime.tv_usec + uso.ru_stime.tv_usec);
    // Both are divided by the wall time from the agents' start to the child's end.
    std::printf("agent side CPU over the run, %% of one core: agent threads %.1f, whole parent %.1f\n",
                100.0 * double(cpuAgentesUs) / paredUs, 100.0 * procesoUs / paredUs);
    std::printf("load average at the end: %s\n", cargaMaquina().constData());

    // The goals.
    const bool todos = conTextos == m_opciones.puestos && consola.cuantos() > 0 && base.cuantos() > 0;
    const qint64 excesoP99 = pareo.inexplicados.percentilUs(99);
    const double limiteCpu = m_opciones.puestos <= 1000 ? kCpuHasta1000 : kCpu;
    // A connect phase that never ended fails this goal, whatever it reached.
    const bool conexion = m_listosUs >= 0 && m_listosUs - m_inicioConexionUs <= kConexionUs;
    const qint64 syn = m_despues.synRetrans - m_antes.synRetrans;
    std::printf("goals:\n");
    std::printf("  every station gets its texts: %s\n", veredicto(todos));
    std::printf("  lateness unexplained by the baseline at p99 <= %.0f ms: %s (%.2f ms)\n", ms(kExcesoP99Us),
                veredicto(todos && excesoP99 <= kExcesoP99Us), ms(excesoP99));
    std::printf("  no text over %.0f ms late without a baseline stall beside it: %s (%lld)\n", ms(kParadaUs),
                veredicto(todos && pareo.muyTardeSinParada == 0), static_cast<long long>(pareo.muyTardeSinParada));
    // An empty series fails its goal rather than passing with no data.
    std::printf("  window thread <= %.0f%% of one core in every second, the first included: %s (max %.1f%%)\n",
                kCpuVentana, veredicto(!m_cpuHilo.valores.empty() && m_cpuHilo.maximo() <= kCpuVentana),
                m_cpuHilo.maximo());
    std::printf("  console process CPU <= %.0f%% of one core in every second after the first: %s "
                "(max %.1f%%)\n",
                limiteCpu, veredicto(!procesoTras1.valores.empty() && procesoTras1.maximo() <= limiteCpu),
                procesoTras1.maximo());
    std::printf("  RSS <= %.0f MiB: %s (max %.1f MiB)\n", kRssMiB,
                veredicto(!m_rssMiB.valores.empty() && m_rssMiB.maximo() <= kRssMiB), m_rssMiB.maximo());
    std::printf("  all agents connected within %.0f s: %s\n", ms(kConexionUs) / 1000,
                veredicto(conexion));
    std::printf("  no SYN retransmit while connecting: %s (%lld)\n", veredicto(m_listosUs >= 0 && syn == 0),
                static_cast<long long>(syn));
}
