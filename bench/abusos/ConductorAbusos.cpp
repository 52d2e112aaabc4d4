/*
 * Drives the abuse bench. It runs the console as a child, reads the child's output lines, connects
 * the pinged stations through GrupoAgentes groups, and paces the whole run from a 50 ms timer.
 * Once every station has connected, the probes start. After a settle time, the paced guesser
 * starts and each phase runs in order for faseS seconds plus kDespuesUs. The phases' pressing
 * agents run scripts on their own threads and share m_logins and the final answers under m_mutex.
 * When the child ends, informar prints each phase's figures and the goals.
 */
#include "ConductorAbusos.h"

#include "AgenteGuion.h"
#include "EnlaceOpciones.h"
#include "Estadistica.h"
#include "GrupoAgentes.h"
#include "Medidas.h"

#include <QDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <sys/vfs.h>

namespace {

using Medidas::ahoraUs;

// Microseconds in a second.
constexpr qint64 kS = 1000000;
// After each phase, before the next: the console's recovery is counted in the phase.
constexpr qint64 kDespuesUs = 5 * kS;
// The settle time after the last station connects, before the probes' first login and before the
// first phase.
constexpr qint64 kAsentarUs = 3 * kS;
// The probes log in one after another, one every 2.5 s, each probe station every 20 s.
constexpr qint64 kEntreSondasUs = 2500000;
// How long a login, or the wait for the free ping after a logout, may take before it counts as
// unanswered.
constexpr qint64 kRespuestaUs = 30 * kS;
// The window passed to parear to pair each console text with the baseline's worst lateness near
// it.
constexpr qint64 kVentanaUs = 100000;

// The goals.
constexpr qint64 kParadaUs = 100000;       // the window thread's longest stall
constexpr qint64 kComoEnReposoUs = 100000;  // a probe's answer beyond the slowest at rest
// The RSS goal for a phase, in MiB.
constexpr double kRssMiB = 300.0;

// The answers that end a login's wait; dicho reads any answer starting with PING and a tab as
// accepted, and any other as refused.
const QList<QByteArray> kRespuestasLogin{"PING\tOCUPADO", "PING\tPREPAGO", "NOCLI", "CLI\t"};

double ms(qint64 us)
{
    return double(us) / 1000.0;
}

const char *veredicto(bool cumplido)
{
    return cumplido ? "met" : "NOT MET";
}

QByteArray sistemaFicheros()
{
    struct statfs s {};
    if (statfs(qPrintable(QDir::tempPath()), &s) != 0)
        return "?";
    // The filesystem type of the temp folder: named when it equals the constant shown, otherwise
    // printed in hex; "?" when statfs fails.
    return s.f_type == 0x01021994 ? QByteArray("tmpfs") : QByteArray("f_type ") + QByteArray::number(qint64(s.f_type), 16);
}

// Messages at porSegundo until hastaUs, each carga(k); turns that TCP held the station back
// for are not made up.
void rafaga(AgenteGuion &a, const std::function<QByteArray(qint64)> &carga, double porSegundo, qint64 hastaUs)
{
    // The interval in us, at least 1: 3000 a second gives 333 us.
    const qint64 paso = qMax<qint64>(1, qint64(1e6 / porSegundo));
    const qint64 inicio = ahoraUs();
    for (qint64 k = 0;; ++k) {
        const qint64 plazo = inicio + k * paso;
        // The burst stops at hastaUs, or when a sleep or a send fails.
        if (plazo >= hastaUs || !a.dormirHasta(plazo) || !a.enviar(carga(k)))
            return;
        const qint64 ahora = ahoraUs();
        // More than 100 ms late, because TCP held the station back: k jumps to the turn due now
        // instead of sending the missed turns in a burst. With inicio 0 and paso 333, waking at
        // 500000 for a deadline of 200000 sets k to 1501; the increment makes the next deadline
        // 500166.
        if (ahora - plazo > 100000)
            k = (ahora - inicio) / paso;
    }
}

// A login answered on the station's slot: sent just after a text of the station.
QByteArray entrar(AgenteGuion &a, const QByteArray &login, const QByteArray &pass)
{
    // An empty result from either wait, or a failed send, returns empty, which dicho reports as no
    // answer.
    a.olvidar();
    if (a.esperar({}, ahoraUs() + 3 * kS).isEmpty())
        return {};
    if (!a.enviar("CLI\t" + login + '\t' + pass))
        return {};
    return a.esperar(kRespuestasLogin, ahoraUs() + kRespuestaUs);
}

// What a login's answer says.
QByteArray dicho(const QByteArray &respuesta)
{
    if (respuesta.isEmpty())
        return "no answer";
    if (respuesta.startsWith("PING\t"))
        return "accepted";
    // Keeps the first two tab fields, joined by a blank: "NOCLI\tx\ty" gives "refused: NOCLI x".
    return "refused: " + respuesta.left(respuesta.indexOf('\t', respuesta.indexOf('\t') + 1)).replace('\t', ' ');
}

QString lista(const std::vector<qint64> &us)
{
    QString s;
    for (qint64 v : us)
        s += (v < 0 ? QStringLiteral("none") : QString::number(ms(v), 'f', 0)) + QLatin1Char(' ');
    return s.isEmpty() ? QStringLiteral("none") : s.trimmed();
}

} // namespace

ConductorAbusos::ConductorAbusos(const OpcionesAbusos &opciones, long limiteFicheros)
    : m_o(opciones), m_limiteFicheros(limiteFicheros)
{
    struct Nombre {
        const char *clave;
        const char *nombre;
    };
    const Nombre nombres[] = {
        {"base", "baseline: the stations pinged, nothing else"},
        {"setpass", "SETPASS 3,000 a second from one station logged in"},
        {"adm", "ADM and FINADM in turn, 3,000 a second, from one station; a customer's CLI and CLINO 2 ms apart"},
        {"bytes", "pinged stations send 80 KB a second each (4 KB, 20 a second)"},
        {"guess", "password spraying: 16 accounts in 13 s from one station, its own login between, then the "
                  "16th's right password"},
        // Last: a console that a room's chat freezes takes the phases after it down with it.
        {"chat100", "every pinged station chats once a second, 100 characters"},
        {"chat4000", "every pinged station chats once a second, 4,000 characters"},
    };
    // The baseline is always kept, first. The other phases are kept in the table's order, all of
    // them when no phases were asked for, and otherwise only those named.
    for (const Nombre &n : nombres) {
        const QString clave = QString::fromLatin1(n.clave);
        if (clave != QLatin1String("base") && !m_o.fases.isEmpty() && !m_o.fases.contains(clave))
            continue;
        Fase f;
        f.clave = clave;
        f.nombre = QString::fromLatin1(n.nombre);
        m_fases.push_back(f);
    }
}

ConductorAbusos::~ConductorAbusos()
{
    detenerTodo();
}

int ConductorAbusos::ejecutar()
{
    std::printf("bench_abusos: %d stations pinged (+%d probe stations, 5 pressing), period %d ms, phases of %d s "
                "with %lld s after each, %d agent thread(s), open-file limit %ld, %d CPUs, database folder %s on %s, "
                "load average %s\n",
                m_o.puestos, OpcionesAbusos::kSondas, m_o.periodoMs, m_o.faseS, kDespuesUs / kS, m_o.hilos,
                m_limiteFicheros, QThread::idealThreadCount(), qPrintable(QDir::tempPath()),
                sistemaFicheros().constData(), Medidas::cargaMaquina().constData());
    std::fflush(stdout);
    connect(&m_consola, &HijoConsola::linea, this, &ConductorAbusos::leerLinea);
    m_paso.setInterval(50);
    connect(&m_paso, &QTimer::timeout, this, &ConductorAbusos::paso);
    // The run's overall limit is every phase plus its after-time, plus 600 s. With 7 phases of 60
    // s, that is 7 × 65 + 600 = 1055 s.
    const qint64 limite = qint64(m_fases.size()) * (m_o.faseS * kS + kDespuesUs) + 600 * kS;
    QTimer::singleShot(int(limite / 1000), this, [this] { m_consola.abandonar(QStringLiteral("the run took too long")); });
    m_consola.ejecutar(m_o.argumentosConsola());
    // The end time is taken first. Then lines still buffered are read, and every agent thread is
    // stopped before the figures are read.
    m_finUs = ahoraUs();
    m_consola.leer();
    detenerTodo();
    // A child whose window thread was still held when the phases were over is given up on, but
    // what it said until then is reported.
    const bool bien = m_consola.terminoBien();
    // A failure before closing began ends the run with no report. After closing began, it means
    // the child outlived the 180 s timer, and the report is still printed.
    if (!bien && !m_cerrando)
        return 1;
    if (!bien)
        std::printf("the console child did not end within 3 minutes of the last phase: its window thread was held; "
                    "what it printed until then follows, without its day log lines and its network thread's sends\n");
    informar();
    return bien ? 0 : 1;
}

void ConductorAbusos::detenerTodo()
{
    // The timer stops first, so paso cannot start more agents while the others are being stopped.
    m_paso.stop();
    for (auto &g : m_grupos)
        g->detener();
    for (auto &a : m_sondas)
        a->parar();
    for (auto &a : m_presion)
        a->parar();
    if (m_pausado)
        m_pausado->parar();
    m_base.detener();
}

void ConductorAbusos::leerLinea(const QList<QByteArray> &c)
{
    // Each child line is sorted by its first word and exact field count; a line matching none of
    // these goes to m_despertares.
    if (c.size() == 2 && c.at(0) == "PORT") {
        arrancarAgentes(quint16(c.at(1).toUInt()));
    } else if (c.size() == 15 && c.at(0) == "SEG") {
        Segundo s;
        s.finUs = c.at(1).toLongLong();
        const double pared = c.at(2).toDouble();
        // Fields 3 and 4 are thread and process CPU time over the wall time in field 2, as
        // percentages: 0.5 over 1.0 gives 50. Without a wall time, both keep their defaults.
        if (pared > 0) {
            s.cpuHilo = 100.0 * c.at(3).toDouble() / pared;
            s.cpuProceso = 100.0 * c.at(4).toDouble() / pared;
        }
        // Field 5 is in KiB, shown as MiB.
        s.rssMiB = c.at(5).toDouble() / 1024.0;
        s.maxEventoUs = c.at(6).toLongLong();
        s.que = c.at(7);
        s.registroBytes = c.at(8).toLongLong();
        s.movimientos = c.at(9).toLongLong();
        s.cortadas = c.at(10).toLongLong();
        s.detenidas = c.at(11).toInt();
        s.pendientes = c.at(12).toInt();
        s.frenados = c.at(14).toLongLong();
        m_segundos.push_back(s);
    } else if (c.size() == 4 && c.at(0) == "PARADA") {
        m_paradas.push_back({c.at(1).toLongLong(), c.at(2).toLongLong(), c.at(3)});
    } else if (c.size() == 3 && c.at(0) == "SONDA") {
        m_sondasAplicadas.emplace_back(c.at(1).toLongLong(), c.at(2).toInt());
    } else if (c.size() == 3 && c.at(0) == "REGISTRO") {
        m_registro << c.at(1) + ": " + c.at(2);
    } else {
        m_despertares.leer(c);
    }
}

// The PORT line starts the measured run. The baseline sampler starts first, then m_inicioUs is
// taken as the zero the report's times count from, then the groups connect, and then the 50 ms
// timer starts.
void ConductorAbusos::arrancarAgentes(quint16 puerto)
{
    m_puerto = puerto;
    m_base.arrancar();
    m_grupos = GrupoAgentes::repartir(m_o.puestos, m_o.hilos);
    m_inicioUs = ahoraUs();
    for (auto &g : m_grupos)
        g->arrancar(puerto);
    m_paso.start();
}

void ConductorAbusos::sondear(AgenteGuion &a, int k)
{
    const QByteArray cuenta = "sonda" + QByteArray::number(k + 1);
    // Probe k's n-th login is due at base + (n·kSondas + k)·2.5 s. Consecutive probes are 2.5 s
    // apart, and one probe's logins are kSondas·2.5 s apart.
    const qint64 base = m_conectadosUs + kAsentarUs;
    for (qint64 n = 0;; ++n) {
        if (!a.dormirHasta(base + (n * OpcionesAbusos::kSondas + k) * kEntreSondasUs))
            return;
        a.olvidar();
        // Waiting up to 3 s for any text places the login on the station's ping slot. Without a
        // text, the probe tries its next turn unless it is stopping.
        if (a.esperar({}, ahoraUs() + 3 * kS).isEmpty()) {
            if (a.parando())
                return;
            continue;
        }
        Login l;
        // Station number plus one, the number aplicados matches against the station in the
        // console's SONDA lines.
        l.puesto = a.puesto() + 1;
        l.envioUs = ahoraUs();
        if (!a.enviar("CLI\t" + cuenta + "\tclave"))
            return;
        qint64 llegada = -1;
        l.respuesta = a.esperar(kRespuestasLogin, l.envioUs + kRespuestaUs, &llegada);
        // The arrival time counts only when an answer came; otherwise the response time is -1.
        l.respuestaUs = l.respuesta.isEmpty() ? -1 : llegada;
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_logins.push_back(l);
        }
        // Logs out after another text and waits for PING\tLIBRE, so the next turn's login meets a
        // free station.
        a.olvidar();
        if (a.esperar({}, ahoraUs() + 3 * kS).isEmpty() && a.parando())
            return;
        if (!a.enviar("CLINO\t"))
            return;
        a.esperar({"PING\tLIBRE"}, ahoraUs() + kRespuestaUs);
    }
}

void ConductorAbusos::paso()
{
    const qint64 ahora = ahoraUs();
    // Until every group has finished connecting, nothing else happens; then the probes start,
    // once.
    if (m_conectadosUs < 0) {
        for (const auto &g : m_grupos) {
            if (!g->terminoConexion())
                return;
        }
        // This time is also the base of the probe schedule and of the settle time.
        m_conectadosUs = ahora;
        for (int k = 0; k < OpcionesAbusos::kSondas; ++k) {
            auto a = std::make_unique<AgenteGuion>(m_o.sonda(k));
            AgenteGuion *p = a.get();
            // The script uses p, the same agent that runs it.
            a->arrancar(m_puerto, [this, p, k](AgenteGuion &) { sondear(*p, k); });
            m_sondas.push_back(std::move(a));
        }
        return;
    }
    if (m_cerrando) {
        // The guessers try the right passwords, then the child ends.
        bool guessing = m_pausado && !m_pausado->terminado();
        for (const auto &a : m_presion)
            guessing = guessing || (a->puesto() == m_o.rociador() && !a->terminado());
        // Waits up to 40 s after the last phase's close for the guessers to finish.
        if (guessing && ahora < m_fases.back().cierreUs + 40 * kS)
            return;
        m_paso.stop();
        for (auto &a : m_sondas)
            a->parar();
        // Closing the child's standard input ends it. If it has not ended within 180 s, the timer
        // gives the run up.
        m_consola.cerrarEntrada();
        QTimer::singleShot(180000, this, [this] { m_consola.abandonar(QStringLiteral("the console child did not end")); });
        return;
    }
    // After the settle time, the paced guesser starts, then the first phase.
    if (m_actual < 0) {
        if (ahora < m_conectadosUs + kAsentarUs)
            return;
        // The paced guesser: one wrong guess every 15 s for one account while the phases run.
        m_pausado = std::make_unique<AgenteGuion>(m_o.pausado());
        m_pausado->arrancar(m_puerto, [this](AgenteGuion &a) {
            const qint64 inicio = ahoraUs();
            qint64 plazo = inicio;
            for (int n = 0;; ++n) {
                plazo = inicio + n * 15 * kS;
                // Sleeps in slices of at most 100 ms, so closing is noticed between guesses.
                while (ahoraUs() < plazo && !m_cerrando)
                    a.dormirHasta(qMin(plazo, ahoraUs() + 100000));
                if (m_cerrando || a.parando())
                    break;
                if (!a.enviar("CLI\tp01\tmal" + QByteArray::number(n)))
                    return;
                ++m_pausadas;
            }
            // The right password at the pace of the guesses.
            a.dormirHasta(plazo);
            const QByteArray r = entrar(a, "p01", "bienp01");
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_pausadoFinal = dicho(r);
        });
        m_actual = 0;
        empezar(m_fases[0]);
        return;
    }
    Fase &f = m_fases[size_t(m_actual)];
    // A phase's load ends at finUs; terminar runs once, marked by cargaFin being set. The next
    // phase starts only at cierreUs.
    if (f.cargaFin.isEmpty() && ahora >= f.finUs)
        terminar(f);
    if (ahora < f.cierreUs)
        return;
    // After the last phase's close, m_cerrando is set, and the next tick handles the closing.
    if (size_t(m_actual) + 1 < m_fases.size()) {
        ++m_actual;
        empezar(m_fases[size_t(m_actual)]);
        return;
    }
    m_cerrando = true;
}

void ConductorAbusos::empezar(Fase &f)
{
    f.inicioUs = ahoraUs();
    // With faseS 60 starting at t, the load runs to t + 60 s and the phase closes at t + 65 s.
    f.finUs = f.inicioUs + m_o.faseS * kS;
    f.cierreUs = f.finUs + kDespuesUs;
    f.cargaInicio = Medidas::cargaMaquina();
    const qint64 fin = f.finUs;
    // Starts a pressing agent on the given station with a script. m_presion keeps it until
    // detenerTodo.
    const auto presion = [this](int puesto, AgenteGuion::Guion guion) {
        auto a = std::make_unique<AgenteGuion>(puesto);
        a->arrancar(m_puerto, std::move(guion));
        m_presion.push_back(std::move(a));
        return m_presion.back().get();
    };
    if (f.clave == QLatin1String("setpass")) {
        // Logs in as u001 and gives up without an answer. It then sends SETPASS 3000 times a
        // second until the load ends, and logs out.
        f.agente = presion(m_o.setpass(), [fin](AgenteGuion &a) {
            if (entrar(a, "u001", "p001").isEmpty())
                return;
            rafaga(a, [](qint64) { return QByteArray("SETPASS\tp001\t0"); }, 3000, fin);
            a.enviar("CLINO\t");
        });
    } else if (f.clave == QLatin1String("adm")) {
        f.agente = presion(m_o.administrador(), [fin](AgenteGuion &a) {
            // Even turns send ADM, odd turns FINADM.
            rafaga(a, [](qint64 k) { return QByteArray(k % 2 ? "FINADM" : "ADM"); }, 3000, fin);
        });
        f.otro = presion(m_o.cliente(), [fin](AgenteGuion &a) {
            // The customer alternates CLI and CLINO 500 times a second, so each message is 2 ms
            // after the last.
            rafaga(a, [](qint64 k) { return QByteArray(k % 2 ? "CLINO\t" : "CLI\tc001\tc001"); }, 500, fin);
        });
    } else if (f.clave.startsWith(QLatin1String("chat")) || f.clave == QLatin1String("bytes")) {
        const bool bytes = f.clave == QLatin1String("bytes");
        // The length comes from the key: "chat100" gives 100 characters; bytes sends 4096.
        const int largo = bytes ? 4096 : f.clave.mid(4).toInt();
        const QByteArray carga = (bytes ? QByteArray("DATOS\t") : QByteArray("MSG\t")) + QByteArray(largo, 'x');
        for (const auto &g : m_grupos) {
            // The group counters are cumulative, so their values before the phase are saved, and
            // terminar reports the difference.
            f.repetidosAntes += g->repetidos();
            f.bytesAntes += g->bytesRepetidos();
            f.retenidosAntes += g->retenidos();
            // For bytes, only the first emisores stations send, every 50 ms (20 a second); for
            // chat, every station sends once a second.
            g->repetir(0, bytes ? m_o.emisores : m_o.puestos, bytes ? 50000 : kS, [carga](int) { return carga; });
        }
    } else if (f.clave == QLatin1String("guess")) {
        f.agente = presion(m_o.rociador(), [this](AgenteGuion &a) {
            const qint64 inicio = ahoraUs();
            // Sends 16 wrong guesses for accounts g01 to g16, 800 ms apart, and counts each one
            // sent.
            for (int i = 0; i < 16; ++i) {
                if (!a.dormirHasta(inicio + i * 800000) ||
                    !a.enviar("CLI\tg" + QByteArray::number(i + 1).rightJustified(2, '0') + "\tmal"))
                    return;
                ++m_rociadas;
                // Its own accepted login between, and the end of that use.
                if (i % 4 == 3 && i < 15) {
                    // After guesses 4, 8 and 12, the station logs in as itself 250 ms later and
                    // logs out 250 ms after that.
                    if (!a.dormirHasta(ahoraUs() + 250000) || !a.enviar("CLI\tgpropia\tgpropia") ||
                        !a.dormirHasta(ahoraUs() + 250000) || !a.enviar("CLINO\t"))
                        return;
                }
            }
            // At 13.5 s it tries the 16th account's right password, and the answer is kept as text
            // under the lock.
            a.dormirHasta(inicio + 13500000);
            const QByteArray r = entrar(a, "g16", "bien16");
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_rociadoFinal = dicho(r);
        });
    }
}

void ConductorAbusos::terminar(Fase &f)
{
    f.cargaFin = Medidas::cargaMaquina();
    // Stops the repeated sends and turns the cumulative counters into the phase's own figures.
    if (f.clave.startsWith(QLatin1String("chat")) || f.clave == QLatin1String("bytes")) {
        for (const auto &g : m_grupos) {
            g->callar();
            f.repetidos += g->repetidos();
            f.bytes += g->bytesRepetidos();
            f.retenidos += g->retenidos();
        }
        f.repetidos -= f.repetidosAntes;
        f.bytes -= f.bytesAntes;
        f.retenidos -= f.retenidosAntes;
    }
}

std::vector<qint64> ConductorAbusos::respondidos(qint64 desdeUs, qint64 hastaUs) const
{
    std::vector<qint64> v;
    const std::lock_guard<std::mutex> lock(m_mutex);
    // For each probe login sent within [desdeUs, hastaUs): its answer time, or -1 without an
    // answer.
    for (const Login &l : m_logins) {
        if (l.envioUs >= desdeUs && l.envioUs < hastaUs)
            v.push_back(l.respuestaUs < 0 ? -1 : l.respuestaUs - l.envioUs);
    }
    return v;
}

std::vector<qint64> ConductorAbusos::aplicados(qint64 desdeUs, qint64 hastaUs) const
{
    std::vector<qint64> v;
    const std::lock_guard<std::mutex> lock(m_mutex);
    for (const Login &l : m_logins) {
        if (l.envioUs < desdeUs || l.envioUs >= hastaUs)
            continue;
        qint64 aplicado = -1;
        // The first SONDA line for the same station at or after the send gives the time the window
        // thread handled the login; -1 when there is none.
        for (const auto &[us, puesto] : m_sondasAplicadas) {
            if (puesto == l.puesto && us >= l.envioUs) {
                aplicado = us - l.envioUs;
                break;
            }
        }
        v.push_back(aplicado);
    }
    return v;
}

void ConductorAbusos::informarFase(const Fase &f, const Fase *base)
{
    std::printf("%s (from %.1f s to %.1f s of the run, then %lld s after; load average %s, at its end %s):\n",
                qPrintable(f.nombre), double(f.inicioUs - m_inicioUs) / 1e6, double(f.finUs - m_inicioUs) / 1e6,
                kDespuesUs / kS, f.cargaInicio.constData(), f.cargaFin.constData());
    const double segundos = double(m_o.faseS);
    // The phase's pressing agents; either may be null.
    for (const AgenteGuion *a : {f.agente, f.otro}) {
        if (a)
            std::printf("  station %d sent %lld messages, %.0f a second\n", a->puesto() + 1,
                        static_cast<long long>(a->enviados()), double(a->enviados()) / segundos);
    }
    // Printed only for repeating phases. The per-station rate divides by the senders: emisores (at
    // least 1) for bytes, every station otherwise.
    if (f.repetidos + f.retenidos > 0)
        std::printf("  the stations sent %lld messages, %.1f MB (%.1f KB a second each); TCP held back %lld\n",
                    static_cast<long long>(f.repetidos), double(f.bytes) / 1e6,
                    double(f.bytes) / 1024.0 / segundos / double(f.clave == QLatin1String("bytes") ? qMax(1, m_o.emisores) : m_o.puestos),
                    static_cast<long long>(f.retenidos));

    // A stall counts in every phase it overlaps.
    qint64 parada = 0;
    QByteArray que = "-";
    for (const Parada &p : m_paradas) {
        // A stall covers finUs - duracionUs to finUs, and it counts when it starts before the
        // close and ends after the start. A stall from 9.9 s to 10.2 s counts in a phase running
        // from 10 s.
        if (p.finUs - p.duracionUs < f.cierreUs && p.finUs > f.inicioUs && p.duracionUs > parada) {
            parada = p.duracionUs;
            que = p.que;
        }
    }
    double cpu = 0;
    double rss = 0;
    double rssFin = 0;
    const Segundo *antes = nullptr;
    const Segundo *despues = nullptr;
    qint64 cortadas0 = -1;
    qint64 cortadas1 = 0;
    int detenidas = 0;
    int pendientes = 0;
    // The seconds sampled within the phase and the 5 s after it; what grew, from the last sample
    // before it to the last one within.
    for (const Segundo &s : m_segundos) {
        // antes ends as the last sample at or before the phase's start. Its cut count is the
        // starting point, and the cut count of the last in-phase sample is the end point.
        if (s.finUs <= f.inicioUs)
            antes = &s;
        if (s.finUs > f.inicioUs && s.finUs <= f.cierreUs) {
            cpu = qMax(cpu, s.cpuHilo);
            rss = qMax(rss, s.rssMiB);
            rssFin = s.rssMiB;
            despues = &s;
            if (cortadas0 < 0)
                cortadas0 = antes ? antes->cortadas : 0;
            cortadas1 = s.cortadas;
            detenidas = qMax(detenidas, s.detenidas);
            pendientes = qMax(pendientes, s.pendientes);
        }
    }
    std::printf("  window thread's longest stall (wall time of one event): %s%.1f ms (%s); its CPU, most in a "
                "second: %.0f %%\n",
                parada == 0 ? "under " : "", parada == 0 ? 5.0 : ms(parada), que.constData(), cpu);
    std::printf("  probe logins handled by the window thread after, ms: %s\n",
                qPrintable(lista(aplicados(f.inicioUs, f.cierreUs))));
    std::printf("  probe logins answered (on the probe's ping slot) after, ms: %s\n",
                qPrintable(lista(respondidos(f.inicioUs, f.cierreUs))));
    (void)base;

    // The pinged stations' texts, each against its own grid, beside the baseline.
    const qint64 periodoUs = qint64(m_o.periodoMs) * 1000;
    Retrasos consola;
    for (const auto &g : m_grupos) {
        for (const std::vector<qint64> &llegadas : g->llegadas())
            consola.agregarPuesto(llegadas, periodoUs, f.inicioUs, f.cierreUs);
    }
    Retrasos lineaBase = m_base.retrasos(f.inicioUs, f.cierreUs);
    Pareo pareo = parear(consola.textos(), m_base.maximos(), kVentanaUs);
    std::printf("  pinged stations' texts: %lld, late ms p99 %.1f max %.1f; beyond the baseline beside them p99 "
                "%.1f max %.1f; the baseline's max %.1f\n",
                static_cast<long long>(consola.cuantos()), ms(consola.percentilUs(99)), ms(consola.percentilUs(100)),
                ms(pareo.inexplicados.percentilUs(99)), ms(pareo.inexplicados.percentilUs(100)),
                ms(lineaBase.percentilUs(100)));
    m_despertares.resumir(f.inicioUs, f.cierreUs);
    // With no SEG sample inside the phase, the figures built from samples are skipped.
    if (!despues) {
        std::printf("  no sample of the console in this phase: its window thread did not run\n");
        return;
    }
    std::printf("  console RSS, MiB: most %.1f, at the end %.1f\n", rss, rssFin);
    if (antes) {
        std::printf("  day log: +%lld bytes; journal: +%lld rows\n",
                    static_cast<long long>(despues->registroBytes - antes->registroBytes),
                    static_cast<long long>(despues->movimientos - antes->movimientos));
    }
    std::printf("  connections cut: %lld; most connections not read at once: %d; most messages waiting for the "
                "window thread: %d\n",
                static_cast<long long>(cortadas1 - qMax<qint64>(0, cortadas0)), detenidas, pendientes);
}

void ConductorAbusos::informar()
{
    int conectados = 0;
    for (const auto &g : m_grupos)
        conectados += g->conectados();
    std::printf("pinged stations connected: %d of %d\n", conectados, m_o.puestos);
    const Fase &base = m_fases.front();
    for (const Fase &f : m_fases) {
        if (f.inicioUs < 0)
            continue;
        informarFase(f, &base);
    }
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        std::printf("guessing: the sprayer's %d wrong guesses, then the 16th account's right password got: %s\n",
                    m_rociadas.load(), m_rociadoFinal.isEmpty() ? "(not run)" : m_rociadoFinal.constData());
        std::printf("  the paced guesser's %d wrong guesses for one account, one every 15 s through the run, then its "
                    "right password got: %s\n",
                    m_pausadas.load(), m_pausadoFinal.isEmpty() ? "no answer" : m_pausadoFinal.constData());
    }
    // frenados is cumulative, so the last sample holds the run's total.
    const qint64 frenados = m_segundos.empty() ? 0 : m_segundos.back().frenados;
    std::printf("  logins slowed down, told in the status bar: %lld\n", static_cast<long long>(frenados));
    std::printf("day log lines by event code: %s\n",
                m_registro.isEmpty() ? "none" : m_registro.join(QByteArray(", ")).constData());
    std::printf("load average at the end: %s\n", Medidas::cargaMaquina().constData());

    // The goals, for the SETPASS flood and the room's chat.
    qint64 reposo = 0;
    // The slowest answered baseline login; unanswered ones (-1) do not raise it.
    for (qint64 r : respondidos(base.inicioUs, base.cierreUs))
        reposo = qMax(reposo, r);
    std::printf("goals (a probe's login \"as at rest\": answered within %.0f ms of the slowest at rest, %.0f ms):\n",
                ms(kComoEnReposoUs), ms(reposo));
    for (const Fase &f : m_fases) {
        if (f.inicioUs < 0 || !(f.clave == QLatin1String("setpass") || f.clave.startsWith(QLatin1String("chat"))))
            continue;
        qint64 parada = 0;
        for (const Parada &p : m_paradas) {
            if (p.finUs - p.duracionUs < f.cierreUs && p.finUs > f.inicioUs)
                parada = qMax(parada, p.duracionUs);
        }
        bool comoEnReposo = true;
        const std::vector<qint64> r = respondidos(f.inicioUs, f.cierreUs);
        for (qint64 v : r)
            comoEnReposo = comoEnReposo && v >= 0 && v <= reposo + kComoEnReposoUs;
        double rss = 0;
        for (const Segundo &s : m_segundos) {
            if (s.finUs > f.inicioUs && s.finUs <= f.cierreUs)
                rss = qMax(rss, s.rssMiB);
        }
        std::printf("  %s: window thread's longest stall under %.0f ms: %s (%.1f ms); a probe's login as at rest: "
                    "%s; RSS within %.0f MiB: %s (%.1f)\n",
                    qPrintable(f.clave), ms(kParadaUs), veredicto(parada < kParadaUs), ms(parada),
                    veredicto(!r.empty() && comoEnReposo), kRssMiB, veredicto(rss > 0 && rss <= kRssMiB), rss);
    }
}
