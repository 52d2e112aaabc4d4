/*
 * Runs the console against fake agents bound to loopback addresses and checks the station link end
 * to end. A station comes online with its first message, then receives periodic PING texts and
 * commands, and goes offline when its connection drops. init makes a program folder and a database
 * with stations 3, 5 and 6, then starts the console; tests reach records through puesto and open
 * connections through agente. Cases cover reconnection, messages that name another station, idle
 * and flooding connections, pauses, and records the editor rebuilds.
 */
#include "FakeAgent.h"
#include "ProgramFolderFixture.h"

#include "ConsolaSala.h"
#include "Sala.h"
#include "ServidorPuestos.h"
#include "Uclient.h"
#include "Umdatos.h"
#include "URegistroActividad.h"

#include "Clock.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

#include <QScopeGuard>

#include <atomic>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

// Stations over real TCP on loopback: fake agents on 127.0.0.N talk to the console's server.
class TestEnlace : public QObject
{
    Q_OBJECT

    std::unique_ptr<ProgramFolderFixture> folder;
    // The console uses datos, which uses the folder's database; cleanup resets them in the reverse
    // of their creation order.
    std::unique_ptr<TDatos> datos;
    std::unique_ptr<TConsolaSala> consola;
    TSala *sala = nullptr;
    TServidorPuestos *servidor = nullptr;

    // The pointer is the record current at lookup time; a rebuilt station gets a new record, so
    // tests look it up again.
    TTareaCliente *puesto(int n) { return sala->lista_puestos.buscar(n); }

    // Returns null when the connection to the console's port fails, so every test checks the
    // pointer before use.
    std::unique_ptr<FakeAgent> agente(int n)
    {
        auto a = std::make_unique<FakeAgent>(FakeAgent::address(n));
        if (!a->connectTo(servidor->puerto()))
            return nullptr;
        return a;
    }

private slots:
    // Lets QSignalSpy store the TTareaCliente pointer carried by mensajeLeido.
    void initTestCase() { qRegisterMetaType<TTareaCliente *>(); }

    void init()
    {
        folder = std::make_unique<ProgramFolderFixture>();
        folder->makeDatabase();
        datos = std::make_unique<TDatos>();
        QCOMPARE(datos->conectar(QStringLiteral("Orvel.mdb"), QString()), Database::OpenResult::Ok);
        // Station 3 is stored deactivated, 5 and 6 free, 5 offline.
        QVERIFY(datos->db().exec(QStringLiteral(
            "INSERT INTO puestos (npuesto, ip, estado, sinconex) VALUES "
            "(3, '127.0.0.3', 14, '0'), (5, '127.0.0.5', 11, '1'), (6, '127.0.0.6', 11, '0')")));
        consola = std::make_unique<TConsolaSala>(*datos);
        TConsolaSala::Arranque arranque = TConsolaSala::Arranque::local(50);
        QString error;
        QVERIFY2(consola->arrancar(arranque, &error), qPrintable(error));
        sala = &consola->sala();
        servidor = &consola->servidor();
    }

    void cleanup()
    {
        consola.reset();
        datos.reset();
        folder.reset();
    }

    void freeStationGetsItsPingEveryPeriodAndGoesOfflineWhenItLeaves()
    {
        auto a5 = agente(5);
        QVERIFY(a5);
        // The connection alone leaves station 5 offline; its first message brings it online.
        QVERIFY(puesto(5)->desconectado);
        QVERIFY(a5->sendPayload("MSG\thola"));
        QTRY_VERIFY(!puesto(5)->desconectado);
        QCOMPARE(puesto(5)->chat_entrante, QStringList{QStringLiteral("hola")});
        // Three texts, each the free PING, show the periodic send.
        QVERIFY(a5->waitForTexts(3));
        for (const QByteArray &text : a5->texts())
            QCOMPARE(text, QByteArray("PING\tLIBRE\t"));

        // The spy starts after the sends, so the one repaint it counts is the one from going
        // offline.
        QSignalSpy repintado(sala, &TSala::puesto_cambiado);
        a5->disconnectFromConsole();
        QTRY_VERIFY(puesto(5)->desconectado);
        QCOMPARE(repintado.count(), 1);
    }

    // A station's connection drops and a new one names it at once; the link fails a send
    // before the window thread has handed the new connection over. That failure is about the
    // old connection: the station stays online on the new one.
    void aSendThatFailedBeforeTheNewConnectionWasHandedOverLeavesTheStationOnline()
    {
        // Sends only when the test asks for one.
        consola.reset();
        // The console is restarted with Arranque::local() and no argument, so sends happen only
        // through enviar_ahora.
        consola = std::make_unique<TConsolaSala>(*datos);
        QString error;
        QVERIFY2(consola->arrancar(TConsolaSala::Arranque::local(), &error), qPrintable(error));
        sala = &consola->sala();
        servidor = &consola->servidor();
        TEnlacePuestos &enlace = servidor->enlace();

        auto a = agente(5);
        QVERIFY(a && a->sendPayload("MSG\t"));
        QTRY_VERIFY(!puesto(5)->desconectado);
        a->disconnectFromConsole();
        // A connection value of 0 means the record holds no connection.
        QTRY_COMPARE(puesto(5)->conexion, quint64(0));

        // The window thread's loop does not run until the failed send is queued behind the
        // new connection's message.
        auto b = agente(5);
        QVERIFY(b && b->sendPayload("MSG\t"));
        QElapsedTimer limite;
        limite.start();
        // Spins until the new connection's message is queued for the window thread, which is then
        // the one pending item.
        while (enlace.pendientes() == 0 && limite.elapsed() < 5000)
            std::this_thread::yield();
        QCOMPARE(enlace.pendientes(), 1);
        // This send is made while the record still has no connection; its failure is queued as the
        // second item, behind the new connection's message.
        enlace.enviar_ahora(5);
        enlace.sincronizar();
        QCOMPARE(enlace.pendientes(), 2);

        // Once both items are handled and posted events are delivered, the station must still be
        // online, and a later send reaches b.
        QTRY_COMPARE(enlace.pendientes(), 0);
        QCoreApplication::sendPostedEvents();
        QVERIFY(!puesto(5)->desconectado);
        enlace.enviar_ahora(5);
        QVERIFY(b->waitForTexts(1));
        QVERIFY(!puesto(5)->desconectado);
    }

    void deactivatedStationReceivesNothing()
    {
        auto a3 = agente(3);
        auto a6 = agente(6);
        QVERIFY(a3 && a6);
        QVERIFY(a3->sendPayload("MSG\tx"));
        QVERIFY(a6->sendPayload("MSG\tx"));
        // Four texts to a6 leave time in which a3 would have received anything; station 3, stored
        // in state 14, receives nothing and is not running.
        QVERIFY(a6->waitForTexts(4));
        QVERIFY(a3->texts().isEmpty());
        QVERIFY(!puesto(3)->en_marcha());
    }

    void onlyTheLaterOfTwoCommandsIsSent()
    {
        auto a6 = agente(6);
        QVERIFY(a6 && a6->sendPayload("MSG\t"));
        QVERIFY(a6->waitForTexts(1));
        TTareaCliente *p = puesto(6);
        p->volumen_audio = 1234;
        // Two commands are set before a send: only the later, OFF with argument 2, goes out, then
        // the periodic PING returns.
        p->poner_orden(ORDEN_VOL);
        p->argumento = 2;
        p->poner_orden(ORDEN_OFF);
        QVERIFY(a6->waitForTexts(3));
        QCOMPARE(a6->texts().at(1), QByteArray("OFF\t2"));
        QCOMPARE(a6->texts().at(2), QByteArray("PING\tLIBRE\t"));
    }

    void cardUseStationGetsItsLastTextAgainCommandIncluded()
    {
        auto a6 = agente(6);
        QVERIFY(a6 && a6->sendPayload("MSG\t"));
        QVERIFY(a6->waitForTexts(1));
        // PINGTAR puts station 6 in card use.
        QVERIFY(a6->sendPayload("PINGTAR\t60000\t1"));
        QTRY_COMPARE(puesto(6)->estado_puesto, quint8(TARJETA));
        TTareaCliente *p = puesto(6);
        p->argumento = 2;
        p->poner_orden(ORDEN_OFF);
        QTRY_VERIFY(a6->texts().contains(QByteArray("OFF\t2")));
        const int i = int(a6->texts().indexOf(QByteArray("OFF\t2")));
        QVERIFY(a6->waitForTexts(i + 3));
        for (int k = 0; k < i; ++k)
            QCOMPARE(a6->texts().at(k), QByteArray("PING\tLIBRE\t"));
        // The first OFF is at i and the next two texts repeat it: in card use the last text goes
        // out again, command included, and the pending order falls back to ORDEN_PING.
        QCOMPARE(a6->texts().at(i + 1), QByteArray("OFF\t2"));
        QCOMPARE(a6->texts().at(i + 2), QByteArray("OFF\t2"));
        QCOMPARE(p->orden_pendiente(), quint8(ORDEN_PING));
    }

    void aStationRebuiltByTheEditorKeepsItsSendsWhenTheOldRecordGoes()
    {
        TTareaCliente *viejo = puesto(6);
        QString error;
        // The new record is created before the old one is removed; afterwards lookup finds the new
        // one, and it takes the station's messages and sends.
        TTareaCliente *nuevo = consola->crear_puesto(6, &error);
        QVERIFY2(nuevo, qPrintable(error));
        sala->lista_puestos.eliminar(viejo);
        QCOMPARE(puesto(6), nuevo);
        auto a6 = agente(6);
        QVERIFY(a6 && a6->sendPayload("MSG\thola"));
        QTRY_COMPARE(nuevo->chat_entrante, QStringList{QStringLiteral("hola")});
        QVERIFY(a6->waitForTexts(2));
        QVERIFY(!nuevo->desconectado);
    }

    void useFieldsOnTheWire()
    {
        auto a6 = agente(6);
        QVERIFY(a6 && a6->sendPayload("MSG\t"));
        TTareaCliente *p = puesto(6);
        p->estado_puesto = OCUPADO;
        // 3909000 ms is 3909 s, shown as 1:05:09; the account goes out in Latin-1, with ñ as the
        // byte 0xF1.
        p->tiempo_ms = 3909000;
        p->cuenta_sesion = QStringLiteral("Muñoz");
        p->avisar(TTareaCliente::Cambio::Estado);
        QVERIFY(a6->waitForTexts(2));
        QCOMPARE(a6->lastText(), QByteArray("PING\tOCUPADO\t0\t1:05:09\t0\tMu\xf1oz\t\t0\t0123456789\t0"));
    }

    void messageNamingAnotherStationChangesNothing()
    {
        TTareaCliente *p = puesto(5);
        // Station 5 must keep this state and stay offline throughout.
        p->estado_puesto = PREPAGO;
        auto intruso = agente(6);
        QVERIFY(intruso);
        QSignalSpy leidos(servidor, &TServidorPuestos::mensajeLeido);
        // Dropped by the link: they name station 5 from another station's address.
        const quint64 descartados = servidor->enlace().descartados();
        QVERIFY(intruso->send("127.0.0.5\t127.0.0.5\tCLINO\t"));
        QTRY_COMPARE(servidor->enlace().descartados(), descartados + 1);
        QVERIFY(intruso->send("x\t127.0.0.5\tADM"));
        QTRY_COMPARE(servidor->enlace().descartados(), descartados + 2);
        // A proper message from 6 is read once and credited to station 6.
        QVERIFY(intruso->sendPayload("MSG\tyo"));
        QTRY_COMPARE(leidos.count(), 1);
        QCOMPARE(leidos.at(0).at(0).value<TTareaCliente *>(), puesto(6));
        QCOMPARE(p->estado_puesto, quint8(PREPAGO));
        QVERIFY(p->desconectado);
        QCOMPARE(p->conexion, quint64(0));
        QCOMPARE(puesto(6)->chat_entrante, QStringList{QStringLiteral("yo")});
    }

    // A closed connection is forgotten by the records that took its messages, and by no
    // other: a station that named itself on a newer connection keeps that one.
    void aClosedConnectionIsForgottenOnlyByItsRecords()
    {
        auto a5 = agente(5);
        auto a6 = agente(6);
        QVERIFY(a5 && a6);
        QVERIFY(a5->sendPayload("MSG\t") && a6->sendPayload("MSG\t"));
        QTRY_VERIFY(puesto(5)->conexion != 0 && puesto(6)->conexion != 0);
        const quint64 primera5 = puesto(5)->conexion;
        const quint64 conexion6 = puesto(6)->conexion;

        // The station comes back on a new connection; the link closes the older one.
        QSignalSpy cerradas(&servidor->enlace(), &TEnlacePuestos::conexionCerrada);
        auto b5 = agente(5);
        QVERIFY(b5 && b5->sendPayload("MSG\t"));
        QTRY_VERIFY(puesto(5)->conexion != primera5);
        const quint64 segunda5 = puesto(5)->conexion;
        QTRY_COMPARE(cerradas.count(), 1);
        // The connection reported closed is the first one, not the newer one.
        QCOMPARE(cerradas.first().first().toULongLong(), primera5);
        QCOMPARE(puesto(5)->conexion, segunda5);
        QCOMPARE(puesto(6)->conexion, conexion6);

        // Closing station 6's connection clears only 6; closing b5 then clears 5.
        a6->disconnectFromConsole();
        QTRY_COMPARE(puesto(6)->conexion, quint64(0));
        QCOMPARE(puesto(5)->conexion, segunda5);
        b5->disconnectFromConsole();
        QTRY_COMPARE(puesto(5)->conexion, quint64(0));
        QTRY_VERIFY(puesto(5)->desconectado && puesto(6)->desconectado);
    }

    void idleConnectionsThatNameNoStationAreClosed()
    {
        // With a 100 ms idle limit, a connection whose text names no station is closed, while
        // station 6, receiving its texts, stays connected.
        servidor->setLimiteInactividad(100);
        auto extrano = agente(9);
        QVERIFY(extrano);
        QVERIFY(extrano->send("hola\tque\ttal"));
        QTRY_VERIFY(!extrano->isConnected());
        auto a6 = agente(6);
        QVERIFY(a6 && a6->sendPayload("MSG\t"));
        QVERIFY(a6->waitForTexts(3));
        QVERIFY(a6->isConnected());
    }

    // A station that floods its connection is cut, and the day log says so once, with the
    // station and the bound; back within the minute and flooding again it is cut again without
    // a second line, and after the minute with one.
    void aStationThatFloodsIsCutAndLoggedOnceAMinute()
    {
        ManualClock reloj;
        // A manual clock lets the one-minute log interval pass through advance; the guard puts
        // back the real clock even when a check fails.
        Clock::set(&reloj);
        const auto restaurar = qScopeGuard([] { Clock::set(nullptr); });
        const quint16 puerto = servidor->puerto();
        // Floods from a raw socket bound to station 6's address until the link's count of cut
        // connections reaches cortes, then stops the thread; returns whether the cut came within
        // 20 s.
        const auto inundar = [&](quint64 cortes) {
            std::atomic<bool> basta{false};
            std::thread inundador([&] {
                const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
                sockaddr_in local{};
                local.sin_family = AF_INET;
                local.sin_addr.s_addr = htonl(FakeAgent::address(6).toIPv4Address());
                sockaddr_in consola{};
                consola.sin_family = AF_INET;
                consola.sin_port = htons(puerto);
                consola.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
                // A 200 ms send timeout keeps a blocked send from hanging the thread; EAGAIN only
                // retries until basta is set.
                const timeval limite{0, 200 * 1000};
                ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limite, sizeof limite);
                if (::bind(fd, reinterpret_cast<sockaddr *>(&local), sizeof local) == 0 &&
                    ::connect(fd, reinterpret_cast<sockaddr *>(&consola), sizeof consola) == 0) {
                    // The first message names station 6, so the cut is logged against it.
                    const QByteArray nombre("127.0.0.6\t127.0.0.6\tMSG\t");
                    ::send(fd, nombre.constData(), size_t(nombre.size()), MSG_NOSIGNAL);
                    // 1 MiB blocks sent back to back exceed the per-second bound.
                    const QByteArray bloque(1024 * 1024, 'x');
                    while (!basta) {
                        if (::send(fd, bloque.constData(), size_t(bloque.size()), MSG_NOSIGNAL) < 0 &&
                            errno != EAGAIN && errno != EWOULDBLOCK)
                            break;
                    }
                }
                ::close(fd);
            });
            const bool cortada = QTest::qWaitFor([&] { return servidor->enlace().excedidas() == cortes; }, 20000);
            basta = true;
            inundador.join();
            return cortada;
        };
        QVERIFY(inundar(1));
        // The second cut falls within the same minute and adds no log line; advancing the clock by
        // kRegistroCorteMs lets the third one write, so the log holds two lines.
        QVERIFY(inundar(2));
        reloj.advance(TServidorPuestos::kRegistroCorteMs);
        QVERIFY(inundar(3));
        // The log lines are written when the cut reaches the window thread.
        QTRY_COMPARE(consola->errores_en_espera(), 0);
        QStringList lineas;
        QString error;
        QVERIFY2(RegistroActividad::leer_registro(RegistroActividad::fichero_del_dia(reloj.today()), &lineas, &error),
                 qPrintable(error));
        QCOMPARE(lineas.size(), 2);
        for (const QString &linea : std::as_const(lineas)) {
            const QStringList campos = RegistroActividad::campos(linea);
            // Each line holds station 6 in field 1, the ConexionCortada kind in field 2 and the
            // bound kMaxPorSegundo in field 5.
            QCOMPARE(campos.value(1), QStringLiteral("6"));
            QCOMPARE(campos.value(2), QString::number(RegistroActividad::ConexionCortada));
            QCOMPARE(campos.value(5), QString::number(TMotorEnlace::kMaxPorSegundo));
        }
        // The other stations keep their link.
        auto a5 = agente(5);
        QVERIFY(a5 && a5->sendPayload("MSG\t"));
        QVERIFY(a5->waitForTexts(2));
    }

    void pausedWorkerSendsNothingAndResumes()
    {
        auto a6 = agente(6);
        QVERIFY(a6 && a6->sendPayload("MSG\t"));
        QVERIFY(a6->waitForTexts(1));
        TSala::pausar(*puesto(6));
        // The pause has reached the network thread; a text sent before it arrives.
        servidor->enlace().sincronizar();
        // A text may already be on its way when the pause takes effect; a short wait takes it in
        // before counting.
        a6->waitForTexts(int(a6->texts().size()) + 1, 20);
        const int antes = int(a6->texts().size());
        // No text may arrive within 300 ms while paused; resuming brings the next one.
        QVERIFY(!a6->waitForTexts(antes + 1, 300));
        TSala::reanudar(*puesto(6));
        QVERIFY(a6->waitForTexts(antes + 1));
    }
};

QTEST_GUILESS_MAIN(TestEnlace)
#include "test_enlace.moc"
