/*
 * Drives the parent side of the room benchmark: starts the console child, turns its tagged
 * standard-output lines into per-second samples, stalls, in-use counts and the journal row count,
 * and, once the child names its port, starts the baseline threads, the probe group and the station
 * groups. A 10 ms timer runs `paso`, a phase machine that waits for each event's completion
 * condition (or a 120 s limit) plus the settle time before sending the next mass command.
 * `empezar` opens each event, closes the one before and schedules its three probe logins. After
 * the child ends, `informar` matches stalls, CPU seconds and probe times to each event's window
 * and prints the run against fixed goals.
 */
#include "ConductorSala.h"

#include "EnlaceOpciones.h"
#include "Estadistica.h"
#include "GrupoAgentes.h"
#include "Medidas.h"

#include <QDir>
#include <QThread>

#include <cstdio>
#include <sys/vfs.h>

namespace {

using Medidas::ahoraUs;

// The goals.
constexpr qint64 kCobroUs = 2000000;         // every ended use charged within 2 s
constexpr qint64 kParadaFinesUs = 50000;     // window thread's longest stall while they end
constexpr qint64 kSondaUs = 100000;          // a login answered within 100 ms
constexpr double kCpuVentana = 25.0;         // window thread, % of one core in every second
constexpr double kRssMiB = 300.0;
// Goal for the window thread's longest stall during the mass disconnect event.
constexpr qint64 kParadaDesconexionUs = 50000;
// Goal for the p99 of lateness not explained by the baseline, and the threshold given to parear
// above which a text counts as late.
constexpr qint64 kExcesoP99Us = 5000;
// Threshold given to parear above which a text counts as very late and needs a baseline stall
// beside it.
constexpr qint64 kParadaUs = 50000;
// Window given to parear for pairing each console text with the baseline beside it.
constexpr qint64 kVentanaUs = 100000;
// The probes of an event log in this long after it began.
constexpr int kSondasMs[] = {100, 1000, 3000};
// Must equal the number of entries in kSondasMs; event k uses probe indices k*3 to k*3+2.
constexpr int kSondasPorEvento = 3;
// An event that does not finish gives up after this long.
constexpr qint64 kLimiteEventoUs = 120000000;

double ms(qint64 us)
{
    return double(us) / 1000.0;
}

const char *veredicto(bool cumplido)
{
    return cumplido ? "met" : "NOT MET";
}

// Zero-pads n to cifras digits, e.g. cuenta("m", 7, 5) gives "m00007"; a longer number is kept
// whole, since rightJustified does not truncate by default.
QByteArray cuenta(const char *prefijo, int n, int cifras)
{
    return QByteArray(prefijo) + QByteArray::number(n).rightJustified(cifras, '0');
}

// The file system the child's throw-away folder lies on: a commit on tmpfs costs nothing.
QByteArray sistemaFicheros()
{
    struct statfs s {};
    // A failing statfs reports the file system as "?".
    if (statfs(qPrintable(QDir::tempPath()), &s) != 0)
        return "?";
    if (s.f_type == 0x01021994)
        return "tmpfs";
    // Any other file system is shown by its f_type in hex.
    return QByteArray("f_type ") + QByteArray::number(qint64(s.f_type), 16);
}

} // namespace

ConductorSala::ConductorSala(const OpcionesSala &opciones, long limiteFicheros)
    : m_opciones(opciones), m_limiteFicheros(limiteFicheros)
{
}

// detenerTodo also runs at the end of ejecutar, so on the normal path it runs twice.
ConductorSala::~ConductorSala()
{
    detenerTodo();
}

int ConductorSala::ejecutar()
{
    std::printf("bench_sala: %d stations (+%d probe stations), %d log in and end at once, period %d ms, "
                "save every %d ms, %d s between events, %d agent thread(s), open-file limit %ld, %d CPUs, "
                "database folder %s on %s, load average %s\n",
                m_opciones.puestos, OpcionesSala::kSondas, m_opciones.logins, m_opciones.periodoMs,
                m_opciones.guardarMs, m_opciones.asentarS, m_opciones.hilos, m_limiteFicheros,
                QThread::idealThreadCount(), qPrintable(QDir::tempPath()), sistemaFicheros().constData(),
                Medidas::cargaMaquina().constData());
    std::fflush(stdout);
    // Connected before the child is started, so its first lines, PORT among them, reach leerLinea.
    connect(&m_consola, &HijoConsola::linea, this, &ConductorSala::leerLinea);
    // The 10 ms interval sets how soon a phase change is noticed after its condition is met.
    m_paso.setInterval(10);
    connect(&m_paso, &QTimer::timeout, this, &ConductorSala::paso);
    m_consola.ejecutar(m_opciones.argumentosConsola());
    m_finUs = ahoraUs();
    m_consola.leer();
    detenerTodo();
    // A child that did not end well gives exit code 1 and no report.
    if (!m_consola.terminoBien())
        return 1;
    informar();
    return 0;
}

void ConductorSala::detenerTodo()
{
    // The step timer stops first, so paso cannot send orders to groups that are being stopped.
    m_paso.stop();
    for (auto &g : m_grupos)
        g->detener();
    // m_sondas is null if the child never sent PORT.
    if (m_sondas)
        m_sondas->detener();
    m_base.detener();
    m_dormido.detener();
}

// Dispatches on the tag and the exact field count; any line matching none of them, the child's
// wake-up lines among them, goes to m_despertares.
void ConductorSala::leerLinea(const QList<QByteArray> &c)
{
    if (c.size() == 2 && c.at(0) == "PORT") {
        arrancarAgentes(quint16(c.at(1).toUInt()));
    } else if (c.size() == 8 && c.at(0) == "SEG") {
        Segundo s;
        s.finUs = c.at(1).toLongLong();
        const double pared = c.at(2).toDouble();
        // A zero wall time leaves both CPU figures at 0 instead of dividing by it; e.g. wall
        // 1000000 us and thread CPU 150000 us give 15.0 %.
        if (pared > 0) {
            s.cpuHilo = 100.0 * c.at(3).toDouble() / pared;
            s.cpuProceso = 100.0 * c.at(4).toDouble() / pared;
        }
        // RSS comes in KiB: 307200 KiB gives 300 MiB.
        s.rssMiB = c.at(5).toDouble() / 1024.0;
        s.maxEventoUs = c.at(6).toLongLong();
        s.que = c.at(7);
        m_segundos.push_back(s);
    } else if (c.size() == 4 && c.at(0) == "PARADA") {
        // End time, duration and what the event was, all as the child printed them.
        m_paradas.push_back({c.at(1).toLongLong(), c.at(2).toLongLong(), c.at(3)});
    } else if (c.size() == 3 && c.at(0) == "EN_USO") {
        // Monotonic time and the new count of mass logins in use; fields that fail to parse become
        // 0.
        m_enUso.emplace_back(c.at(1).toLongLong(), c.at(2).toInt());
    } else if (c.size() == 2 && c.at(0) == "MOVS") {
        m_movimientos = c.at(1).toLongLong();
    } else {
        m_despertares.leer(c);
    }
}

// m_inicioUs is taken after the baselines and probes start and just before the station groups
// start, so connect times are measured from the moment the stations begin connecting.
void ConductorSala::arrancarAgentes(quint16 puerto)
{
    m_base.arrancar();
    m_dormido.arrancar();
    m_sondas = std::make_unique<GrupoAgentes>(m_opciones.puestos, OpcionesSala::kSondas);
    m_sondas->arrancar(puerto);
    m_grupos = GrupoAgentes::repartir(m_opciones.puestos, m_opciones.hilos);
    m_inicioUs = ahoraUs();
    for (auto &g : m_grupos)
        g->arrancar(puerto);
    m_fase = Fase::Conectando;
    empezar(Tipo::Conexion);
    m_paso.start();
}

void ConductorSala::empezar(Tipo tipo)
{
    // Indexed by int(tipo), so the order must match enum Tipo.
    static const char *const nombres[] = {"every station connects and names itself",
                                          "logins at once", "their uses end at once (CLINO)",
                                          "every station disconnects at once"};
    const qint64 ahora = ahoraUs();
    // The previous event ends at the instant this one begins, so event windows abut without a gap.
    if (!m_eventos.empty())
        m_eventos.back().finUs = ahora;
    const int k = int(m_eventos.size());
    Evento e;
    e.tipo = tipo;
    e.nombre = QString::fromLatin1(nombres[int(tipo)]);
    e.inicioUs = ahora;
    // E.g. the third event (k = 2) uses probes 6, 7 and 8, i.e. stations puestos+6 to puestos+8.
    e.primeraSonda = k * kSondasPorEvento;
    m_eventos.push_back(e);
    m_faseUs = ahora;
    sondear(k);
}

void ConductorSala::sondear(int k)
{
    for (int j = 0; j < kSondasPorEvento; ++j) {
        const int sonda = k * kSondasPorEvento + j;
        // Each probe fires its offset in kSondasMs after the event began: 100 ms, 1 s and 3 s.
        QTimer::singleShot(kSondasMs[j], this, [this, sonda] {
            const int puesto = m_opciones.puestos + sonda;
            m_sondas->enviar(puesto, puesto + 1,
                             [sonda](int) -> QByteArray { return "CLI\t" + cuenta("sonda", sonda + 1, 3) + "\tclave"; },
                             {"PING\tOCUPADO", "PING\tPREPAGO", "NOCLI", "CLI\t"});
        });
    }
}

// Applies the order to the station groups only; the probe group is left out.
void ConductorSala::masa(const std::function<void(GrupoAgentes &)> &orden)
{
    for (auto &g : m_grupos)
        orden(*g);
}

std::vector<qint64> ConductorSala::respuestasMasa() const
{
    std::vector<qint64> v;
    // Only the first `logins` stations took part; a station with no recorded send or answer
    // (negative time) is skipped, so the result may hold fewer than `logins` values.
    for (int i = 0; i < m_opciones.logins; ++i) {
        const GrupoAgentes &g = grupoDe(i);
        if (g.envioUs(i) >= 0 && g.respuestaUs(i) >= 0)
            v.push_back(g.respuestaUs(i) - g.envioUs(i));
    }
    return v;
}

int ConductorSala::respondidosMasa() const
{
    int n = 0;
    // Summed over the station groups and compared against `logins` to tell when every station has
    // answered.
    for (const auto &g : m_grupos)
        n += g->respondidos();
    return n;
}

void ConductorSala::paso()
{
    const qint64 ahora = ahoraUs();
    const qint64 asentar = qint64(m_opciones.asentarS) * 1000000;
    const int logins = m_opciones.logins;
    switch (m_fase) {
    case Fase::Arranque:
    case Fase::Final:
        return;
    case Fase::Conectando: {
        // The connect time is fixed once, when every station group and the probe group have
        // finished connecting; it is the latest group connect time, never earlier than m_inicioUs.
        if (m_conectadosUs < 0) {
            qint64 ultima = m_inicioUs;
            for (const auto &g : m_grupos) {
                if (!g->terminoConexion())
                    return;
                ultima = qMax(ultima, g->ultimaConexionUs());
            }
            if (!m_sondas->terminoConexion())
                return;
            m_conectadosUs = ultima;
        }
        // Each event lasts at least 3.5 s and is followed by the settle time; e.g. with asentar 5
        // s and the last connect 2 s into the phase, logins start 8.5 s after the phase began.
        if (ahora < qMax(m_conectadosUs, m_faseUs + 3500000) + asentar)
            return;
        // With no logins, the login and end events are skipped and the run goes straight to the
        // disconnect.
        if (logins == 0) {
            m_fase = Fase::Desconexion;
            empezar(Tipo::Desconexion);
            masa([](GrupoAgentes &g) { g.cerrar(); });
            return;
        }
        m_fase = Fase::Logins;
        empezar(Tipo::Logins);
        masa([logins](GrupoAgentes &g) {
            // Station i logs in as "m" plus five digits, i = 0 giving "m00001", the accounts the
            // child creates.
            g.enviar(0, logins, [](int i) -> QByteArray { return "CLI\t" + cuenta("m", i + 1, 5) + "\tclave"; },
                     {"PING\tPREPAGO", "PING\tOCUPADO", "NOCLI", "CLI\t"});
        });
        return;
    }
    case Fase::Logins: {
        Evento &e = m_eventos.back();
        // Marked complete when all have answered or after 120 s, so a stuck event still lets the
        // run go on.
        if (e.todosUs < 0 && (respondidosMasa() >= logins || ahora - m_faseUs > kLimiteEventoUs))
            e.todosUs = ahora;
        if (e.todosUs < 0 || ahora < qMax(e.todosUs, m_faseUs + 3500000) + asentar)
            return;
        e.respuestasUs = respuestasMasa();
        m_fase = Fase::Fines;
        empezar(Tipo::Fines);
        // Each of the same stations sends CLINO to end its use.
        masa([logins](GrupoAgentes &g) { g.enviar(0, logins, [](int) { return QByteArray("CLINO\t"); }, {"PING\tLIBRE"}); });
        return;
    }
    case Fase::Fines: {
        Evento &e = m_eventos.back();
        if (e.todosUs < 0 && (respondidosMasa() >= logins || ahora - m_faseUs > kLimiteEventoUs))
            e.todosUs = ahora;
        if (e.cobradosUs < 0) {
            // Charging counts as done at the latest EN_USO report of zero made at or after this
            // event began; a zero reported before the event, such as the one before the logins,
            // does not count.
            if (!m_enUso.empty() && m_enUso.back().second == 0 && m_enUso.back().first >= e.inicioUs)
                e.cobradosUs = m_enUso.back().first;
            else if (ahora - m_faseUs > kLimiteEventoUs)
                e.cobradosUs = ahora;
        }
        if (e.todosUs < 0 || e.cobradosUs < 0 ||
            ahora < qMax(qMax(e.todosUs, e.cobradosUs), m_faseUs + 3500000) + asentar)
            return;
        e.respuestasUs = respuestasMasa();
        m_fase = Fase::Desconexion;
        empezar(Tipo::Desconexion);
        masa([](GrupoAgentes &g) { g.cerrar(); });
        return;
    }
    case Fase::Desconexion:
        // The disconnect waits the larger of the settle time and 3.5 s; no completion condition is
        // checked.
        if (ahora < m_faseUs + qMax<qint64>(asentar, 3500000))
            return;
        m_eventos.back().finUs = ahora;
        m_fase = Fase::Final;
        m_paso.stop();
        // The child ends when its standard input closes.
        m_consola.cerrarEntrada();
        // Gives the child 60 s to exit after its input closes before it is abandoned.
        QTimer::singleShot(60000, this,
                           [this] { m_consola.abandonar(QStringLiteral("the console child did not end")); });
        return;
    }
}

void ConductorSala::informarEvento(const Evento &e)
{
    const double desde = double(e.inicioUs - m_inicioUs) / 1e6;
    const double hasta = double(e.finUs - m_inicioUs) / 1e6;
    std::printf("%s (from %.1f s to %.1f s of the run):\n", qPrintable(e.nombre), desde, hasta);
    // The window thread's longest event while it lasted.
    qint64 parada = 0;
    QByteArray que = "-";
    for (const Parada &p : m_paradas) {
        // A stall belongs to the event if it ended within [inicioUs, finUs); the longest one is
        // kept with its cause.
        if (p.finUs >= e.inicioUs && p.finUs < e.finUs && p.duracionUs > parada) {
            parada = p.duracionUs;
            que = p.que;
        }
    }
    QString cpu;
    double cpuMax = 0;
    for (const Segundo &s : m_segundos) {
        // A sample covers the second ending at finUs, and it is taken if that second overlaps the
        // event; e.g. for an event from 10.0 s to 14.0 s, a sample ending at 14.5 s is included,
        // one ending at 15.0 s is not.
        if (s.finUs > e.inicioUs && s.finUs - 1000000 < e.finUs) {
            cpu += QString::number(s.cpuHilo, 'f', 1) + QLatin1Char(' ');
            cpuMax = qMax(cpuMax, s.cpuHilo);
        }
    }
    std::printf("  window thread's longest stall (wall time of one event): %s%.1f ms (%s)\n",
                parada == 0 ? "under " : "", parada == 0 ? 5.0 : ms(parada), que.constData());
    std::printf("  window thread CPU, %% of one core, each second: %s(max %.1f)\n", qPrintable(cpu), cpuMax);
    std::printf("  a probe's login answered after, ms:");
    for (int j = 0; j < kSondasPorEvento; ++j) {
        const int puesto = m_opciones.puestos + e.primeraSonda + j;
        const qint64 r = m_sondas->respuestaUs(puesto);
        const qint64 s = m_sondas->envioUs(puesto);
        // A negative send time means the probe never sent; a negative answer time means it sent
        // but got no answer.
        if (s < 0)
            std::printf("  +%.1f s: not sent", kSondasMs[j] / 1000.0);
        else if (r < 0)
            std::printf("  +%.1f s: no answer", kSondasMs[j] / 1000.0);
        else
            std::printf("  +%.1f s: %.1f", kSondasMs[j] / 1000.0, ms(r - s));
    }
    std::printf("\n");
}

GrupoAgentes &ConductorSala::grupoDe(int puesto) const
{
    for (const auto &g : m_grupos) {
        // Linear search by index range; an index outside every station group falls back to the
        // probe group.
        if (puesto >= g->primero() && puesto < g->primero() + g->cuantos())
            return *g;
    }
    return *m_sondas;
}

void ConductorSala::informar()
{
    const int logins = m_opciones.logins;
    int conectados = 0;
    for (const auto &g : m_grupos)
        conectados += g->conectados();
    // Prints -1 ms if the connect phase never completed.
    std::printf("agents connected: %d of %d, all at once, the last after %.0f ms\n", conectados,
                m_opciones.puestos, m_conectadosUs < 0 ? -1.0 : ms(m_conectadosUs - m_inicioUs));

    // Per event.
    qint64 paradaFines = -1;
    qint64 paradaDesconexion = -1;
    qint64 cobro = -1;
    bool sondasEnFines = true;
    for (size_t k = 0; k < m_eventos.size(); ++k) {
        const Evento &e = m_eventos[k];
        informarEvento(e);
        qint64 parada = 0;
        // Uses the same [inicioUs, finUs) window as informarEvento, so the goals match the
        // per-event lines.
        for (const Parada &p : m_paradas) {
            if (p.finUs >= e.inicioUs && p.finUs < e.finUs)
                parada = qMax(parada, p.duracionUs);
        }
        const bool esLogin = e.tipo == Tipo::Logins;
        const bool esFin = e.tipo == Tipo::Fines;
        if (esLogin || esFin) {
            Retrasos r;
            for (qint64 us : e.respuestasUs)
                r.agregar(us);
            std::printf("  %lld of %d stations %s; their answers, ms: p50 %.1f  p99 %.1f  max %.1f; "
                        "all answered after %.2f s\n",
                        static_cast<long long>(r.cuantos()), logins, esLogin ? "answered" : "told free",
                        ms(r.percentilUs(50)), ms(r.percentilUs(99)), ms(r.percentilUs(100)),
                        double(e.todosUs - e.inicioUs) / 1e6);
        }
        if (esFin) {
            // Charge time is measured from the start of the end event.
            cobro = e.cobradosUs - e.inicioUs;
            paradaFines = parada;
            std::printf("  every ended use charged (its login out of the logins in use) after %.2f s; "
                        "journal rows at the end: %lld\n",
                        double(cobro) / 1e6, static_cast<long long>(m_movimientos));
            for (int j = 0; j < kSondasPorEvento; ++j) {
                const int puesto = m_opciones.puestos + e.primeraSonda + j;
                const qint64 a = m_sondas->respuestaUs(puesto);
                // Every one of the three probes of the end event must have answered within 100 ms;
                // with no end event it stays true, but its goal is then not printed.
                sondasEnFines = sondasEnFines && a >= 0 && a - m_sondas->envioUs(puesto) <= kSondaUs;
            }
        }
        if (e.tipo == Tipo::Desconexion)
            paradaDesconexion = parada;
    }

    // The whole run.
    Serie cpuHilo;
    Serie cpuProceso;
    Serie rss;
    QString porSegundo;
    for (const Segundo &s : m_segundos) {
        cpuHilo.valores.push_back(s.cpuHilo);
        cpuProceso.valores.push_back(s.cpuProceso);
        rss.valores.push_back(s.rssMiB);
        porSegundo += QString::number(s.cpuHilo, 'f', 0) + QLatin1Char(' ');
    }
    std::printf("window thread CPU, %% of one core, each second of the run: %s\n", qPrintable(porSegundo.trimmed()));
    std::printf("console process CPU, %% of one core: mean %.1f  max %.1f; window thread: mean %.1f  max %.1f\n",
                cpuProceso.media(), cpuProceso.maximo(), cpuHilo.media(), cpuHilo.maximo());
    std::printf("console RSS, MiB: max %.1f, at the end %.1f\n", rss.maximo(),
                rss.valores.empty() ? 0.0 : rss.valores.back());

    // Lateness of the stations' texts, from one period after they connected to the disconnect,
    // each paired with the baseline beside it.
    const qint64 periodoUs = qint64(m_opciones.periodoMs) * 1000;
    // Texts from the first period after the last connect are left out, so the connect burst does
    // not count as lateness.
    const qint64 desde = m_conectadosUs + periodoUs;
    // Lateness stops at the start of the disconnect, or at m_finUs if the run never reached it.
    const qint64 hasta = m_eventos.back().tipo == Tipo::Desconexion ? m_eventos.back().inicioUs : m_finUs;
    Retrasos consola;
    qint64 cpuAgentesUs = 0;
    for (const auto &g : m_grupos) {
        cpuAgentesUs += g->cpuHiloUs();
        // Each station's arrival times are judged against its own period grid within [desde,
        // hasta).
        for (const std::vector<qint64> &llegadas : g->llegadas())
            consola.agregarPuesto(llegadas, periodoUs, desde, hasta);
    }
    Retrasos base = m_base.retrasos(desde, hasta);
    const MaximosBase maximosBase = m_base.maximos();
    Pareo pareo = parear(consola.textos(), maximosBase, kVentanaUs, kExcesoP99Us, kParadaUs);
    std::printf("lateness against the period grid, ms (texts from one period after the last agent connected "
                "to the disconnect, %.1f s):\n",
                double(hasta - desde) / 1e6);
    imprimirRetrasos(consola, base, pareo.inexplicados);
    std::printf("late texts (over %.0f ms): %lld, of them not explained by the baseline beside them: %lld; "
                "over %.0f ms late: %lld, of them with no baseline stall beside them: %lld\n",
                ms(kExcesoP99Us), static_cast<long long>(pareo.tarde), static_cast<long long>(pareo.tardeSinExplicar),
                ms(kParadaUs), static_cast<long long>(pareo.muyTarde), static_cast<long long>(pareo.muyTardeSinParada));
    m_despertares.informar(maximosBase, m_inicioUs, m_finUs, m_inicioUs);
    Retrasos dormido = m_dormido.retrasos(m_inicioUs, m_finUs);
    Despertares::informarDormido(dormido);
    const double paredUs = double(m_finUs - m_inicioUs);
    // Agent threads' CPU as a percentage of one core over the wall time from m_inicioUs to
    // m_finUs.
    std::printf("agent side CPU over the run, %% of one core: agent threads %.1f\n",
                100.0 * double(cpuAgentesUs) / paredUs);
    std::printf("load average at the end: %s\n", Medidas::cargaMaquina().constData());

    std::printf("goals:\n");
    // The three end goals are printed only when there were logins.
    if (logins > 0) {
        std::printf("  %d uses ending at once all charged within %.0f s: %s (%.2f s)\n", logins,
                    double(kCobroUs) / 1e6, veredicto(cobro >= 0 && cobro <= kCobroUs), double(cobro) / 1e6);
        std::printf("  window thread's longest stall while they end <= %.0f ms: %s (%.1f ms)\n", ms(kParadaFinesUs),
                    veredicto(paradaFines >= 0 && paradaFines <= kParadaFinesUs), ms(paradaFines));
        std::printf("  a login while they end answered within %.0f ms: %s\n", ms(kSondaUs), veredicto(sondasEnFines));
    }
    const qint64 p99 = pareo.inexplicados.percentilUs(99);
    std::printf("  lateness unexplained by the baseline at p99 <= %.0f ms: %s (%.2f ms)\n", ms(kExcesoP99Us),
                veredicto(consola.cuantos() > 0 && p99 <= kExcesoP99Us), ms(p99));
    std::printf("  no text over %.0f ms late without a baseline stall beside it: %s (%lld)\n", ms(kParadaUs),
                veredicto(consola.cuantos() > 0 && pareo.muyTardeSinParada == 0),
                static_cast<long long>(pareo.muyTardeSinParada));
    std::printf("  window thread <= %.0f%% of one core in every second, the connect second included: %s "
                "(max %.1f%%)\n",
                kCpuVentana, veredicto(!cpuHilo.valores.empty() && cpuHilo.maximo() <= kCpuVentana), cpuHilo.maximo());
    std::printf("  RSS <= %.0f MiB: %s (max %.1f MiB)\n", kRssMiB,
                veredicto(!rss.valores.empty() && rss.maximo() <= kRssMiB), rss.maximo());
    std::printf("  a mass disconnect holds the window thread <= %.0f ms: %s (%.1f ms)\n", ms(kParadaDesconexionUs),
                veredicto(paradaDesconexion >= 0 && paradaDesconexion <= kParadaDesconexionUs),
                ms(paradaDesconexion));
}
