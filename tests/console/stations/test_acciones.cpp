/*
 * Runs a full console on a newly made database with two groups of two stations and one prepaid
 * account. Each operator action of TAccionesPuesto is checked by its effect on the station
 * records, on the texts that FakeAgent connections receive, on the account movements and on the
 * day's activity log. Time comes from a manual clock: segundos() advances it and runs one
 * supervision tick, so every charge and count below follows from the seconds passed there. Actions
 * on chosen stations are preceded by elegir(), which fills acciones->puestos_accion and sets the
 * seconds the action applies.
 */
#include "FakeAgent.h"
#include "ProgramFolderFixture.h"

#include "AccionesPuesto.h"
#include "Clock.h"
#include "ConsolaSala.h"
#include "Sala.h"
#include "ServidorPuestos.h"
#include "Supervision.h"
#include "URegistroActividad.h"
#include "Uclient.h"
#include "Umdatos.h"

#include <QTest>

// The operator's station actions, seen on the wire by fake agents, in the journal and the log.
class TestAcciones : public QObject
{
    Q_OBJECT

    std::unique_ptr<ProgramFolderFixture> folder;
    std::unique_ptr<TDatos> datos;
    std::unique_ptr<TConsolaSala> consola;
    // These point into consola and are valid only while it lives; cleanup() destroys it first.
    TSala *sala = nullptr;
    TServidorPuestos *servidor = nullptr;
    TSupervision *supervision = nullptr;
    TAccionesPuesto *acciones = nullptr;
    // Installed in init(), it moves only when segundos() advances it.
    ManualClock clock{QDateTime(QDate(2026, 12, 12), QTime(9, 0))};

    TTareaCliente *puesto(int n) { return sala->lista_puestos.buscar(n); }

    // Connects to the station server from FakeAgent::address(n). Returns null when the connection
    // or the first send fails, which callers check before waiting for texts.
    std::unique_ptr<FakeAgent> agente(int n)
    {
        auto a = std::make_unique<FakeAgent>(FakeAgent::address(n));
        if (!a->connectTo(servidor->puerto()) || !a->sendPayload("MSG\t"))
            return nullptr;
        return a;
    }

    void segundos(double s)
    {
        // Fractional seconds become whole milliseconds: segundos(1.5) moves the clock 1500 ms
        // before the tick.
        clock.advance(qint64(s * 1000));
        supervision->TimerPuestosTimer();
    }

    // The operator picks these stations for an action; the wizard gives each the seconds.
    int elegir(TAccionesPuesto::Accion accion, QList<int> numeros, qint32 segundos = 0)
    {
        QList<int> indices;
        // Station numbers become positions in the locked list, and a number with no station gives
        // -1. The lock lasts until return, so it also covers recoger().
        auto bloqueo = sala->lista_puestos.bloquear();
        for (int n : numeros)
            indices << int(bloqueo.puestos().indexOf(puesto(n)));
        // recoger() returns how many chosen stations the action accepts (0 when none qualify);
        // each accepted entry then gets the same seconds.
        const int cuantos = acciones->recoger(accion, indices);
        for (TPuestoAccion &e : acciones->puestos_accion)
            e.segundos = segundos;
        return cuantos;
    }

    QStringList eventos()
    {
        QStringList lineas;
        // Reads the log of the manual clock's day and keeps fields 2 and 4 of each line as
        // "f2/f4"; a missing field reads as empty through value().
        RegistroActividad::leer_registro(RegistroActividad::fichero_del_dia(clock.today()), &lineas);
        QStringList codigos;
        for (const QString &l : lineas) {
            const QStringList f = RegistroActividad::campos(l);
            codigos << f.value(2) + QLatin1Char('/') + f.value(4);
        }
        return codigos;
    }

    int movimientos(const char *login)
    {
        return datos->db().scalar(QStringLiteral("SELECT count(*) FROM movcuentas WHERE CUENTA = ?"),
                                  {QLatin1String(login)}).toInt();
    }

private slots:
    void initTestCase() { qRegisterMetaType<TTareaCliente *>(); }

    void init()
    {
        // Installed first and removed last in cleanup(), so the manual clock spans the console's
        // whole life.
        Clock::set(&clock);
        folder = std::make_unique<ProgramFolderFixture>();
        folder->makeDatabase();
        datos = std::make_unique<TDatos>();
        QCOMPARE(datos->conectar(QStringLiteral("Orvel.mdb"), QString()), Database::OpenResult::Ok);
        // Stations 3 and 4 are in group 1, "Sala A", and 5 and 6 in group 2, "Sala B". Account ana
        // has type '2' and a BonoTiempo of 3600 that the charging tests read back.
        QVERIFY(datos->db().execScript(QStringLiteral(
            "INSERT INTO Grupos (ID, Nombre) VALUES (1, 'Sala A'), (2, 'Sala B');"
            "INSERT INTO puestos (npuesto, ip, grupo) VALUES (3, '127.0.0.3', 1), (4, '127.0.0.4', 1), "
            "(5, '127.0.0.5', 2), (6, '127.0.0.6', 2);"
            "INSERT INTO cuentas (Login, Tipo, BonoTiempo) VALUES ('ana', '2', 3600)")));
        consola = std::make_unique<TConsolaSala>(*datos);
        TConsolaSala::Arranque arranque = TConsolaSala::Arranque::local(40);
        arranque.operador = QStringLiteral("ADMIN");
        QString error;
        QVERIFY2(consola->arrancar(arranque, &error), qPrintable(error));
        sala = &consola->sala();
        servidor = &consola->servidor();
        supervision = &consola->supervision();
        acciones = &consola->acciones();
    }

    void cleanup()
    {
        // The console goes before the TDatos it was built on, and the folder goes last.
        consola.reset();
        datos.reset();
        folder.reset();
        Clock::set(nullptr);
    }

    void openPrepaidThenAddTime()
    {
        auto a3 = agente(3);
        QVERIFY(a3 && a3->waitForTexts(1));
        QCOMPARE(elegir(TAccionesPuesto::Accion::Abrir, {3, 4}, 1800), 2);
        acciones->abrir_puestos(1);
        QCOMPARE(puesto(3)->segundos_concedidos, 1800);
        // The 1800 s granted are held as 1800000 ms of remaining time, and the agent's text shows
        // them as 0:30:00.
        QCOMPARE(puesto(3)->tiempo_ms, 1800000);
        // A text sent before the action may still be on its way: wait for the one it brings.
        a3->clearTexts();
        QTRY_VERIFY(a3->texts().contains(QByteArray("PING\tPREPAGO\t0\t0:30:00\t0\t\t\t0\t0123456789\t0")));
        segundos(1);

        QCOMPARE(elegir(TAccionesPuesto::Accion::IncrementarTiempo, {3}, 600), 1);
        acciones->incrementar_tiempo();
        // The entry's seconds become the new total: 1800 + 600 = 2400.
        QCOMPARE(acciones->puestos_accion.first().segundos, 2400);
        QCOMPARE(puesto(3)->segundos_concedidos, 2400);
        QCOMPARE(puesto(3)->tiempo_ms, 1800000 + 600000);   // the first tick only started the use
        a3->clearTexts();
        QTRY_VERIFY(a3->texts().contains(QByteArray("_OFFGNIP\t")));

        // Not for a prepaid use with an account, nor for one in use otherwise.
        puesto(4)->cuenta_sesion = QStringLiteral("ana");
        QCOMPARE(elegir(TAccionesPuesto::Accion::IncrementarTiempo, {4}, 600), 0);
        // Station 3 is already in use, so it cannot be opened.
        QCOMPARE(elegir(TAccionesPuesto::Accion::Abrir, {3}, 600), 0);
    }

    void timesAreBounded()
    {
        // INT32_MAX is cut to kMaxSegundos, and the remaining time to kMaxSegundos × 1000 ms.
        QCOMPARE(elegir(TAccionesPuesto::Accion::Abrir, {5}, INT32_MAX), 1);
        acciones->abrir_puestos(1);
        QCOMPARE(puesto(5)->segundos_concedidos, TAccionesPuesto::kMaxSegundos);
        QCOMPARE(puesto(5)->tiempo_ms, TAccionesPuesto::kMaxSegundos * 1000);
        segundos(1);
        // Adding INT32_MAX on top of the cap keeps the grant at the cap and the remaining time
        // above zero.
        elegir(TAccionesPuesto::Accion::IncrementarTiempo, {5}, INT32_MAX);
        acciones->incrementar_tiempo();
        QCOMPARE(puesto(5)->segundos_concedidos, TAccionesPuesto::kMaxSegundos);
        QVERIFY(puesto(5)->tiempo_ms > 0);
    }

    void stopWithAutomaticResumeAndResume()
    {
        elegir(TAccionesPuesto::Accion::Abrir, {3});
        // Opened with no seconds, the time counts up: the first tick starts it, and 60 s later it
        // reads 60000 ms.
        acciones->abrir_puestos(0);
        segundos(1);
        segundos(60);
        elegir(TAccionesPuesto::Accion::Detener, {3}, 300);
        // Stopping with 300 s sets an automatic resume 300 × 1000 ms ahead. The 100 s that follow
        // leave the stopped count at 60000.
        acciones->detener_contador(1);
        QCOMPARE(puesto(3)->reanudar_en_ms, 300000);
        QCOMPARE(puesto(3)->estado_puesto, quint8(DETENIDO));
        segundos(100);
        QCOMPARE(puesto(3)->tiempo_ms, 60000);
        elegir(TAccionesPuesto::Accion::Reanudar, {3});
        // A manual resume before the 300 s run out; 10 s more bring the count to 70000.
        acciones->reanudar_contador();
        QCOMPARE(puesto(3)->estado_puesto, quint8(OCUPADO));
        segundos(10);
        QCOMPARE(puesto(3)->tiempo_ms, 70000);
        QCOMPARE(eventos(), (QStringList{QStringLiteral("2/CONTADOR"), QStringLiteral("3/CONTADOR")}));
        elegir(TAccionesPuesto::Accion::Detener, {3});
        // Stopping with 0 seconds sets no automatic resume, which reads as -1.
        acciones->detener_contador(0);
        QCOMPARE(puesto(3)->reanudar_en_ms, -1);
    }

    void switchingOffTheRoomReachesOnlyTheGroupsFreeStations()
    {
        auto a3 = agente(3), a4 = agente(4), a5 = agente(5);
        QVERIFY(a3 && a4 && a5);
        QVERIFY(a3->waitForTexts(1) && a4->waitForTexts(1) && a5->waitForTexts(1));
        // Station 4 is in Sala A but busy, and station 5 is free but in Sala B, so only station 3
        // qualifies.
        puesto(4)->estado_puesto = OCUPADO;
        acciones->apagar_sala(QStringLiteral("Sala A"));
        for (auto *a : {a3.get(), a4.get(), a5.get()})
            a->clearTexts();
        QVERIFY(a3->waitForTexts(2) && a4->waitForTexts(2) && a5->waitForTexts(2));
        QVERIFY(a3->texts().contains("OFF\t1"));
        QVERIFY(!a4->texts().contains("OFF\t1"));
        QVERIFY(!a5->texts().contains("OFF\t1"));
    }

    void swapMovesTheUseButNotAQueuedCommand()
    {
        puesto(3)->cuenta_sesion = QStringLiteral("ana");
        puesto(3)->tipo_cuenta = QStringLiteral("2");
        puesto(3)->credito_segundos = 3600;
        // A prepaid account use with 600 s granted. The first tick starts it, and 100 s later 500
        // s remain, the 500000 ms later seen on station 6.
        puesto(3)->segundos_concedidos = 600;
        puesto(3)->estado_puesto = PREPAGO;
        sala->agregar_cuenta_activa(QStringLiteral("ana"));
        segundos(1);
        segundos(100);
        puesto(3)->volumen_audio = 10;
        puesto(3)->poner_orden(ORDEN_VOL);
        // All three other stations are free, so each is a valid target.
        QCOMPARE(acciones->destinos_intercambio(3), (QList<qint32>{4, 5, 6}));
        QVERIFY(acciones->intercambiar_puestos(3, 6));
        QCOMPARE(puesto(6)->cuenta_sesion, QStringLiteral("ana"));
        QCOMPARE(puesto(6)->tiempo_ms, 500000);
        QCOMPARE(puesto(6)->estado_puesto, quint8(PREPAGO));
        QCOMPARE(puesto(3)->estado_puesto, quint8(LIBRE));
        QVERIFY(puesto(3)->cuenta_sesion.isEmpty());
        // The volume order queued before the swap stays with station 3, and the target gets
        // ORDEN_PING instead.
        QCOMPARE(puesto(3)->orden_pendiente(), quint8(ORDEN_VOL));
        QCOMPARE(puesto(6)->orden_pendiente(), quint8(ORDEN_PING));
        QVERIFY(sala->cuenta_activa(QStringLiteral("ana")));
        segundos(50);
        // The use keeps counting down on its new station: 500000 − 50000.
        QCOMPARE(puesto(6)->tiempo_ms, 450000);
    }

    void deactivationChargesOnceAndSendsNothing()
    {
        auto a3 = agente(3);
        QVERIFY(a3 && a3->waitForTexts(1));
        TTareaCliente *p = puesto(3);
        p->cuenta_sesion = QStringLiteral("ana");
        p->tipo_cuenta = QStringLiteral("2");
        p->credito_segundos = 3600;
        p->segundos_concedidos = 600;
        p->estado_puesto = PREPAGO;
        sala->agregar_cuenta_activa(QStringLiteral("ana"));
        segundos(1);
        segundos(100);
        elegir(TAccionesPuesto::Accion::Desactivar, {3});
        acciones->desactivar_puestos();
        // Deactivation charges the 100 s used so far in a single movement: 3600 − 100 = 3500. The
        // account stays active.
        QCOMPARE(movimientos("ana"), 1);
        QCOMPARE(datos->db().scalar(QStringLiteral("SELECT BonoTiempo FROM cuentas")).toInt(), 3500);
        QVERIFY(sala->cuenta_activa(QStringLiteral("ana")));
        // A send the link made before it learnt of the pause may still be on its way.
        servidor->enlace().sincronizar();
        // Keeps waiting 50 ms for one more text until none comes; then 300 ms of silence are
        // required.
        while (a3->waitForTexts(int(a3->texts().size()) + 1, 50)) {
        }
        a3->clearTexts();
        QVERIFY(!a3->waitForTexts(1, 300));
        segundos(3600);   // deactivated time does not count
        elegir(TAccionesPuesto::Accion::Activar, {3});
        acciones->activar_puestos();
        QCOMPARE(p->estado_puesto, quint8(PREPAGO));
        QVERIFY(a3->waitForTexts(1));
        segundos(50);
        p->estado_puesto = LIBRE;
        segundos(1);
        QCOMPARE(movimientos("ana"), 2);
        // Ending the use charges only the 50 s since activation, as a second movement: 3500 − 50 =
        // 3450.
        QCOMPARE(datos->db().scalar(QStringLiteral("SELECT BonoTiempo FROM cuentas")).toInt(), 3450);
        QCOMPARE(datos->db().scalar(QStringLiteral(
                     "SELECT SALDOTI_MOV_BONO FROM movcuentas ORDER BY ID DESC LIMIT 1")).toInt(), 50);
        QVERIFY(!sala->cuenta_activa(QStringLiteral("ana")));
    }

    // A use opened by a login has no time until its first tick: deactivating it then charges
    // nothing, and the use is charged once, for what it used, at its end.
    void deactivationBeforeTheFirstTickChargesNothing()
    {
        TTareaCliente *p = puesto(3);
        p->cuenta_sesion = QStringLiteral("ana");
        p->tipo_cuenta = QStringLiteral("2");
        p->credito_segundos = 3600;
        p->segundos_concedidos = 3600;
        p->tiempo_ms = 0;
        QVERIFY(p->abrir_uso(PREPAGO));
        sala->agregar_cuenta_activa(QStringLiteral("ana"));
        elegir(TAccionesPuesto::Accion::Desactivar, {3});
        acciones->desactivar_puestos();
        // With tiempo_ms at 0 the use has consumed nothing, so the balance stays at 3600.
        QCOMPARE(datos->db().scalar(QStringLiteral("SELECT BonoTiempo FROM cuentas")).toInt(), 3600);
        segundos(1);
        elegir(TAccionesPuesto::Accion::Activar, {3});
        acciones->activar_puestos();
        segundos(1);
        segundos(100);
        QVERIFY(p->terminar_uso());
        segundos(1);
        QCOMPARE(datos->db().scalar(QStringLiteral("SELECT BonoTiempo FROM cuentas")).toInt(), 3500);
        // group_concat lists every nonzero movement of ana, so the single value "3600>3500" shows
        // one charge of 100 s.
        QCOMPARE(datos->db().scalar(QStringLiteral(
                     "SELECT group_concat(SALDOTI_ANT_BONO || '>' || SALDOTI_FIN_BONO) FROM movcuentas "
                     "WHERE CUENTA = 'ana' AND SALDOTI_MOV_BONO <> 0")).toString(), QStringLiteral("3600>3500"));
    }

    void stoppedUseComesBackFromAdministratorModeAndDeactivation()
    {
        TTareaCliente *p = puesto(3);
        p->cuenta_sesion = QStringLiteral("ana");
        // An ordinary use on an account of type '0', stopped after 30 s.
        p->tipo_cuenta = QStringLiteral("0");
        p->estado_puesto = OCUPADO;
        segundos(1);
        segundos(30);
        elegir(TAccionesPuesto::Accion::Detener, {3});
        acciones->detener_contador(0);
        elegir(TAccionesPuesto::Accion::AbrirAdministrador, {3});
        acciones->abrir_administrador();
        // In administrator mode the saved state is the stopped use, which does not count as free.
        QVERIFY(!acciones->puesto_libre_guardado(3));
        elegir(TAccionesPuesto::Accion::CerrarAdministrador, {3});
        acciones->cerrar_administrador();
        // Closing administrator mode, and then a deactivate and activate pair, each bring back the
        // stopped state with OCUPADO saved beneath it.
        QCOMPARE(p->estado_puesto, quint8(DETENIDO));
        QCOMPARE(p->estado_guardado, quint8(OCUPADO));
        elegir(TAccionesPuesto::Accion::Desactivar, {3});
        acciones->desactivar_puestos();
        elegir(TAccionesPuesto::Accion::Activar, {3});
        acciones->activar_puestos();
        QCOMPARE(p->estado_puesto, quint8(DETENIDO));
        QCOMPARE(p->estado_guardado, quint8(OCUPADO));
        elegir(TAccionesPuesto::Accion::Reanudar, {3});
        acciones->reanudar_contador();
        segundos(10);
        p->estado_puesto = LIBRE;
        segundos(1);
        // 30 s were charged at the deactivation, the 10 s after the resume at the end.
        QCOMPARE(movimientos("ana"), 2);
        QCOMPARE(datos->db().scalar(QStringLiteral(
                     "SELECT sum(SALDOTI_MOV_BONO) FROM movcuentas")).toInt(), 40);
    }

    void freeStationQueries()
    {
        const struct {
            quint8 estado, guardado;
            bool libre, libreGuardado;
        } cases[] = {
            {LIBRE, LIBRE, true, true},     {OCUPADO, LIBRE, false, true},
            {TARJETA, LIBRE, false, true},  {DETENIDO, OCUPADO, false, false},
            {ADM, DETENIDO, true, false},   {ADM, PREPAGO, true, false},
            {DESACTIVADO, LIBRE, true, true}, {USOLIBRE, USOLIBRE, true, true},
        };
        // Each pair of current and saved state is set on station 4, and both queries are checked
        // against the table.
        for (const auto &c : cases) {
            puesto(4)->estado_puesto = c.estado;
            puesto(4)->estado_guardado = c.guardado;
            QCOMPARE(acciones->puesto_libre(4), c.libre);
            QCOMPARE(acciones->puesto_libre_guardado(4), c.libreGuardado);
        }
        // Station 99 has no record and is reported free.
        QVERIFY(acciones->puesto_libre(99));
    }

    void chatVolumeAndViewer()
    {
        auto a5 = agente(5);
        QVERIFY(a5 && a5->waitForTexts(1));
        QVERIFY(acciones->enviar_mensaje(5, QStringLiteral("hola")));
        // 99 is no station, so nothing is sent.
        QVERIFY(!acciones->enviar_mensaje(99, QStringLiteral("x")));
        a5->clearTexts();
        // The counts 1, 2 and 3 are totals since this clear, so each action below adds one text.
        QVERIFY(a5->waitForTexts(1));
        QCOMPARE(a5->lastText(), QByteArray("MSG\thola"));
        acciones->visor(5, 1);
        QCOMPARE(puesto(5)->estado_visor, 1);
        QVERIFY(a5->waitForTexts(2));
        QCOMPARE(a5->lastText(), QByteArray("OCULARO\t1"));
        acciones->cambiar_volumen(5, 70000);
        QVERIFY(a5->waitForTexts(3));
        // A volume of 70000 goes out as 65000.
        QCOMPARE(a5->lastText(), QByteArray("VOL\t65000"));
        acciones->visor(5, 3);
        // visor(5, 3) stores 2, not the 3 it was given.
        QCOMPARE(puesto(5)->estado_visor, 2);
    }
};

// Runs the slots under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestAcciones)
#include "test_acciones.moc"
