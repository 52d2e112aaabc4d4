// The station side's owner: how it starts, how it saves at close, and how its errors come out
// (after the step that met them, each once until another comes or the work succeeds, never
// under the list lock).
#include "SalaEnRed.h"

#include "DatabaseWork.h"
#include "TextosConsola.h"
#include "URegistroActividad.h"

#include <QDir>
#include <QTcpServer>
#include <QTest>

class TestConsolaSala : public QObject
{
    Q_OBJECT

    std::unique_ptr<SalaEnRed> s;

    // The daily log cannot be written: its name is taken by a folder.
    void sin_registro()
    {
        QVERIFY(QDir().mkpath(RegistroActividad::fichero_del_dia(s->reloj.today())));
    }

private slots:
    void init()
    {
        s = std::make_unique<SalaEnRed>();
        QVERIFY(s->puesto_en_bd(1, QStringLiteral("127.0.0.1"), 22));
        QVERIFY(s->puesto_en_bd(2, QStringLiteral("127.0.0.2"), 14));
    }
    void cleanup() { s.reset(); }

    void startsTheStationsTimersAndServerAndSavesAtClose()
    {
        TConsolaSala::Arranque arranque = SalaEnRed::arranque_de_prueba();
        arranque.temporizadores = true;
        QVERIFY2(s->arrancar(arranque), qPrintable(s->errores.join(QLatin1Char('\n'))));
        QCOMPARE(s->sala->lista_puestos.contar(), 2);
        QCOMPARE(s->sala->operador, QStringLiteral("ADMIN"));
        QVERIFY(s->consola->arrancado());
        QVERIFY(s->servidor->activo());
        QVERIFY(s->consola->TimerPuestos().isActive() && s->consola->TimerAutoGuardar().isActive());
        QCOMPARE(s->consola->TimerPuestos().interval(), 1000);
        QCOMPARE(s->consola->TimerAutoGuardar().interval(), 60000);
        // The deactivated station's worker stays stopped.
        QVERIFY(s->puesto(1)->en_marcha());
        QVERIFY(!s->puesto(2)->en_marcha());

        s->puesto(1)->tiempo_ms = 42000;
        QString error;
        QVERIFY2(s->consola->guardar_al_cerrar(&error), qPrintable(error));
        QVERIFY(!s->consola->TimerPuestos().isActive() && !s->consola->TimerAutoGuardar().isActive());
        QCOMPARE(s->valor("SELECT tiempo FROM puestos WHERE npuesto = 1").toInt(), 42);
    }

    void aPortInUseIsReportedWithItsCause()
    {
        QTcpServer ocupado;
        QVERIFY(ocupado.listen(QHostAddress::LocalHost));
        TConsolaSala::Arranque arranque = SalaEnRed::arranque_de_prueba();
        arranque.puerto = ocupado.serverPort();
        QVERIFY(!s->arrancar(arranque));
        QCOMPARE(s->errores.size(), 1);
        QVERIFY(!s->consola->arrancado());
        QVERIFY(!s->servidor->activo());
        // The stations were loaded before.
        QCOMPARE(s->sala->lista_puestos.contar(), 2);
    }

    void errorsComeOutAfterTheStepEachOnceUntilAnotherComes()
    {
        QVERIFY(s->arrancar());
        sin_registro();
        FakeAgent *a = s->agente(1);
        QVERIFY(a);
        QSignalSpy errores(s->consola.get(), &TConsolaSala::error);
        // When the server is done with a message it still holds the list: nothing out yet.
        QList<int> alLeer;
        connect(s->servidor, &TServidorPuestos::mensajeLeido, this, [&] {
            QVERIFY(s->sala->lista_puestos.bloqueada());
            alLeer << int(errores.count());
        });
        // ADM writes event 4; the log refuses it.
        const QByteArray yo = "127.0.0.1\t127.0.0.1\t";
        QCOMPARE(s->enviar(*a, yo + "ADM"), s->puesto(1));
        QCOMPARE(alLeer, QList<int>{0});
        QTRY_COMPARE(errores.count(), 1);
        const QString delRegistro = errores.first().first().toString();
        QVERIFY2(delRegistro.startsWith(texto_principal("NoAbreRegistro").section(QLatin1Char('%'), 0, 0)), qPrintable(delRegistro));

        // The same error again: not shown again.
        QCOMPARE(s->enviar(*a, yo + "FINADM"), s->puesto(1));
        QTest::qWait(50);
        QCOMPARE(errores.count(), 1);

        // An error met while the list is locked waits, even when an event loop runs meanwhile.
        {
            auto bloqueo = s->sala->lista_puestos.bloquear();
            emit s->supervision->error(QStringLiteral("otro"));
            QTest::qWait(50);
            QCOMPARE(errores.count(), 1);
        }
        QTRY_COMPARE(errores.count(), 2);
        QCOMPARE(errores.at(1).first().toString(), QStringLiteral("otro"));

        // After another error, the first one comes out again.
        QCOMPARE(s->enviar(*a, yo + "ADM"), s->puesto(1));
        QTRY_COMPARE(errores.count(), 3);
        QCOMPARE(errores.at(2).first().toString(), delRegistro);
        QCOMPARE(s->consola->errores_en_espera(), 0);
        QDir(RegistroActividad::fichero_del_dia(s->reloj.today())).removeRecursively();
    }

    // Work that keeps failing reports its error once; once the work has succeeded, the same
    // error coming back is reported again: the 60-second save, and the rows the tick writes.
    void anErrorThatReturnsAfterASuccessIsShownAgain()
    {
        QVERIFY(s->arrancar());
        QSignalSpy errores(s->consola.get(), &TConsolaSala::error);
        const auto romper = [this](bool roto) {
            return roto ? s->sql("CREATE TRIGGER sin_guardar BEFORE UPDATE ON puestos "
                                 "BEGIN SELECT RAISE(ABORT, 'disco lleno'); END")
                        : s->sql("DROP TRIGGER sin_guardar");
        };
        const auto entregados = [&] {
            QCoreApplication::sendPostedEvents(s->consola.get(), QEvent::MetaCall);
            return int(errores.count());
        };

        QVERIFY(romper(true));
        for (int i = 0; i < 3; ++i)
            s->consola->TimerAutoGuardarTimer();
        QCOMPARE(entregados(), 1);
        const QString guardado = errores.at(0).first().toString();
        QVERIFY(!guardado.isEmpty());
        QVERIFY(romper(false));
        s->consola->TimerAutoGuardarTimer();
        QVERIFY(romper(true));
        s->consola->TimerAutoGuardarTimer();
        s->consola->TimerAutoGuardarTimer();
        QCOMPARE(entregados(), 2);
        QCOMPARE(errores.at(1).first().toString(), guardado);

        // The tick writes the row of a station that changed state, and tries again at every tick.
        FakeAgent *a = s->agente(1);
        QVERIFY(a);
        const QByteArray yo = "127.0.0.1\t127.0.0.1\t";
        QCOMPARE(s->enviar(*a, yo + "ADM"), s->puesto(1));
        s->segundos(1);
        s->segundos(1);
        QCOMPARE(entregados(), 3);
        const QString estados = errores.at(2).first().toString();
        QVERIFY2(estados.startsWith(texto_principal("NoGuardaEstados").section(QLatin1Char('%'), 0, 0)),
                 qPrintable(estados));
        QVERIFY(romper(false));
        s->segundos(1);
        QVERIFY(!s->puesto(1)->fila_pendiente);
        QVERIFY(romper(true));
        QCOMPARE(s->enviar(*a, yo + "FINADM"), s->puesto(1));
        s->segundos(1);
        s->segundos(1);
        QCOMPARE(entregados(), 4);
        QCOMPARE(errores.at(3).first().toString(), estados);
        QVERIFY(romper(false));
    }

    // A free-use station deactivated (over administrator mode too) and the console closed:
    // started again, the station is still deactivated and its agent is sent nothing until the
    // operator activates it; then it is told its state.
    void aDeactivatedFreeUseStationStaysSoAfterARestart_data()
    {
        QTest::addColumn<bool>("administrador");
        QTest::newRow("deactivated") << false;
        QTest::newRow("deactivated over administrator mode") << true;
    }
    void aDeactivatedFreeUseStationStaysSoAfterARestart()
    {
        QFETCH(bool, administrador);
        using A = TAccionesPuesto::Accion;
        const auto accion = [this](A a, void (TAccionesPuesto::*aplicar)()) {
            const int i = int(s->sala->lista_puestos.bloquear().puestos().indexOf(s->puesto(4)));
            QCOMPARE(s->acciones->recoger(a, {i}), 1);
            (s->acciones->*aplicar)();
        };
        const QByteArray yo = "127.0.0.4\t127.0.0.4\t";
        QVERIFY(s->sql("INSERT INTO puestos (npuesto, ip, libre, estado) VALUES (4, '127.0.0.4', '1', 11)"));
        QVERIFY(s->arrancar());
        FakeAgent *a = s->agente(4);
        QCOMPARE(s->enviar(*a, yo + "MSG\thola"), s->puesto(4));
        QCOMPARE(SalaEnRed::esperar(*a, "PING\t"), QByteArray("PING\tUSOLIBRE\t0"));
        s->segundos(1);
        if (administrador)
            accion(A::AbrirAdministrador, &TAccionesPuesto::abrir_administrador);
        accion(A::Desactivar, &TAccionesPuesto::desactivar_puestos);
        s->segundos(1);
        QString error;
        QVERIFY2(s->consola->guardar_al_cerrar(&error), qPrintable(error));

        s->agentes.clear();
        s->consola.reset();
        s->crear();
        QVERIFY(s->arrancar());
        QCOMPARE(s->puesto(4)->estado_puesto, quint8(DESACTIVADO));
        QVERIFY(!s->puesto(4)->en_marcha());
        a = s->agente(4);
        QCOMPARE(s->enviar(*a, yo + "MSG\thola"), s->puesto(4));
        // Fifteen periods of the station.
        QVERIFY(!a->waitForTexts(1, 300));
        accion(A::Activar, &TAccionesPuesto::activar_puestos);
        if (administrador) {
            QCOMPARE(SalaEnRed::esperar(*a, "PING\t"), QByteArray("PING\tADM\t"));
            accion(A::CerrarAdministrador, &TAccionesPuesto::cerrar_administrador);
        }
        QCOMPARE(SalaEnRed::esperar(*a, "PING\tUSOLIBRE"), QByteArray("PING\tUSOLIBRE\t0"));
    }

    // A station that flips administrator mode as fast as it can: a change is logged only when
    // the mode changes (a repeated ADM or a FINADM outside it writes nothing), and at most ten
    // a minute per station; the changes beyond are counted in one line, written at the first
    // tick after the station's minute has room again. Another station's changes are logged.
    void administratorModeFlipsAreLoggedBoundedPerStation()
    {
        QVERIFY(s->arrancar());
        FakeAgent *a = s->agente(1);
        QVERIFY(a);
        const QByteArray yo = "127.0.0.1\t127.0.0.1\t";
        const auto lineas = [this] {
            QStringList planas, l;
            RegistroActividad::leer_registro(RegistroActividad::fichero_del_dia(s->reloj.today()), &planas);
            for (const QString &p : std::as_const(planas)) {
                const QStringList c = RegistroActividad::campos(p);
                l << c.value(1) + QLatin1Char(' ') + c.value(2) + QLatin1Char(' ') + c.value(5);
            }
            return l;
        };
        QVERIFY(s->enviar(*a, yo + "FINADM"));
        const int cambios = 100;
        for (int i = 0; i < cambios; ++i) {
            QCOMPARE(s->enviar(*a, yo + (i % 2 ? "FINADM" : "ADM")), s->puesto(1));
            if (i % 2 == 0)
                QVERIFY(s->enviar(*a, yo + "ADM"));
        }
        QCOMPARE(s->puesto(1)->estado_puesto, quint8(OCUPADO));
        QStringList esperadas;
        for (int i = 0; i < TManejadorPuesto::kLineasAdmin; ++i)
            esperadas << (i % 2 ? QStringLiteral("1 5 0") : QStringLiteral("1 4 0"));
        QCOMPARE(lineas(), esperadas);
        s->reloj.advance(TManejadorPuesto::kVentanaAdminMs - 1);
        s->segundos(0);
        QCOMPARE(lineas(), esperadas);
        s->reloj.advance(1);
        s->segundos(0);
        s->segundos(1);
        esperadas << QStringLiteral("1 7 %1").arg(cambios - TManejadorPuesto::kLineasAdmin);
        QCOMPARE(lineas(), esperadas);
        QCOMPARE(s->enviar(*a, yo + "ADM"), s->puesto(1));
        esperadas << QStringLiteral("1 4 0");
        QCOMPARE(lineas(), esperadas);
        QVERIFY(s->errores.isEmpty());
    }

    // Another program holds the database's write lock while a use counts: the 60-second save
    // and the tick's writes neither wait for it nor are lost. Its error comes out once for all
    // of them; the save is tried again after each tick and is written, with the tick's rows,
    // at the first tick after the lock is gone.
    void anotherProgramsLockIsToldOnceAndNothingIsLost()
    {
        QVERIFY(s->arrancar());
        QSignalSpy errores(s->consola.get(), &TConsolaSala::error);
        const auto entregados = [&] {
            QCoreApplication::sendPostedEvents(s->consola.get(), QEvent::MetaCall);
            return int(errores.count());
        };
        FakeAgent *a = s->agente(1);
        QVERIFY(a);
        TDatos otro;
        QCOMPARE(otro.conectar(QStringLiteral("Orvel.mdb"), SalaEnRed::clave()), Database::OpenResult::Ok);
        QVERIFY(otro.db().exec(QStringLiteral("BEGIN IMMEDIATE")));
        const qint64 esperado = s->db().busyWaitedMs();

        s->puesto(2)->volumen_audio = 4321;
        s->consola->TimerAutoGuardarTimer();
        QCOMPARE(s->enviar(*a, "127.0.0.1\t127.0.0.1\tADM"), s->puesto(1));
        for (int i = 0; i < 3; ++i)
            s->segundos(1);
        QCOMPARE(entregados(), 1);
        QCOMPARE(errores.at(0).first().toString(), texto_principal("BDOcupada"));
        QCOMPARE(s->db().busyWaitedMs(), esperado);
        QCOMPARE(s->valor("SELECT volumen FROM puestos WHERE npuesto = 2").toInt(), 0);
        QVERIFY(s->puesto(1)->fila_pendiente);

        QVERIFY(otro.db().exec(QStringLiteral("ROLLBACK")));
        s->segundos(1);
        QCOMPARE(s->valor("SELECT volumen FROM puestos WHERE npuesto = 2").toInt(), 4321);
        QCOMPARE(s->valor("SELECT estado FROM puestos WHERE npuesto = 1").toInt(), 25);
        QVERIFY(!s->puesto(1)->fila_pendiente);
        QCOMPARE(entregados(), 1);
        QCOMPARE(s->db().busyWaitedMs(), esperado);
    }

    // A bulk write elsewhere in the console (a reindex on its worker): the 60-second save and the
    // tick's rows wait for it without a word, and the first tick after it writes them.
    void aBulkWriteElsewherePutsTheSaveOffSilently()
    {
        QVERIFY(s->arrancar());
        QSignalSpy errores(s->consola.get(), &TConsolaSala::error);
        FakeAgent *a = s->agente(1);
        QVERIFY(a);
        auto escritura = std::make_unique<BulkWrite>();
        s->puesto(2)->volumen_audio = 4321;
        s->consola->TimerAutoGuardarTimer();
        QCOMPARE(s->enviar(*a, "127.0.0.1\t127.0.0.1\tADM"), s->puesto(1));
        for (int i = 0; i < 3; ++i)
            s->segundos(1);
        QCoreApplication::sendPostedEvents(s->consola.get(), QEvent::MetaCall);
        QCOMPARE(errores.count(), 0);
        QCOMPARE(s->valor("SELECT volumen FROM puestos WHERE npuesto = 2").toInt(), 0);
        QVERIFY(s->puesto(1)->fila_pendiente);

        escritura.reset();
        s->segundos(1);
        QCOMPARE(s->valor("SELECT volumen FROM puestos WHERE npuesto = 2").toInt(), 4321);
        QCOMPARE(s->valor("SELECT estado FROM puestos WHERE npuesto = 1").toInt(), 25);
        QVERIFY(!s->puesto(1)->fila_pendiente);
        QCoreApplication::sendPostedEvents(s->consola.get(), QEvent::MetaCall);
        QCOMPARE(errores.count(), 0);
    }
};

QTEST_GUILESS_MAIN(TestConsolaSala)
#include "test_consola_sala.moc"
