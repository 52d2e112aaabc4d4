/*
 * Runs in the child: opens a throw-away console environment, fills its database with the stations,
 * the mass accounts and the probe accounts, brings up TConsolaSala with its timers and the grid
 * model, and reports to the parent on standard output. Probe stations are paused and answered on
 * each message read. The app's event hook feeds PARADA lines and the per-second maximum, a
 * one-second precise timer prints SEG lines with wall, thread and process CPU deltas and RSS, and
 * a 10 ms poll prints EN_USO on each change. After the event loop ends, it prints the wake-ups and
 * the journal row count.
 */
#include "ConsolaSalaBench.h"

#include "Despertares.h"
#include "EnlaceOpciones.h"
#include "EntornoConsola.h"
#include "Medidas.h"
#include "OpcionesSala.h"

#include "ConsolaSala.h"
#include "DayNumber.h"
#include "ModeloPuestos.h"
#include "Sala.h"
#include "ServidorPuestos.h"
#include "Uclient.h"
#include "Umdatos.h"

#include <QDate>
#include <QTimer>

#include <cstdio>

namespace {

constexpr qint64 kParadaUs = 5000;

bool llenar(Database &db, const OpcionesSala &o, QString *error)
{
    // All rows go in one transaction; the first failing statement stops the filling and
    // db.lastError becomes the error.
    Transaction transaccion(db);
    const int hoy = DayNumber::fromDate(QDate::currentDate());
    bool ok = db.exec(QStringLiteral("UPDATE opciones SET cad_cue = 0, alarmaprepago = 60"));
    for (int i = 0; ok && i < o.puestos + OpcionesSala::kSondas; ++i) {
        // Station index i gets station number i+1 and the address direccionPuesto(i).
        ok = db.exec(QStringLiteral("INSERT INTO puestos (npuesto, ip, estado, sinconex) VALUES (?, ?, 11, '0')"),
                     {i + 1, direccionPuesto(i).toString()});
    }
    // The accounts of the logins at once, charged in time credit; the probes' counted.
    for (int i = 1; ok && i <= o.logins; ++i) {
        // Names are "m" plus five digits from m00001, the same ones the parent's agents send.
        ok = db.exec(QStringLiteral("INSERT INTO cuentas (Login, Pass, Tipo, BonoTiempo, Alta, Ultima) "
                                    "VALUES (?, 'clave', '2', 36000, ?, ?)"),
                     {QStringLiteral("m%1").arg(i, 5, 10, QLatin1Char('0')), hoy, hoy});
    }
    for (int i = 1; ok && i <= OpcionesSala::kSondas; ++i) {
        ok = db.exec(QStringLiteral("INSERT INTO cuentas (Login, Pass, Tipo, BonoTiempo, Alta, Ultima) "
                                    "VALUES (?, 'clave', '0', 0, ?, ?)"),
                     {QStringLiteral("sonda%1").arg(i, 3, 10, QLatin1Char('0')), hoy, hoy});
    }
    if (!ok || !transaccion.commit()) {
        *error = db.lastError();
        return false;
    }
    return true;
}

} // namespace

int ejecutarConsolaSala(AplicacionCronometrada &app, const OpcionesSala &o)
{
    EntornoConsola entorno;
    if (!entorno.abrir())
        return 1;
    TDatos &datos = entorno.datos();
    QString error;
    if (!llenar(datos.db(), o, &error))
        return falloConsola(error);

    // The station side as the console runs it, with its timers.
    TConsolaSala consola(datos);
    QObject::connect(&consola, &TConsolaSala::error, [](const QString &e) { falloConsola(e); });
    TConsolaSala::Arranque arranque = TConsolaSala::Arranque::local(o.periodoMs);
    arranque.operador = QStringLiteral("ADMIN");
    arranque.temporizadores = true;
    if (!consola.arrancar(arranque, &error))
        return falloConsola(error);
    consola.TimerAutoGuardar().setInterval(o.guardarMs);
    TSala &sala = consola.sala();
    TServidorPuestos &servidor = consola.servidor();

    // The supervision grid's model over the room, as the main window has it.
    QList<qint32> mapa;
    for (qint32 i = 0; i < o.puestos + OpcionesSala::kSondas; ++i)
        mapa.append(i);
    TModeloPuestos modelo(sala.lista_puestos, mapa);
    QObject::connect(&sala, &TSala::puesto_cambiado, &modelo, &TModeloPuestos::puesto_cambiado);

    // The probes answer at once.
    const qint32 primeraSonda = o.puestos + 1;
    {
        auto bloqueo = sala.lista_puestos.bloquear();
        // The lock lives only in this block, so it is released before the server's signal is
        // connected.
        for (TTareaCliente *p : bloqueo.puestos()) {
            // Station numbers are 1-based, so primeraSonda = puestos+1 is the first probe station.
            if (p->num_puesto >= primeraSonda)
                TSala::pausar(*p);
        }
    }
    QObject::connect(&servidor, &TServidorPuestos::mensajeLeido, [&](TTareaCliente *p) {
        if (p && p->num_puesto >= primeraSonda)
            servidor.enviar_ahora(p);
    });
    servidor.enlace().registrar_despertares();

    // Every event of the window thread: the longest of each second, and each one over 5 ms.
    qint64 maxEventoUs = 0;
    QString maxQue;
    app.entregado = [&](qint64 duracion, const QObject *receptor, const QEvent *evento) {
        if (duracion > maxEventoUs) {
            maxEventoUs = duracion;
            maxQue = queEvento(receptor, evento);
        }
        if (duracion > kParadaUs) {
            // The stall is stamped at its end on CLOCK_MONOTONIC, the parent's clock, so the
            // parent can place it within its events.
            std::printf("PARADA %lld %lld %s\n", static_cast<long long>(Medidas::relojUs(CLOCK_MONOTONIC)),
                        static_cast<long long>(duracion), qPrintable(queEvento(receptor, evento)));
        }
    };

    // The previous readings are taken here, so the first SEG line covers the time from here to the
    // first tick.
    qint64 paredAnterior = Medidas::relojUs(CLOCK_MONOTONIC);
    qint64 hiloAnterior = Medidas::relojUs(CLOCK_THREAD_CPUTIME_ID);
    qint64 procesoAnterior = Medidas::relojUs(CLOCK_PROCESS_CPUTIME_ID);
    QTimer muestreo;
    muestreo.setTimerType(Qt::PreciseTimer);
    QObject::connect(&muestreo, &QTimer::timeout, [&] {
        const qint64 ahora = Medidas::relojUs(CLOCK_MONOTONIC);
        const qint64 hilo = Medidas::relojUs(CLOCK_THREAD_CPUTIME_ID);
        const qint64 proceso = Medidas::relojUs(CLOCK_PROCESS_CPUTIME_ID);
        std::printf("SEG %lld %lld %lld %lld %lld %lld %s\n", static_cast<long long>(ahora),
                    static_cast<long long>(ahora - paredAnterior), static_cast<long long>(hilo - hiloAnterior),
                    static_cast<long long>(proceso - procesoAnterior), static_cast<long long>(Medidas::rssKiB()),
                    static_cast<long long>(maxEventoUs), maxQue.isEmpty() ? "-" : qPrintable(maxQue));
        std::fflush(stdout);
        // The longest event is reset so that each SEG line reports only its own second.
        maxEventoUs = 0;
        maxQue.clear();
        paredAnterior = ahora;
        hiloAnterior = hilo;
        procesoAnterior = proceso;
    });
    muestreo.start(1000);

    // The logins of the mass in use: their count each time it changes.
    int enUso = -1;
    QTimer cuenta;
    QObject::connect(&cuenta, &QTimer::timeout, [&] {
        int n = 0;
        for (const QString &login : sala.cuentas_activas())
            n += login.startsWith(QLatin1Char('m')) ? 1 : 0;
        // enUso starts at -1, so the first tick always prints.
        if (n == enUso)
            return;
        enUso = n;
        std::printf("EN_USO %lld %d\n", static_cast<long long>(Medidas::relojUs(CLOCK_MONOTONIC)), n);
        std::fflush(stdout);
    });
    cuenta.start(10);

    // The port is printed last, once everything is set up, because the parent starts its agents
    // when it reads it.
    std::printf("PORT %u\n", unsigned(servidor.puerto()));
    std::fflush(stdout);

    entorno.terminarAlCerrarEntrada();
    const int resultado = QCoreApplication::exec();
    // The hook is cleared before the locals it captures by reference go out of scope.
    app.entregado = nullptr;
    Despertares::imprimir(servidor.enlace().despertares(), servidor.enlace().envios_registrados());
    Statement movs = datos.db().query(QStringLiteral("SELECT count(*) FROM movcuentas"));
    // Prints -1 if the query returns no row.
    std::printf("MOVS %lld\n", movs.next() ? static_cast<long long>(movs.intValue(0)) : -1LL);
    std::fflush(stdout);
    return resultado;
}
