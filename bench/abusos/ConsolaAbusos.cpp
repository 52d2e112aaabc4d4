/*
 * Fills a fresh database with stations and accounts, brings the console up with its timers,
 * supervision model and conversation queue, then reports on standard output until its input
 * closes. The window thread's events are timed through the app.entregado hook, which keeps the
 * longest of the current second and prints each stall. A precise one-second timer prints a SEG
 * sample from the deltas since its last tick and resets that longest event. After the event loop
 * returns, the day log's lines are counted by code, then the network thread's wake-ups are
 * printed.
 */
#include "ConsolaAbusos.h"

#include "Despertares.h"
#include "EnlaceOpciones.h"
#include "EntornoConsola.h"
#include "Medidas.h"
#include "OpcionesAbusos.h"

#include "ConsolaSala.h"
#include "DayNumber.h"
#include "LoginPuesto.h"
#include "ModeloPuestos.h"
#include "Sala.h"
#include "ServidorPuestos.h"
#include "Supervision.h"
#include "UColaMensajes.h"
#include "URegistroActividad.h"
#include "Uclient.h"
#include "Umdatos.h"

#include "Clock.h"

#include <QDate>
#include <QFileInfo>
#include <QTimer>

#include <cstdio>
#include <map>

namespace {

// Events longer than this, in microseconds, get a PARADA line.
constexpr qint64 kParadaUs = 5000;

// One account with no time bonus, whose two date columns both take today's day number; returns
// whatever exec returns.
bool cuenta(Database &db, const QString &login, const QString &pass, int hoy)
{
    return db.exec(QStringLiteral("INSERT INTO cuentas (Login, Pass, Tipo, BonoTiempo, Alta, Ultima) "
                                  "VALUES (?, ?, '0', 0, ?, ?)"),
                   {login, pass, hoy, hoy});
}

// All inserts share one transaction: the first failing step skips every later one and the commit,
// and the error text comes from db.lastError().
bool llenar(Database &db, const OpcionesAbusos &o, QString *error)
{
    Transaction transaccion(db);
    const int hoy = DayNumber::fromDate(QDate::currentDate());
    bool ok = db.exec(QStringLiteral("UPDATE opciones SET cad_cue = 0"));
    for (int i = 0; ok && i < o.total(); ++i) {
        // Station numbers are 1-based (i + 1) while direccionPuesto takes the 0-based index, so
        // station 1 gets direccionPuesto(0).
        ok = db.exec(QStringLiteral("INSERT INTO puestos (npuesto, ip, estado, sinconex) VALUES (?, ?, 11, '0')"),
                     {i + 1, direccionPuesto(i).toString()});
    }
    // Every probe account shares the same password.
    for (int k = 1; ok && k <= OpcionesAbusos::kSondas; ++k)
        ok = cuenta(db, QStringLiteral("sonda%1").arg(k), QStringLiteral("clave"), hoy);
    ok = ok && cuenta(db, QStringLiteral("u001"), QStringLiteral("p001"), hoy) &&
         cuenta(db, QStringLiteral("c001"), QStringLiteral("c001"), hoy) &&
         cuenta(db, QStringLiteral("gpropia"), QStringLiteral("gpropia"), hoy) &&
         cuenta(db, QStringLiteral("p01"), QStringLiteral("bienp01"), hoy);
    // Logins are zero-padded to two digits but passwords are not: k = 3 gives g03 with bien3.
    for (int k = 1; ok && k <= 16; ++k)
        ok = cuenta(db, QStringLiteral("g%1").arg(k, 2, 10, QLatin1Char('0')), QStringLiteral("bien%1").arg(k), hoy);
    if (!ok || !transaccion.commit()) {
        *error = db.lastError();
        return false;
    }
    return true;
}

// Returns the table's row count, or -1 when the query yields no row.
qint64 filas(Database &db, const QString &tabla)
{
    Statement s = db.query(QStringLiteral("SELECT count(*) FROM ") + tabla);
    return s.next() ? s.intValue(0) : -1;
}

} // namespace

// Returns 1 if the environment fails to open, falloConsola's result if filling or startup fails,
// otherwise the event loop's exit code.
int ejecutarConsolaAbusos(AplicacionVentanas &app, const OpcionesAbusos &o)
{
    EntornoConsola entorno;
    if (!entorno.abrir())
        return 1;
    TDatos &datos = entorno.datos();
    QString error;
    if (!llenar(datos.db(), o, &error))
        return falloConsola(error);

    TConsolaSala consola(datos);
    QObject::connect(&consola, &TConsolaSala::error, [](const QString &e) { falloConsola(e); });
    TConsolaSala::Arranque arranque = TConsolaSala::Arranque::local(o.periodoMs);
    arranque.operador = QStringLiteral("ADMIN");
    arranque.temporizadores = true;
    if (!consola.arrancar(arranque, &error))
        return falloConsola(error);
    TSala &sala = consola.sala();
    TServidorPuestos &servidor = consola.servidor();

    // The supervision grid's model and the conversation queue, as the main window has them.
    QList<qint32> mapa;
    // Identity map: grid cell i shows station index i.
    for (qint32 i = 0; i < o.total(); ++i)
        mapa.append(i);
    TModeloPuestos modelo(sala.lista_puestos, mapa);
    QObject::connect(&sala, &TSala::puesto_cambiado, &modelo, &TModeloPuestos::puesto_cambiado);
    TFrmColaMensajes cola;
    QObject::connect(&consola.supervision(), &TSupervision::mensajes_descartados, &cola,
                     [&cola](int n, qint64 cuantos) { cola.MensajesDescartados(n, cuantos); });
    QObject::connect(&consola.supervision(), &TSupervision::mensaje_recibido, &cola,
                     [&cola](int n, const QString &texto) { cola.MensajeRecibido(n, texto); });
    cola.show();

    // When the window thread applies a probe's login.
    const qint32 primeraSonda = o.sonda(0) + 1;
    const qint32 ultimaSonda = o.sonda(OpcionesAbusos::kSondas - 1) + 1;
    QObject::connect(&servidor, &TServidorPuestos::mensajeLeido, [&](TTareaCliente *p) {
        if (p && p->num_puesto >= primeraSonda && p->num_puesto <= ultimaSonda &&
            p->carga_recibida.startsWith(QLatin1String("CLI\t"))) {
            std::printf("SONDA %lld %d\n", static_cast<long long>(Medidas::relojUs(CLOCK_MONOTONIC)), p->num_puesto);
            std::fflush(stdout);
        }
    });
    // Cumulative over the run, never reset, so the parent must take differences between samples.
    qint64 frenados = 0;
    QObject::connect(&consola.login(), &TLoginPuesto::login_frenado, [&frenados] { ++frenados; });

    // Every event of the window thread: the longest of each second, and each one over 5 ms.
    qint64 maxEventoUs = 0;
    QString maxQue;
    // Runs for each event the window thread delivers, with its duration in microseconds.
    app.entregado = [&](qint64 duracion, const QObject *receptor, const QEvent *evento) {
        if (duracion > maxEventoUs) {
            maxEventoUs = duracion;
            maxQue = queEvento(receptor, evento);
        }
        if (duracion > kParadaUs) {
            std::printf("PARADA %lld %lld %s\n", static_cast<long long>(Medidas::relojUs(CLOCK_MONOTONIC)),
                        static_cast<long long>(duracion), qPrintable(queEvento(receptor, evento)));
        }
    };

    TEnlacePuestos &enlace = servidor.enlace();
    enlace.registrar_despertares();
    qint64 paredAnterior = Medidas::relojUs(CLOCK_MONOTONIC);
    qint64 hiloAnterior = Medidas::relojUs(CLOCK_THREAD_CPUTIME_ID);
    qint64 procesoAnterior = Medidas::relojUs(CLOCK_PROCESS_CPUTIME_ID);
    QTimer muestreo;
    muestreo.setTimerType(Qt::PreciseTimer);
    // The timer fires on the window thread, so the thread CPU figure is that thread's. The
    // count(*) query below also runs there and is part of what is measured.
    QObject::connect(&muestreo, &QTimer::timeout, [&] {
        const qint64 ahora = Medidas::relojUs(CLOCK_MONOTONIC);
        const qint64 hilo = Medidas::relojUs(CLOCK_THREAD_CPUTIME_ID);
        const qint64 proceso = Medidas::relojUs(CLOCK_PROCESS_CPUTIME_ID);
        // The log is looked up by Clock's today on each tick. Its size prints as 0 until the file
        // exists.
        const QFileInfo registro(RegistroActividad::fichero_del_dia(Clock::current().today()));
        std::printf("SEG %lld %lld %lld %lld %lld %lld %s %lld %lld %llu %d %d %llu %lld\n",
                    static_cast<long long>(ahora), static_cast<long long>(ahora - paredAnterior),
                    static_cast<long long>(hilo - hiloAnterior), static_cast<long long>(proceso - procesoAnterior),
                    static_cast<long long>(Medidas::rssKiB()), static_cast<long long>(maxEventoUs),
                    maxQue.isEmpty() ? "-" : qPrintable(maxQue), static_cast<long long>(registro.exists() ? registro.size() : 0),
                    static_cast<long long>(filas(datos.db(), QStringLiteral("movcuentas"))),
                    static_cast<unsigned long long>(enlace.excedidas()), enlace.detenidas(), enlace.pendientes(),
                    static_cast<unsigned long long>(enlace.descartados()), static_cast<long long>(frenados));
        std::fflush(stdout);
        // Reset only after printing, so each SEG line carries the longest event since the previous
        // tick.
        maxEventoUs = 0;
        maxQue.clear();
        paredAnterior = ahora;
        hiloAnterior = hilo;
        procesoAnterior = proceso;
    });
    muestreo.start(1000);

    // The parent starts its agents only after reading this line, so it must follow all the setup
    // above.
    std::printf("PORT %u\n", unsigned(servidor.puerto()));
    std::fflush(stdout);

    // Closing standard input is what ends QApplication::exec below.
    entorno.terminarAlCerrarEntrada();
    const int resultado = QApplication::exec();
    // Cleared before the locals captured by reference go away, so no later event calls into them.
    app.entregado = nullptr;
    QStringList lineas;
    std::map<QString, int> porCodigo;
    if (RegistroActividad::leer_registro(RegistroActividad::fichero_del_dia(Clock::current().today()), &lineas)) {
        for (const QString &l : std::as_const(lineas))
            ++porCodigo[RegistroActividad::campos(l).value(2)];
    }
    for (const auto &[codigo, n] : porCodigo)
        std::printf("REGISTRO %s %d\n", qPrintable(codigo), n);
    // Comes after every REGISTRO line, just before the child returns.
    Despertares::imprimir(enlace.despertares(), enlace.envios_registrados());
    std::fflush(stdout);
    return resultado;
}
