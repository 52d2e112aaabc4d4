// Print notices under a flood: stations report jobs (IMPPAU) and confirm them (IMPCON) to the
// console's station side and its print monitor window, both on the window thread as the console
// runs them, while another station logs in again and again. Prints the window thread's longest
// stall (how late a probe posted to it every 10 ms from another thread was handled), the answer
// time of those logins, how long the console took to work through the jobs, and what the
// monitor holds at the end.
//
//   bench_monitor [--trabajos 1000] [--puestos 10] [--segundos 10] [--pausados 5]
//                 [--espera 300] [--sin-clave] [--anonimos]
//
// Stations 1..puestos (127.0.0.1 ...) send trabajos jobs between them, evenly over segundos;
// the first pausados of them hold their jobs for the operator, the others print them at once
// and confirm each job 50 ms after reporting it; each printing station has a user with print
// credit, so every confirmation is charged (with --anonimos nobody is logged in and nothing is
// charged). Station puestos + 1 sends a login every 100 ms
// (its answer is sent as soon as the login is handled). The run ends when the console has been
// idle for a second after the last job, or after espera seconds.
#include "Medidas.h"
#include "ProgramFolderFixture.h"
#include "RespuestaInmediata.h"
#include "SondaLogin.h"
#include "SondaVentana.h"

#include "ConsolaSala.h"
#include "ManejadorPuesto.h"
#include "DayNumber.h"
#include "LoginPuesto.h"
#include "MonitorImpresion.h"
#include "RegistroAcciones.h"
#include "Sala.h"
#include "ServidorPuestos.h"
#include "Clock.h"
#include "UMonitor.h"
#include "Uclient.h"
#include "Ucuentas.h"
#include "Umdatos.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using Medidas::ahoraUs;
using Medidas::cargaMaquina;
using Medidas::percentil;

// Returns 1 so main can hand it back as the exit status.
int fallo(const QString &texto)
{
    std::fprintf(stderr, "bench_monitor: %s\n", qPrintable(texto));
    return 1;
}

// Times the handling of each job (IMPPAU) and confirmation (IMPCON) on the window thread, and
// the end of each turn that brought confirmations (their charges are written there, together).
class Cronometro : public TManejadorPuesto
{
public:
    // How long one turn's end took in µs and how many confirmations came in since the previous
    // turn's end.
    struct Turno {
        qint64 us;
        int confirmaciones;
    };
    Cronometro(TSala &sala, TLoginPuesto &login, TSupervision &supervision, std::vector<qint64> &trabajos,
               std::vector<qint64> &confirmaciones, std::vector<Turno> &turnos)
        : TManejadorPuesto(sala, login, supervision), m_trabajos(trabajos), m_confirmaciones(confirmaciones),
          m_turnos(turnos)
    {
    }
    // Only turns that brought at least one confirmation are recorded; the counter is reset on
    // every turn's end either way.
    void terminar_turno() override
    {
        const qint64 desde = ahoraUs();
        TManejadorPuesto::terminar_turno();
        if (m_enTurno > 0)
            m_turnos.push_back({ahoraUs() - desde, m_enTurno});
        m_enTurno = 0;
    }
    // The kind is read from the payload before the base handler runs; only IMPPAU and IMPCON are
    // timed, and a confirmation counts toward the turn even if the handler returns false.
    bool procesar_respuesta(TTareaCliente &p) override
    {
        const bool trabajo = p.carga_recibida.startsWith(QLatin1String("IMPPAU\t"));
        const bool confirmacion = p.carga_recibida.startsWith(QLatin1String("IMPCON\t"));
        const qint64 desde = ahoraUs();
        const bool ok = TManejadorPuesto::procesar_respuesta(p);
        if (trabajo)
            m_trabajos.push_back(ahoraUs() - desde);
        else if (confirmacion)
            m_confirmaciones.push_back(ahoraUs() - desde);
        if (confirmacion)
            ++m_enTurno;
        return ok;
    }

private:
    // References into vectors owned by main, which must outlive this handler.
    std::vector<qint64> &m_trabajos;
    std::vector<qint64> &m_confirmaciones;
    std::vector<Turno> &m_turnos;
    int m_enTurno = 0;
};

// The printing stations: one thread sends every message at its time and drains what the
// console sends back.
class Impresoras
{
public:
    // enUs is the offset from the start in µs, puesto the 1-based station number, texto the raw
    // bytes to send.
    struct Envio {
        qint64 enUs;
        int puesto;
        QByteArray texto;
    };

    Impresoras(std::vector<Envio> envios, std::vector<int> sockets)
        : m_envios(std::move(envios)), m_sockets(std::move(sockets))
    {
    }
    // Joining in the destructor keeps the thread from outliving the vectors it reads.
    ~Impresoras() { esperar(); }

    void arrancar(qint64 inicioUs)
    {
        // A single thread sends for every station, so messages leave in the order of m_envios.
        m_hilo = std::thread([this, inicioUs] {
            char basura[4096];
            for (const Envio &e : m_envios) {
                // While waiting for the next send time, every socket is drained without blocking
                // so the console's replies do not pile up, and the thread sleeps in steps of at
                // most 1 ms.
                while (ahoraUs() < inicioUs + e.enUs) {
                    for (int s : m_sockets) {
                        while (recv(s, basura, sizeof basura, MSG_DONTWAIT) > 0) {
                        }
                    }
                    const qint64 falta = inicioUs + e.enUs - ahoraUs();
                    if (falta > 0)
                        usleep(useconds_t(std::min<qint64>(falta, 1000)));
                }
                // puesto is 1-based, so station 1 uses the first socket.
                const int s = m_sockets[size_t(e.puesto - 1)];
                // Only a complete send is counted; a short or failed send is not retried.
                if (send(s, e.texto.constData(), size_t(e.texto.size()), MSG_NOSIGNAL) == e.texto.size())
                    ++m_enviados;
            }
            // ultimoUs is stored before terminado, so a reader that sees terminado true also sees
            // the final time.
            m_ultimoUs = ahoraUs();
            m_terminado = true;
        });
    }
    void esperar()
    {
        if (m_hilo.joinable())
            m_hilo.join();
    }
    bool terminado() const { return m_terminado.load(); }
    int enviados() const { return m_enviados.load(); }
    qint64 ultimoUs() const { return m_ultimoUs.load(); }

private:
    std::vector<Envio> m_envios;
    std::vector<int> m_sockets;
    std::thread m_hilo;
    std::atomic<bool> m_terminado{false};
    std::atomic<int> m_enviados{0};
    std::atomic<qint64> m_ultimoUs{0};
};

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCommandLineParser opciones;
    opciones.setApplicationDescription(QStringLiteral("Print notices under a flood."));
    opciones.addHelpOption();
    const auto opcion = [](const char *nombre, const char *ayuda, const char *valor) {
        return QCommandLineOption(QString::fromLatin1(nombre), QString::fromLatin1(ayuda),
                                  QStringLiteral("n"), QString::fromLatin1(valor));
    };
    const QCommandLineOption oTrabajos = opcion("trabajos", "Jobs reported in all.", "1000");
    const QCommandLineOption oPuestos = opcion("puestos", "Stations that print (at most 200).", "10");
    const QCommandLineOption oSegundos = opcion("segundos", "Seconds over which the jobs are sent.", "10");
    const QCommandLineOption oPausados = opcion("pausados", "Stations that hold their jobs.", "5");
    const QCommandLineOption oEspera = opcion("espera", "Most seconds to wait for the console.", "300");
    const QCommandLineOption plana(QStringLiteral("sin-clave"),
                                   QStringLiteral("A plain database instead of a keyed one."));
    const QCommandLineOption anonimos(QStringLiteral("anonimos"),
                                      QStringLiteral("Nobody logged in at the printing stations: nothing is charged."));
    opciones.addOptions({oTrabajos, oPuestos, oSegundos, oPausados, oEspera, plana, anonimos});
    opciones.process(app);
    const int trabajos = qMax(1, opciones.value(oTrabajos).toInt());
    const int puestos = qBound(1, opciones.value(oPuestos).toInt(), 200);
    const int segundos = qMax(1, opciones.value(oSegundos).toInt());
    // No more stations can hold their jobs than there are printing stations.
    const int pausados = qBound(0, opciones.value(oPausados).toInt(), puestos);
    const int espera = qMax(1, opciones.value(oEspera).toInt());
    const int puestoLogin = puestos + 1;
    const QString clave = opciones.isSet(plana) ? QString() : QStringLiteral("bench-clave");

    ProgramFolderFixture carpeta;
    carpeta.makeDatabase(QStringLiteral("Orvel.mdb"), clave);
    TDatos datos;
    if (datos.conectar(QStringLiteral("Orvel.mdb"), clave) != Database::OpenResult::Ok)
        return fallo(datos.ultimoError());
    {
        Database &db = datos.db();
        const qint32 hoy = DayNumber::fromDate(Clock::current().today());
        // Turns on pinging and the monitor, adds the printer HP and the account LOGIN with today
        // as its dates; the chain stops at the first failing statement.
        bool ok = db.exec(QStringLiteral("UPDATE opciones SET ping = 1, Activar_Monitor = 1"))
            && db.exec(QStringLiteral("INSERT INTO impresoras (Nom) VALUES ('HP')"))
            && db.exec(QStringLiteral("INSERT INTO cuentas (Login, Pass, Tipo, BonoTiempo, Alta, Ultima, ID_LEVEL) "
                                      "VALUES ('LOGIN', 'clave', '1', 36000, ?, ?, 1)"),
                       {hoy, hoy});
        // Every station, the login one included, gets a row; only printing stations get an account
        // P<n> with copy credit.
        for (int n = 1; ok && n <= puestoLogin; ++n) {
            ok = db.exec(QStringLiteral("INSERT INTO puestos (npuesto, ip) VALUES (?, ?)"),
                         {n, QStringLiteral("127.0.0.%1").arg(n)});
            if (ok && n <= puestos)
                ok = db.exec(QStringLiteral("INSERT INTO cuentas (Login, BonoCopias, BonoCopias_act) VALUES (?, ?, 1)"),
                             {QStringLiteral("P%1").arg(n), 1000000});
        }
        if (!ok)
            return fallo(db.lastError());
    }

    std::vector<qint64> tiemposTrabajo, tiemposConfirmacion;
    std::vector<Cronometro::Turno> turnos;
    // The console builds its station handler through this lambda, so every station message it
    // handles passes through Cronometro.
    TConsolaSala consola(datos, [&](TSala &sala, TLoginPuesto &login, TSupervision &supervision) {
        return std::make_unique<Cronometro>(sala, login, supervision, tiemposTrabajo, tiemposConfirmacion, turnos);
    });
    QObject::connect(&consola, &TConsolaSala::error, [](const QString &e) {
        std::fprintf(stderr, "console: %s\n", qPrintable(e));
    });
    TConsolaSala::Arranque arranque = TConsolaSala::Arranque::local(1000);
    arranque.operador = QStringLiteral("ADMIN");
    QString error;
    if (!consola.arrancar(arranque, &error))
        return fallo(error);
    TSala &sala = consola.sala();
    TServidorPuestos &servidor = consola.servidor();

    TRegistroAcciones registro;
    TFrmMonitor ventana(registro);
    // The monitor listens to the console's handler and is then handed to the window, which owns it
    // from here on.
    auto monitor = std::make_unique<TMonitorImpresion>(sala, consola.cuentas(), datos);
    monitor->escuchar(consola.manejador());
    ventana.setMonitor(std::move(monitor));
    ventana.registrar(registro);
    ventana.cargar_impresoras(true);
    ventana.resize(640, 400);
    ventana.show();

    // Each printing station's user, with credit for every job; the login station answers at once.
    {
        // The stations are changed while the list is locked; the login station is paused so its
        // logins are answered by the lambda below.
        auto bloqueo = sala.lista_puestos.bloquear();
        for (TTareaCliente *p : bloqueo.puestos()) {
            if (p->num_puesto == puestoLogin) {
                TSala::pausar(*p);
                continue;
            }
            if (!opciones.isSet(anonimos)) {
                p->cuenta_sesion = QStringLiteral("P%1").arg(p->num_puesto);
                // Every printing station starts logged in with credit for every job, or with -1
                // under --anonimos.
                p->credito_copias = 1000000;
            } else {
                p->credito_copias = -1;
            }
            // The first pausados stations hold their jobs for the operator.
            p->pausar_trabajos = p->num_puesto <= pausados;
        }
    }
    qint64 loginsAtendidos = 0;
    qint64 ultimoMensajeUs = 0;
    // Every other message, or a null station, moves ultimoMensajeUs, the clock the idle check
    // uses; a login station's message is answered and the station freed right here.
    QObject::connect(&servidor, &TServidorPuestos::mensajeLeido, [&](TTareaCliente *p) {
        if (!p || p->num_puesto != puestoLogin) {
            ultimoMensajeUs = ahoraUs();
            return;
        }
        ++loginsAtendidos;
        responderYLiberar(servidor, sala, *p);
    });

    SondaVentana sonda;

    std::vector<int> sockets;
    for (int n = 1; n <= puestos; ++n) {
        // A negative socket means the station could not connect.
        const int s = conectarPuesto(n, servidor.puerto());
        if (s < 0)
            return fallo(QStringLiteral("station %1 cannot connect").arg(n));
        sockets.push_back(s);
    }
    const int socketLogin = conectarPuesto(puestoLogin, servidor.puerto());
    if (socketLogin < 0)
        return fallo(QStringLiteral("the login station cannot connect"));

    // Job i: station i % puestos + 1, number i + 1, sent at i * segundos / trabajos; printing
    // stations confirm it 50 ms later.
    std::vector<Impresoras::Envio> envios;
    // With 1,000 jobs over 10 s and 10 stations, job i = 7 comes from station 8 at 70 ms, and with
    // 5 held, station 8 confirms it at 120 ms.
    for (int i = 0; i < trabajos; ++i) {
        const int n = i % puestos + 1;
        // Multiplying before dividing in 64 bits keeps fractions of a second, e.g. i = 1 with 3 s
        // over 1,000 jobs gives 3,000 µs.
        const qint64 en = qint64(i) * segundos * 1000000 / trabajos;
        const QByteArray id = QByteArray::number(i + 1);
        envios.push_back({en, n, identidadPuesto(n) + "IMPPAU\tHP\t" + id + "\tdocumento " + id + ".pdf\t2\t1"});
        if (n > pausados)
            envios.push_back({en + 50000, n, identidadPuesto(n) + "IMPCON\t2\tHP\t" + id + "\t1"});
    }
    // stable_sort keeps messages due at the same time in the order they were made, and a
    // confirmation always sorts after its job, which is 50 ms earlier.
    std::stable_sort(envios.begin(), envios.end(),
                     [](const Impresoras::Envio &a, const Impresoras::Envio &b) { return a.enUs < b.enUs; });
    // Counted before envios is moved into Impresoras.
    const qsizetype mensajes = qsizetype(envios.size());
    Impresoras impresoras(std::move(envios), sockets);
    SondaLogin logins(socketLogin, puestoLogin);

    std::printf("load average at the start: %s\n", cargaMaquina().constData());
    std::printf("%d jobs from %d stations over %d s (%d stations hold their jobs), %lld messages, "
                "a login every 100 ms from station %d, %s database, %s\n",
                trabajos, puestos, segundos, pausados, static_cast<long long>(mensajes), puestoLogin,
                clave.isEmpty() ? "plain" : "keyed",
                opciones.isSet(anonimos) ? "nothing charged" : "every confirmation charged");
    // Settle, then start.
    QElapsedTimer pausa;
    pausa.start();
    // Half a second of event processing lets the connections be accepted and the window settle
    // before the clock starts.
    while (pausa.elapsed() < 500)
        app.processEvents(QEventLoop::AllEvents, 50);
    const qint64 inicioUs = ahoraUs();
    impresoras.arrancar(inicioUs);
    logins.arrancar();

    QEventLoop bucle;
    QTimer vigia;
    bool agotado = false;
    // Checked every 100 ms: the run is cut after espera seconds, or ends once everything is sent
    // and neither the console nor the sender has done anything for a second.
    QObject::connect(&vigia, &QTimer::timeout, [&] {
        const qint64 ahora = ahoraUs();
        if (ahora - inicioUs > qint64(espera) * 1000000) {
            agotado = true;
            bucle.quit();
        } else if (impresoras.terminado() && ahora - qMax(ultimoMensajeUs, impresoras.ultimoUs()) > 1000000) {
            bucle.quit();
        }
    });
    vigia.start(100);
    bucle.exec();
    // Stops the probe, handles pending events, then stops the logins and joins the sender before
    // reading any results.
    sonda.parar();
    app.processEvents();
    logins.parar();
    impresoras.esperar();
    const qint64 finUs = ahoraUs();

    TMonitorImpresion *m = ventana.monitor();
    // Jobs waiting are those listed but not printed.
    const qsizetype retenidos = m->lista_trabajos().size() - m->impresos().size();
    std::printf("jobs sent in %.1f s; the console idle again %.1f s after the start%s\n",
                double(impresoras.ultimoUs() - inicioUs) / 1e6,
                double(qMax(ultimoMensajeUs, inicioUs) - inicioUs) / 1e6,
                agotado ? " (NOT within the wait: the run was cut)" : "");
    std::printf("the monitor holds %lld jobs waiting and %lld printed; the tree shows %d nodes at the top\n",
                static_cast<long long>(retenidos), static_cast<long long>(m->impresos().size()),
                ventana.arbol()->topLevelItemCount());
    std::printf("window thread: longest stall %.1f ms; longest stall per second:",
                double(sonda.peorUs(inicioUs)) / 1000);
    // One bucket per second from the start; the last may cover less than a second.
    for (qint64 s = inicioUs; s < finUs; s += 1000000)
        std::printf(" %.0f", double(sonda.peorUs(s, s + 999999)) / 1000);
    std::printf(" ms\n");
    std::vector<qint64> r, sin;
    for (const SondaLogin::Respuesta &x : logins.respuestas())
        r.push_back(x.us);
    for (const SondaLogin::Respuesta &x : logins.sinRespuesta())
        sin.push_back(x.us);
    std::printf("logins: %zu answered (%lld handled by the console), %zu without an answer when the run ended\n",
                r.size(), static_cast<long long>(loginsAtendidos), sin.size());
    std::printf("login answer in ms: p50 %.1f  p90 %.1f  p99 %.1f  max %.1f\n", double(percentil(r, 50)) / 1000,
                double(percentil(r, 90)) / 1000, double(percentil(r, 99)) / 1000, double(percentil(r, 100)) / 1000);
    // Prints the count and the percentiles, converted from µs to ms.
    const auto tiempos = [](const char *que, const std::vector<qint64> &v) {
        std::printf("%s handled: %zu, in ms p50 %.2f  p99 %.2f  max %.2f\n", que, v.size(),
                    double(percentil(v, 50)) / 1000, double(percentil(v, 99)) / 1000,
                    double(percentil(v, 100)) / 1000);
    };
    tiempos("jobs (IMPPAU)", tiemposTrabajo);
    tiempos("confirmations (IMPCON)", tiemposConfirmacion);
    {
        std::vector<qint64> us, cuantas;
        // Splits the turns into durations and confirmation counts so each gets its own
        // percentiles.
        for (const Cronometro::Turno &t : turnos) {
            us.push_back(t.us);
            cuantas.push_back(t.confirmaciones);
        }
        std::printf("turns that brought confirmations: %zu, confirmations per turn p50 %lld  max %lld; "
                    "the turn's end (charges written) in ms p50 %.2f  p99 %.2f  max %.2f\n",
                    turnos.size(), static_cast<long long>(percentil(cuantas, 50)),
                    static_cast<long long>(percentil(cuantas, 100)), double(percentil(us, 50)) / 1000,
                    double(percentil(us, 99)) / 1000, double(percentil(us, 100)) / 1000);
    }
    std::printf("run: %.1f s; load average at the end: %s\n", double(finUs - inicioUs) / 1e6,
                cargaMaquina().constData());
    // The raw station sockets are closed by hand.
    for (int s : sockets)
        close(s);
    close(socketLogin);
    return 0;
}
