// Login at a station: how long a station waits for the answer to "CLI" when the console holds
// a large account database. Stations are sockets on 127.0.0.N; the console runs on its own
// thread (see ConsolaLogin). Logins are sent one at a time, so each time is the answer time
// of one login on an otherwise idle console. After each login the same bytes go once to an
// echo thread that answers at once: the baseline, what the loopback trip and the scheduler
// cost in the same run.

#include "BaseLogin.h"
#include "ConsolaLogin.h"
#include "EnlaceOpciones.h"
#include "GrupoAgentes.h"
#include "Medidas.h"
#include "ProgramFolderFixture.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTcpSocket>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using Medidas::ahoraUs;
using Medidas::cargaMaquina;

// The goal the run is judged against at the end: 1,000,000 ns, that is 1 ms for the 99th
// percentile of the answer over the wire.
constexpr qint64 kObjetivoNs = 1000000;

// A set of timings in nanoseconds; percentil hands the stored vector to Medidas::percentil, so
// each row of the table is computed from the same samples.
struct Cifras {
    std::vector<qint64> ns;
    qint64 percentil(double p) const { return Medidas::percentil(ns, p); }
};

// Converts nanoseconds to milliseconds, e.g. 1,500,000 ns gives 1.5.
double ms(qint64 ns)
{
    return double(ns) / 1e6;
}

// The columns of every row, in the order of the header printed in main; 100 stands for the
// maximum.
const double kPercentiles[] = {50, 90, 99, 99.9, 100};

// One table row: the label padded to 36 columns, the sample count, then each percentile in ms with
// three decimals.
void imprimir(const char *que, const Cifras &c)
{
    std::printf("  %-36s %7zu", que, c.ns.size());
    for (double p : kPercentiles)
        std::printf(" %8.3f", ms(c.percentil(p)));
    std::printf("\n");
}

// Subtracts percentile from percentile, not the percentiles of per-login differences; the count
// column is left blank and the signed format shows which side is larger, e.g. a p50 of 0.400 ms
// against 0.150 ms prints +0.250.
void imprimir_diferencia(const char *que, const Cifras &a, const Cifras &b)
{
    std::printf("  %-36s %7s", que, "");
    for (double p : kPercentiles)
        std::printf(" %+8.3f", ms(a.percentil(p) - b.percentil(p)));
    std::printf("\n");
}

// The baseline: a thread that answers every message at once with a short text, over loopback.
class Eco
{
public:
    // Shutdown comes before join so a thread still blocked in accept can return; close comes after
    // join so the descriptor stays valid while the thread may still use it. In main a_eco is
    // declared after eco, so it is destroyed first and its close ends the thread's recv loop.
    ~Eco()
    {
        if (m_escucha >= 0)
            shutdown(m_escucha, SHUT_RDWR);
        if (m_hilo.joinable())
            m_hilo.join();
        if (m_escucha >= 0)
            close(m_escucha);
    }
    // Listens on a free loopback port; 0 when it cannot.
    quint16 arrancar()
    {
        m_escucha = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // The zeroed port lets bind pick a free one; getsockname reads the chosen port back into
        // dir.
        sockaddr_in dir{};
        dir.sin_family = AF_INET;
        dir.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t largo = sizeof dir;
        // Any failing step returns 0; the destructor still shuts down and closes a descriptor that
        // was opened.
        if (m_escucha < 0 || bind(m_escucha, reinterpret_cast<sockaddr *>(&dir), sizeof dir) != 0 ||
            listen(m_escucha, 1) != 0 ||
            getsockname(m_escucha, reinterpret_cast<sockaddr *>(&dir), &largo) != 0)
            return 0;
        // The thread serves a single connection: backlog 1, one accept, and it ends when the peer
        // closes or a send fails.
        m_hilo = std::thread([this] {
            const int c = accept(m_escucha, nullptr, nullptr);
            if (c < 0)
                return;
            const int uno = 1;
            // Disables Nagle's algorithm so the short answer goes out at once, like the
            // LowDelayOption set on the client sockets.
            setsockopt(c, IPPROTO_TCP, TCP_NODELAY, &uno, sizeof uno);
            // The answer carries the same prefix as an accepted login and ends with the CR that
            // preguntar waits for; sizeof minus one leaves out the terminating NUL.
            static const char respuesta[] = "PING\tPREPAGO\t0\t0\r";
            char buffer[4096];
            // One answer is sent for each successful recv, whatever its length; recv returning 0
            // (peer closed) or an error ends the loop.
            while (recv(c, buffer, sizeof buffer, 0) > 0) {
                // MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE; the failed send just ends
                // the loop.
                if (send(c, respuesta, sizeof respuesta - 1, MSG_NOSIGNAL) < 0)
                    break;
            }
            close(c);
        });
        // Because listen already ran, a connect made now is queued even if the thread has not
        // reached accept yet.
        return ntohs(dir.sin_port);
    }

private:
    int m_escucha = -1;
    std::thread m_hilo;
};

// Returns 1 so main can hand it straight back as the exit status.
int fallo(const QString &texto)
{
    std::fprintf(stderr, "bench_login: %s\n", qPrintable(texto));
    return 1;
}

// Sends one message and reads up to the CR of the answer.
bool preguntar(QTcpSocket &s, const QByteArray &mensaje, QByteArray *respuesta)
{
    // Only a short count from write fails here; waiting for the answer below lets the socket flush
    // the queued bytes.
    if (s.write(mensaje) != mensaje.size())
        return false;
    QByteArray leido;
    // Reads accumulate until a CR appears, so an answer split over several reads is joined; each
    // wait is at most 5 s, and a timeout or error returns false.
    while (!leido.contains('\r')) {
        if (!s.waitForReadyRead(5000))
            return false;
        leido += s.readAll();
    }
    *respuesta = leido.left(leido.indexOf('\r'));
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser opciones;
    opciones.setApplicationDescription(QStringLiteral("Answer time of logins at stations."));
    opciones.addHelpOption();
    // Each option takes a value named n with a default; values are read with toInt and clamped
    // below, so a non-number parses as 0 and is raised to the minimum, e.g. --logins abc gives 1.
    const auto opcion = [](const char *nombre, const char *ayuda, const char *valor) {
        return QCommandLineOption(QString::fromLatin1(nombre), QString::fromLatin1(ayuda),
                                  QStringLiteral("n"), QString::fromLatin1(valor));
    };
    const QCommandLineOption cuentas = opcion("cuentas", "Accounts.", "100000");
    const QCommandLineOption movimientos = opcion("movimientos", "Journal rows.", "2000000");
    const QCommandLineOption logins = opcion("logins", "Logins measured.", "20000");
    const QCommandLineOption calentamiento =
        opcion("calentamiento", "Logins sent first, not measured.", "1000");
    const QCommandLineOption puestos = opcion("puestos", "Stations (at most 250).", "32");
    const QCommandLineOption pingueados =
        opcion("pingueados", "Further stations pinged every second meanwhile.", "1000");
    const QCommandLineOption plana(QStringLiteral("sin-clave"),
                                   QStringLiteral("A plain database instead of a keyed one."));
    opciones.addOptions({cuentas, movimientos, logins, calentamiento, puestos, pingueados, plana});
    opciones.process(app);

    BaseLogin base;
    base.cuentas = qMax(1, opciones.value(cuentas).toInt());
    base.movimientos = qMax(0, opciones.value(movimientos).toInt());
    // At most 250 stations, since station N binds the address 127.0.0.N starting from 1.
    base.puestos = qBound(1, opciones.value(puestos).toInt(), 250);
    base.pingueados = qBound(0, opciones.value(pingueados).toInt(), 10000);
    elevarLimiteFicheros();
    const int medidos = qMax(1, opciones.value(logins).toInt());
    const int previos = qMax(0, opciones.value(calentamiento).toInt());
    // An empty key selects a plain database.
    const QString clave = opciones.isSet(plana) ? QString() : QStringLiteral("bench-clave");

    ProgramFolderFixture carpeta;
    QString error;
    QElapsedTimer reloj;
    // The timer covers both making and filling the database.
    reloj.start();
    const QString fichero = carpeta.makeDatabase(QStringLiteral("Orvel.mdb"), clave);
    if (!base.llenar(fichero, clave, &error))
        return fallo(error);
    std::printf("database: %d accounts, %d journal rows, %s, made in %.1f s\n", base.cuentas,
                base.movimientos, clave.isEmpty() ? "plain" : "keyed", double(reloj.elapsed()) / 1000);

    // The console treats stations 1..puestos as login stations, the same ones the agents below
    // bind to.
    ConsolaLogin consola(QStringLiteral("Orvel.mdb"), clave, base.puestos);
    quint16 puerto = 0;
    QEventLoop espera;
    // espera lives on this thread while lista is emitted from the console's thread, so the lambda
    // runs here, queued; exec blocks until the signal arrives, and connecting before start means
    // it cannot be missed.
    QObject::connect(&consola, &ConsolaLogin::lista, &espera, [&](quint16 p, const QString &e) {
        puerto = p;
        error = e;
        espera.quit();
    });
    consola.start();
    espera.exec();
    // A port of 0 means the server did not start; error holds the reason the signal carried.
    if (!puerto)
        return fallo(error);

    // The pinged stations' agents, all connecting at once.
    GrupoAgentes pingueadas(0, base.pingueados);
    const qint64 inicio_conexion = ahoraUs();
    pingueadas.arrancar(puerto);
    // Polls every 5 ms until every connection attempt has finished, whether it succeeded or
    // failed.
    while (!pingueadas.terminoConexion())
        QThread::msleep(5);
    std::printf("pinged stations: %d connected of %d in %.0f ms\n",
                base.pingueados - pingueadas.fallidos(), base.pingueados,
                double(qMax(inicio_conexion, pingueadas.ultimaConexionUs()) - inicio_conexion) / 1000);
    // The window in which pings are counted opens here, before the echo and station sockets are
    // set up, and closes after the last login.
    const qint64 inicio_logins = ahoraUs();

    Eco eco;
    const quint16 puerto_eco = eco.arrancar();
    if (!puerto_eco)
        return fallo(QStringLiteral("the echo thread cannot listen"));
    QTcpSocket a_eco;
    a_eco.connectToHost(QHostAddress::LocalHost, puerto_eco);
    if (!a_eco.waitForConnected(5000))
        return fallo(a_eco.errorString());
    a_eco.setSocketOption(QAbstractSocket::LowDelayOption, 1);

    std::vector<std::unique_ptr<QTcpSocket>> agentes;
    // Each station binds its own loopback address with port 0, so the console sees every
    // connection come from a distinct 127.0.0.N; any failure ends the run.
    for (int n = 1; n <= base.puestos; ++n) {
        auto s = std::make_unique<QTcpSocket>();
        if (!s->bind(QHostAddress(QStringLiteral("127.0.0.%1").arg(n)), 0))
            return fallo(s->errorString());
        s->connectToHost(QHostAddress::LocalHost, puerto);
        if (!s->waitForConnected(5000))
            return fallo(s->errorString());
        s->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        agentes.push_back(std::move(s));
    }

    // A fixed seed makes every run send the same sequence of accounts and wrong passwords.
    std::mt19937 azar(2230);
    std::uniform_int_distribution<int> cuenta(0, base.cuentas - 1);
    // Values 0..19; a 0 (one in twenty) picks the wrong password.
    std::uniform_int_distribution<int> fallida(0, 19);
    Cifras ida_y_vuelta;
    Cifras eco_base;
    std::printf("load average at the start: %s\n", cargaMaquina().constData());
    int aceptados = 0, rechazados = 0;
    // Warm-up logins take the same path but their times are dropped; logins cycle over the
    // stations, so with 32 stations login i = 33 goes again to 127.0.0.2.
    for (int i = 0; i < previos + medidos; ++i) {
        const int n = i % base.puestos;
        const int c = cuenta(azar);
        const QByteArray id = QByteArrayLiteral("127.0.0.") + QByteArray::number(n + 1);
        // One login in twenty has a wrong password.
        const QByteArray pass =
            fallida(azar) == 0 ? QByteArrayLiteral("X") : BaseLogin::pass(c).toLatin1();
        // Tab-separated: the station id twice, CLI, the account's login and the password, with no
        // trailing CR.
        const QByteArray mensaje =
            id + '\t' + id + "\tCLI\t" + BaseLogin::login(c).toLatin1() + '\t' + pass;
        QByteArray respuesta;
        QElapsedTimer t;
        // The time covers the write and the wait for the CR, so both trips over loopback are
        // included.
        t.start();
        if (!preguntar(*agentes[size_t(n)], mensaje, &respuesta))
            return fallo(QStringLiteral("no answer from the console"));
        const qint64 ns = t.nsecsElapsed();
        QByteArray eco_respuesta;
        // The same bytes go to the echo thread right after, so each pair of samples is taken back
        // to back under the same load.
        t.restart();
        if (!preguntar(a_eco, mensaje, &eco_respuesta))
            return fallo(QStringLiteral("no answer from the echo thread"));
        const qint64 ns_eco = t.nsecsElapsed();
        // Warm-up samples are dropped only after both exchanges, so the warm-up also warms the
        // echo path.
        if (i < previos)
            continue;
        ida_y_vuelta.ns.push_back(ns);
        eco_base.ns.push_back(ns_eco);
        (respuesta.startsWith("PING\tPREPAGO\t") ? aceptados : rechazados)++;
    }
    const qint64 fin_logins = ahoraUs();
    consola.quit();
    // wait blocks until run returns, so the console's checks are no longer being written when they
    // are read below.
    consola.wait();
    pingueadas.detener();
    qint64 pings = 0;
    for (const std::vector<qint64> &llegadas : pingueadas.llegadas()) {
        for (qint64 t : llegadas)
            pings += t >= inicio_logins && t <= fin_logins ? 1 : 0;
    }

    Cifras checks;
    const std::vector<qint64> &todos = consola.checks();
    // The console records a check for every login, warm-ups included; the first previos are
    // skipped, clamped to the size so a shorter list gives an empty set, e.g. 21,000 checks with
    // 1,000 warm-ups leave 20,000.
    checks.ns.assign(todos.begin() + qint64(std::min(size_t(previos), todos.size())), todos.end());
    std::printf("logins: %d measured after %d (%d accepted, %d refused), %d stations\n", medidos,
                previos, aceptados, rechazados, base.puestos);
    // The expectation is one text per pinged station per second, e.g. 1,000 stations over 12.5 s
    // give about 12,500.
    std::printf("texts received by the pinged stations during the logins: %lld (about %.0f expected "
                "in %.1f s)\n",
                static_cast<long long>(pings), double(base.pingueados) * double(fin_logins - inicio_logins) / 1e6,
                double(fin_logins - inicio_logins) / 1e6);
    std::printf("times in ms:\n  %-36s %7s %8s %8s %8s %8s %8s\n", "", "n", "p50", "p90", "p99",
                "p99.9", "max");
    imprimir("answer over the wire", ida_y_vuelta);
    imprimir("check in the console", checks);
    imprimir("echo thread over the wire (baseline)", eco_base);
    imprimir_diferencia("wire - check in the console", ida_y_vuelta, checks);
    imprimir_diferencia("wire - baseline", ida_y_vuelta, eco_base);
    std::printf("load average at the end: %s\n", cargaMaquina().constData());
    // The goal is met when the wire p99 is at most kObjetivoNs; the number of pinged stations
    // actually used is printed beside it.
    const qint64 p99 = ida_y_vuelta.percentil(99);
    std::printf("goal, wire p99 <= %.1f ms while 1,000 stations are pinged (%d here): %s (%.3f ms)\n",
                ms(kObjetivoNs), base.pingueados, p99 <= kObjetivoNs ? "met" : "NOT MET", ms(p99));
    return 0;
}
