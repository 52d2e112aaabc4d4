// The database reports, their printing, the closing of their dialog and the first opening after
// an update, on 100,000 accounts and 2,000,000 journal rows, each started as the operator starts
// it while the console's station side runs on the same window thread: a station logs in every
// 100 ms, a probe notes how late the window thread answers, and the room's ticks and saves write
// on it as uses count. Beside an idle stretch of the same run: the baseline.
#include "InformesBd.h"

#include "Medidas.h"
#include "RespuestaInmediata.h"
#include "SondaLogin.h"
#include "SondaVentana.h"

#include "../login/BaseLogin.h"

#include "ConsolaSala.h"
#include "CupsPrivado.h"
#include "Database.h"
#include "DayNumber.h"
#include "MessageBox.h"
#include "Paths.h"
#include "Report.h"
#include "ReportPrint.h"
#include "ReportViewer.h"
#include "Sala.h"
#include "Schema.h"
#include "ServidorPuestos.h"
#include "Supervision.h"
#include "TestPaths.h"
#include "UAcceso.h"
#include "UFrmlistados.h"
#include "Uclient.h"
#include "Umdatos.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPrinter>
#include <QPushButton>
#include <QTimer>

#include <cups/cups.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using Medidas::ahoraUs;
using Medidas::cargaMaquina;

const QString kClave = QStringLiteral("bench-clave");
// The station whose logins the probe times. It is paused below and answered through
// responderYLiberar.
constexpr int kPuestoLogin = 1;

// Prints the message and returns 1, so callers can end with return fallo(...).
int fallo(const QString &texto)
{
    std::fprintf(stderr, "bench_informes: %s\n", qPrintable(texto));
    return 1;
}

// A printer on loopback on a thread of its own (not the window thread's): takes every job whole
// and counts its bytes.
class Impresora
{
public:
    // Binds loopback with port 0, so the kernel picks a port that getsockname reads back. If any
    // step fails, the port stays 0 and no thread starts.
    Impresora()
    {
        m_escucha = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t largo = sizeof a;
        if (bind(m_escucha, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || listen(m_escucha, 4) != 0
            || getsockname(m_escucha, reinterpret_cast<sockaddr *>(&a), &largo) != 0)
            return;
        m_puerto = ntohs(a.sin_port);
        // poll waits at most 100 ms, so m_parar is seen within that time while no job is arriving.
        // Connections are taken one at a time, and each is read until the peer closes it, so one
        // connection counts as one job.
        m_hilo = std::thread([this] {
            while (!m_parar) {
                pollfd p{m_escucha, POLLIN, 0};
                if (poll(&p, 1, 100) <= 0)
                    continue;
                const int c = accept(m_escucha, nullptr, nullptr);
                if (c < 0)
                    continue;
                qint64 n = 0;
                char b[65536];
                for (ssize_t r; (r = recv(c, b, sizeof b, 0)) > 0;)
                    n += r;
                close(c);
                // The counters are atomic because the window thread reads them while this thread
                // adds to them.
                m_bytes += n;
                ++m_trabajos;
            }
        });
    }
    ~Impresora()
    {
        // The stop flag is set before the join. The thread leaves after its current poll, or after
        // the connection it is reading closes.
        m_parar = true;
        if (m_hilo.joinable())
            m_hilo.join();
        close(m_escucha);
    }
    quint16 puerto() const { return m_puerto; }
    int trabajos() const { return m_trabajos; }
    qint64 bytes() const { return m_bytes; }

private:
    int m_escucha = -1;
    quint16 m_puerto = 0;
    std::thread m_hilo;
    std::atomic<bool> m_parar{false};
    std::atomic<int> m_trabajos{0};
    std::atomic<qint64> m_bytes{0};
};

// A copy of the database as the previous version left it: text indexes of the earlier order
// (user version 1) and no day index of the journal.
bool dejarVieja(const QString &origen, const QString &destino, QString *error)
{
    // QFile::copy does not overwrite, so an old copy is removed first.
    QFile::remove(destino);
    if (!QFile::copy(origen, destino)) {
        *error = QStringLiteral("cannot copy %1").arg(origen);
        return false;
    }
    sqlite3 *db = nullptr;
    const QByteArray clave = "PRAGMA key = '" + kClave.toUtf8() + "'";
    // The chain stops at the first failing call, and the message then comes from that connection.
    const bool ok = sqlite3_open_v2(QFile::encodeName(destino).constData(), &db, SQLITE_OPEN_READWRITE, nullptr)
            == SQLITE_OK
        && sqlite3_exec(db, clave.constData(), nullptr, nullptr, nullptr) == SQLITE_OK
        && sqlite3_exec(db, "DROP INDEX IF EXISTS movcuentas_FECHA; PRAGMA user_version = 1;", nullptr, nullptr, nullptr)
            == SQLITE_OK;
    if (!ok)
        *error = QString::fromUtf8(sqlite3_errmsg(db));
    sqlite3_close(db);
    return ok;
}

// A named stretch in ahoraUs microseconds. Logins, stalls and writes belong to a phase when they
// start within [desdeUs, hastaUs].
struct Fase {
    QString nombre;
    qint64 desdeUs = 0;
    qint64 hastaUs = 0;
    QString detalle;
};

} // namespace

int bancoBd(const QStringList &args)
{
    // Reads the value after a flag name. A missing flag, or a flag with nothing after it, gives
    // the default; a value that is not a number gives 0.
    const auto opcion = [&args](const char *nombre, int porDefecto) {
        const qsizetype i = args.indexOf(QLatin1String(nombre));
        return i >= 0 && i + 1 < args.size() ? args.at(i + 1).toInt() : porDefecto;
    };
    BaseLogin base;
    base.cuentas = opcion("--cuentas", 100000);
    base.movimientos = opcion("--movimientos", 2000000);
    base.pingueados = 0;
    const int dias = opcion("--dias", 25);
    const int reposo = opcion("--reposo", 5);

    // The folder outlives the run so that the slow database fill can be reused.
    const QString carpeta = qEnvironmentVariableIsSet("MV_BENCH_INFORMES_BD_DIR")
                                ? qEnvironmentVariable("MV_BENCH_INFORMES_BD_DIR")
                                : QStringLiteral(MV_PROGRAM_DIR "/../bench-informes-bd");
    for (const char *sub : {"database", "reports", "language"})
        QDir().mkpath(carpeta + QLatin1Char('/') + QLatin1String(sub));
    // Reports and language files are copied fresh each run, replacing earlier copies.
    for (const char *sub : {"reports", "language"}) {
        const QDir fuente(QStringLiteral(MV_RESOURCES_DIR "/") + QLatin1String(sub));
        for (const QString &f : fuente.entryList(QDir::Files)) {
            const QString destino = carpeta + QLatin1Char('/') + QLatin1String(sub) + QLatin1Char('/') + f;
            QFile::remove(destino);
            QFile::copy(fuente.filePath(f), destino);
        }
    }
    qputenv("MENHIRVISTA_DIR", QFile::encodeName(carpeta));
    std::printf("load average at the start: %s\n", cargaMaquina().constData());

    const QString orvel = Paths::databaseFolder() + QStringLiteral("/Orvel.mdb");
    // The marker's name carries both counts, e.g. .laid-100000-2000000, so other counts lay the
    // database again. It is written only after a successful fill, so a failed fill is retried next
    // run.
    const QString marca = Paths::databaseFolder() + QStringLiteral("/.laid-%1-%2").arg(base.cuentas).arg(base.movimientos);
    if (!QFile::exists(marca)) {
        QElapsedTimer t;
        t.start();
        QFile::remove(orvel);
        QString error;
        if (!Schema::createDatabase(orvel, kClave, QStringLiteral("admin"), &error, 1000)
            || !base.llenar(orvel, kClave, &error))
            return fallo(error);
        QFile(marca).open(QIODevice::WriteOnly);
        std::printf("database: laid %d accounts and %d journal rows in %.1f s\n", base.cuentas, base.movimientos,
                    t.elapsed() / 1000.0);
    } else {
        std::printf("database: reused in %s\n", qPrintable(Paths::databaseFolder()));
    }
    const QString vieja = Paths::databaseFolder() + QStringLiteral("/Vieja.mdb");
    {
        QString error;
        // Vieja.mdb is remade from Orvel.mdb every run. Config.ini is then written to name it
        // under [Empresa] ID.
        if (!dejarVieja(orvel, vieja, &error))
            return fallo(error);
        QFile config(Paths::databaseFolder() + QStringLiteral("/Config.ini"));
        if (!config.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return fallo(config.errorString());
        config.write("[Empresa]\nID=Vieja.mdb\n");
    }
    std::printf("file: %.0f MB, keyed; the copy of the previous version: text indexes of the earlier order, "
                "no day index of the journal\n",
                QFileInfo(orvel).size() / 1e6);

    TDatos datos;
    if (datos.conectar(QStringLiteral("Orvel.mdb"), kClave) != Database::OpenResult::Ok)
        return fallo(datos.ultimoError());
    // The report's period covers dias days up to the last journal day, inclusive: with ultimoDia
    // 45000 and dias 25, primerDia is 44976.
    const int ultimoDia = datos.db().scalar(QStringLiteral("SELECT max(FECHA) FROM movcuentas")).toInt();
    const int primerDia = ultimoDia - dias + 1;
    // Rows of the period other than TIPOMOV 1. The count is printed beside the report's row count
    // for comparison.
    const qint64 filasPeriodo =
        datos.db()
            .scalar(QStringLiteral("SELECT count(*) FROM movcuentas WHERE FECHA >= ? AND TIPOMOV <> 1"), {primerDia})
            .toLongLong();

    TConsolaSala consola(datos);
    QObject::connect(&consola, &TConsolaSala::error, [](const QString &e) {
        std::fprintf(stderr, "console: %s\n", qPrintable(e));
    });
    TConsolaSala::Arranque arranque = TConsolaSala::Arranque::local(1000);
    arranque.temporizadores = true;
    arranque.operador = QStringLiteral("ADMIN");
    QString error;
    if (!consola.arrancar(arranque, &error))
        return fallo(error);
    TSala &sala = consola.sala();
    TServidorPuestos &servidor = consola.servidor();
    {
        // The login station is paused under the station list's lock. Its messages are answered by
        // the mensajeLeido handler below instead.
        auto bloqueo = sala.lista_puestos.bloquear();
        for (TTareaCliente *p : bloqueo.puestos())
            if (p->num_puesto == kPuestoLogin)
                TSala::pausar(*p);
    }
    QObject::connect(&servidor, &TServidorPuestos::mensajeLeido, [&](TTareaCliente *p) {
        if (p && p->num_puesto == kPuestoLogin)
            responderYLiberar(servidor, sala, *p);
    });
    const int socketLogin = conectarPuesto(kPuestoLogin, servidor.puerto());
    if (socketLogin < 0)
        return fallo(QStringLiteral("the login station cannot connect"));
    // Every message box is answered Ok, so no modal dialog stops a phase.
    MessageBox::setAnswerer([](const MessageBox::Shown &) { return QMessageBox::Ok; });

    Impresora impresora;
    CupsPrivado cups;
    const QString sinCups = CupsPrivado::no_disponible();
    // The queue exists only when the private CUPS server is available and starts.
    // cupsSetServer(nullptr) sends the CUPS library back to its default server before the queue is
    // made, and the queue points at the loopback printer's port.
    bool hayCola = sinCups.isEmpty() && cups.arrancar(&error);
    cupsSetServer(nullptr);
    hayCola = hayCola && cups.crear_cola(QStringLiteral("PDF"), impresora.puerto(), &error);
    if (!hayCola)
        std::printf("no print queue (%s): the print is left out\n", qPrintable(sinCups.isEmpty() ? error : sinCups));

    // The room's own writes on the window thread, timed: 50 stations count a use, so that every
    // one-second tick writes, and the save of every station's row runs every 5 s instead of every
    // minute, so that each phase meets it.
    {
        // Stations 2 to 51, 50 in all, are marked occupied, so that every tick has uses to write.
        auto bloqueo = sala.lista_puestos.bloquear();
        for (TTareaCliente *p : bloqueo.puestos())
            if (p->num_puesto > kPuestoLogin && p->num_puesto <= kPuestoLogin + 50)
                p->estado_puesto = OCUPADO;
    }
    consola.TimerAutoGuardar().setInterval(5000);
    struct Escritura {
        qint64 desdeUs;
        qint64 us;
    };
    std::vector<Escritura> escrituras;
    // From the timer's event to the end of its handler.
    struct Cronometro : QObject {
        // Both timers share this vector, so ticks and saves are reported together per phase.
        std::vector<Escritura> *escrituras;
        qint64 desde = -1;
        explicit Cronometro(std::vector<Escritura> *e) : escrituras(e) {}
        bool eventFilter(QObject *, QEvent *e) override
        {
            // The filter returns false, so the timer event still reaches the timer after its start
            // has been noted.
            if (e->type() == QEvent::Timer)
                desde = ahoraUs();
            return false;
        }
        void fin()
        {
            if (desde >= 0)
                escrituras->push_back({desde, ahoraUs() - desde});
            // Reset so that a fin with no new Timer event in between records nothing.
            desde = -1;
        }
    } tick(&escrituras), guardado(&escrituras);
    consola.TimerPuestos().installEventFilter(&tick);
    consola.TimerAutoGuardar().installEventFilter(&guardado);
    // A tick's end is the supervision's ciclo_terminado signal.
    QObject::connect(&consola.supervision(), &TSupervision::ciclo_terminado, [&tick] { tick.fin(); });
    // Connected after the console's own connections, so by Qt's connection order this runs after
    // the save handler.
    QObject::connect(&consola.TimerAutoGuardar(), &QTimer::timeout, [&guardado] { guardado.fin(); });

    SondaVentana sonda;
    SondaLogin logins(socketLogin, kPuestoLogin, BaseLogin::login(1).toUtf8(), BaseLogin::pass(1).toUtf8());
    logins.arrancar();
    // Spins the event loop in turns of at most 10 ms until ms have passed. Timers, the probe and
    // login answers keep running while it waits.
    const auto esperar = [](int ms) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    };
    // One second of settling before the first phase.
    esperar(1000);

    std::vector<Fase> fases;
    // Each phase starts after 300 ms of waiting that is not counted, and it ends when its action
    // returns.
    const auto medir = [&](const QString &nombre, const std::function<QString()> &accion) {
        esperar(300);
        Fase f{nombre, ahoraUs(), 0, {}};
        f.detalle = accion();
        f.hastaUs = ahoraUs();
        fases.push_back(f);
        std::printf("  ... %s: %.2f s\n", qPrintable(nombre), double(f.hastaUs - f.desdeUs) / 1e6);
        std::fflush(stdout);
    };

    // The baseline: reposo seconds, 5 by default, of the same room with nothing started.
    medir(QStringLiteral("idle (baseline)"), [&] {
        esperar(reposo * 1000);
        return QString();
    });

    // Held in a unique_ptr so that the closing phase can time the dialog's destruction.
    auto listadosVivo = std::make_unique<TFrmlistados>(datos);
    TFrmlistados &listados = *listadosVivo;
    listados.operador = QStringLiteral("ADMIN");
    listados.preparar({}, 2);
    listados.resize(1000, 800);
    listados.show();
    esperar(200);
    auto *preview = listados.findChild<QPushButton *>(QStringLiteral("BtnPreview"));
    auto *combo = listados.findChild<QComboBox *>(QStringLiteral("PTImageCombo"));
    // The current report's rows and pages, or "no report" when there is none.
    const auto informe = [&listados] {
        const Report *r = listados.informe();
        if (!r)
            return QStringLiteral("no report");
        return QStringLiteral("%1 rows, %2 pages")
            .arg(r->pipeline() ? r->pipeline()->recordCount() : 0)
            .arg(r->pageCount());
    };
    const auto movimientos = [&]() -> QString {
        // Index 2 of the combo box with the two dates spanning primerDia to ultimoDia, then the
        // preview.
        combo->setCurrentIndex(2);
        listados.findChild<QDateEdit *>(QStringLiteral("Tab5DateTime1"))->setDate(DayNumber::toDate(primerDia));
        listados.findChild<QDateEdit *>(QStringLiteral("Tab5DateTime2"))->setDate(DayNumber::toDate(ultimoDia));
        preview->click();
        return informe() + QStringLiteral(" (%1 rows in the days)").arg(filasPeriodo);
    };
    medir(QStringLiteral("preview: time credit movements, all accounts, the last %1 days").arg(dias), movimientos);
    medir(QStringLiteral("preview: accounts listing"), [&] {
        combo->setCurrentIndex(1);
        preview->click();
        return informe();
    });
    if (hayCola) {
        // The print dialog is answered with the PDF queue. It is cleared after this phase.
        ReportPrint::setDialogAnswer([](QPrinter &printer) {
            printer.setPrinterName(QStringLiteral("PDF"));
            return true;
        });
        medir(QStringLiteral("print: accounts listing to a PDF queue"), [&] {
            listados.findChild<QPushButton *>(QStringLiteral("BtnPrint"))->click();
            return informe();
        });
        ReportPrint::setDialogAnswer({});
        QElapsedTimer t;
        t.start();
        // Jobs reach the printer after the click returns, so this waits up to 120 s for the first
        // one.
        while (impresora.trabajos() == 0 && t.elapsed() < 120000)
            esperar(100);
        std::printf("  the printer got %d job(s), %.1f MB\n", impresora.trabajos(), impresora.bytes() / 1e6);
    }
    // The dialog closed over the largest report, as its Exit button closes it, and freed as
    // its caller frees it.
    std::printf("  (the movements preview again, for the closing: %s)\n", qPrintable(movimientos()));
    // The Exit click and the freeing both fall inside this phase.
    medir(QStringLiteral("closing the reports dialog over the movements preview"), [&] {
        listados.findChild<QPushButton *>(QStringLiteral("BtnSalir"))->click();
        listadosVivo.reset();
        return QString();
    });

    TDatos datosAcceso;
    QString pass = kClave;
    // The access window gets a TDatos of its own and a copy of the key.
    TFrmAcceso acceso(datosAcceso, &pass);
    acceso.modo_cambio_operador = true;
    acceso.show();
    acceso.modo_cambio_operador = false;
    esperar(200);
    medir(QStringLiteral("first opening after the update (login window)"), [&] {
        acceso.iniciar();
        return acceso.panelVisible() == acceso.Panel2 ? QStringLiteral("opened, the login panel shows")
                                                      : QStringLiteral("NOT opened");
    });
    // Whatever the room put off is written by now: the last counted moment is the last tick's.
    esperar(1500);
    // Milliseconds between now and the vivo_hasta written on supervision row 1.
    const qint64 atraso = QDateTime::currentMSecsSinceEpoch()
        - datos.db().scalar(QStringLiteral("SELECT vivo_hasta FROM supervision WHERE ID = 1")).toLongLong();
    std::printf("  the room's last counted moment written %.1f s ago\n", double(atraso) / 1000);
    // The probes stop here, so no samples come in after the last phase.
    logins.parar();
    sonda.parar();
    consola.TimerPuestos().removeEventFilter(&tick);
    consola.TimerAutoGuardar().removeEventFilter(&guardado);

    // The answers are copied once and then shared out to phases by the time they were sent.
    const std::vector<SondaLogin::Respuesta> respuestas = logins.respuestas();
    const auto loginsEn = [&respuestas](const Fase &f) {
        std::vector<qint64> us;
        for (const SondaLogin::Respuesta &r : respuestas)
            if (r.enviadoUs >= f.desdeUs && r.enviadoUs <= f.hastaUs)
                us.push_back(r.us);
        return us;
    };
    const auto ms = [](qint64 us) { return double(us) / 1000; };
    std::printf("\n%-62s %8s %10s %24s %16s\n", "", "seconds", "stall max", "login answer ms", "room's saves");
    std::printf("%-62s %8s %10s %8s %7s %7s %8s %7s\n", "", "", "ms", "count", "p50", "max", "count", "max ms");
    const Fase &reposoF = fases.front();
    const std::vector<qint64> enReposo = loginsEn(reposoF);
    bool metas = true;
    for (const Fase &f : fases) {
        const std::vector<qint64> l = loginsEn(f);
        qint64 peorEscritura = 0;
        int nEscrituras = 0;
        for (const Escritura &e : escrituras)
            if (e.desdeUs >= f.desdeUs && e.desdeUs <= f.hastaUs) {
                peorEscritura = std::max(peorEscritura, e.us);
                ++nEscrituras;
            }
        const qint64 peor = sonda.peorUs(f.desdeUs, f.hastaUs);
        std::printf("%-62s %8.2f %10.1f %8zu %7.1f %7.1f %8d %7.1f\n", qPrintable(f.nombre),
                    double(f.hastaUs - f.desdeUs) / 1e6, ms(peor), l.size(), ms(Medidas::percentil(l, 50)),
                    ms(Medidas::percentil(l, 100)), nEscrituras, ms(peorEscritura));
        if (!f.detalle.isEmpty())
            std::printf("    %s\n", qPrintable(f.detalle));
        if (&f != &reposoF) {
            // No stall over 100,000 µs during the phase.
            const bool parada = peor <= 100000;
            // The ceiling is the larger of 100 ms and twice the idle maximum. An idle maximum of
            // 30 ms gives 100 ms; one of 70 ms gives 140 ms.
            const qint64 tope = std::max<qint64>(100000, 2 * Medidas::percentil(enReposo, 100));
            // A phase with no login answered fails this goal.
            const bool login = !l.empty() && Medidas::percentil(l, 100) <= tope;
            metas = metas && parada && login;
            std::printf("    goal: no stall over 100 ms %s; the logins answered as when idle (max within twice the idle "
                        "max or 100 ms) %s\n",
                        parada ? "met" : "NOT MET", login ? "met" : "NOT MET");
        }
    }
    const std::vector<SondaLogin::Respuesta> sin = logins.sinRespuesta();
    std::printf("logins without an answer when the run ended: %zu\n", sin.size());
    std::printf("load average at the end: %s\n", cargaMaquina().constData());
    MessageBox::setAnswerer({});
    close(socketLogin);
    // 0 when every phase met both goals, 2 when any missed, and 1 from fallo on a setup failure.
    return metas ? 0 : 2;
}
