// An error of the station side reaches the operator only once the step that met it has
// returned: no box opens inside the supervision tick, an action, a station message or a
// transaction. The whole console runs (program entry, login, loading); the daily log cannot be
// written; a station logs out and, while the error's box is up, enters administrator mode.
#include "BoxRecorder.h"
#include "FakeAgent.h"
#include "LoginAdmin.h"
#include "ProgramFolderFixture.h"

#include "Clock.h"
#include "ConsolaSala.h"
#include "DayNumber.h"
#include "ProgramEntry.h"
#include "Sala.h"
#include "ServidorPuestos.h"
#include "TextosConsola.h"
#include "UAcceso.h"
#include "UMain.h"
#include "URegistroActividad.h"
#include "Uclient.h"
#include "Umdatos.h"

#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

class TestCajaDeError : public QObject
{
    Q_OBJECT

    ManualClock reloj{QDateTime(QDate(2026, 12, 16), QTime(10, 0))};
    std::unique_ptr<ProgramFolderFixture> folder;
    std::unique_ptr<ProgramEntry> entry;
    QPointer<TFrmMain> main;

    TTareaCliente *puesto(int n) { return main->consola()->sala().lista_puestos.buscar(n); }
    int entero(const QString &sql) { return entry->datos()->db().scalar(sql).toInt(); }

    TTareaCliente *enviar(FakeAgent &a, const QByteArray &carga)
    {
        QSignalSpy leido(&main->consola()->servidor(), &TServidorPuestos::mensajeLeido);
        if (!a.sendPayload(carga) || !leido.wait(5000))
            return nullptr;
        return leido.first().first().value<TTareaCliente *>();
    }

private slots:
    void initTestCase()
    {
        qputenv("MENHIRVISTA_PORT", "0");
        qRegisterMetaType<TTareaCliente *>();
        Clock::set(&reloj);
    }
    void cleanupTestCase() { Clock::set(nullptr); }

    void init()
    {
        folder = std::make_unique<ProgramFolderFixture>();
        folder->makeDatabase();
        TDatos datos;
        QCOMPARE(datos.conectar(QStringLiteral("Orvel.mdb"), QString()), Database::OpenResult::Ok);
        const int hoy = DayNumber::fromDate(reloj.today());
        QVERIFY(datos.db().execScript(QStringLiteral(
            "UPDATE opciones SET ping = 1, cad_cue = 0;"
            "INSERT INTO puestos (npuesto, ip) VALUES (1, '127.0.0.1'), (2, '127.0.0.2');")));
        QVERIFY(datos.db().exec(QStringLiteral(
            "INSERT INTO cuentas (Login, Pass, Tipo, BonoTiempo, Alta, Ultima) VALUES ('ana', 'uno', '0', 0, ?, ?)"),
            {hoy, hoy}));
        entry = std::make_unique<ProgramEntry>();
        QVERIFY(entry->start());
        main = entry->main();
        QSignalSpy cargado(main.data(), &TFrmMain::cargaTerminada);
        contestar_login_admin();
        QVERIFY(cargado.wait(60000));
        QCOMPARE(cargado.first().first().toBool(), true);
        // The clock is the test's: a tick counts only the seconds the test lets pass.
        main->consola()->TimerPuestos().setInterval(20);
    }

    void cleanup()
    {
        // Closing with a station in use asks: the test closes anyway.
        BoxRecorder cierre;
        if (main)
            main->close();
        entry.reset();
        folder.reset();
    }

    void anErrorOfTheTickIsShownAfterItWithTheListFreeAndTheTickGoingOn()
    {
        FakeAgent a1(FakeAgent::address(1));
        QVERIFY(a1.connectTo(main->consola()->servidor().puerto()));
        // ana uses station 1 for 3000 s; station 2 is in a counted use without account.
        QCOMPARE(enviar(a1, "CLI\tana\tuno"), puesto(1));
        QCOMPARE(puesto(1)->estado_puesto, quint8(OCUPADO));
        puesto(2)->estado_puesto = OCUPADO;
        // The tick takes both uses up before the clock moves, whenever it runs.
        QTRY_VERIFY(puesto(1)->estado_guardado == OCUPADO && puesto(2)->estado_guardado == OCUPADO);
        reloj.advance(3000 * 1000);
        QTRY_COMPARE(puesto(1)->tiempo_ms, 3000 * 1000);

        // The daily log cannot be written: its name is taken by a folder.
        const QString log = RegistroActividad::fichero_del_dia(reloj.today());
        QFile::remove(log);
        QVERIFY(QDir().mkpath(log));

        BoxRecorder grabadora;
        grabadora.probe = [this] {
            QStringList donde;
            if (main->consola()->sala().lista_puestos.bloqueada())
                donde << QStringLiteral("station list locked");
            if (entry->datos()->db().inTransaction())
                donde << QStringLiteral("transaction open");
            return donde.isEmpty() ? QStringLiteral("free") : donde.join(QLatin1String(", "));
        };
        QList<qint32> tiemposDel2;
        grabadora.whileShown = [&] {
            // The station enters administrator mode while the box is up, and the tick goes
            // on counting station 2.
            QCOMPARE(enviar(a1, "ADM"), puesto(1));
            for (int i = 0; i < 3; ++i) {
                const qint32 antes = puesto(2)->tiempo_ms;
                reloj.advance(1000);
                QTRY_VERIFY_WITH_TIMEOUT(puesto(2)->tiempo_ms > antes, 2000);
                tiemposDel2 << puesto(2)->tiempo_ms;
            }
        };

        QCOMPARE(enviar(a1, "CLINO\t"), puesto(1));
        reloj.advance(1000);
        QTRY_VERIFY(!grabadora.boxes.isEmpty());

        QCOMPARE(grabadora.where, QStringList{QStringLiteral("free")});
        QCOMPARE(grabadora.boxes.size(), 1);
        QVERIFY2(grabadora.boxes.first().text.startsWith(texto_principal("NoAbreRegistro").section(QLatin1Char('%'), 0, 0)),
                 qPrintable(grabadora.boxes.first().text));
        QCOMPARE(tiemposDel2.size(), 3);
        QCOMPARE(puesto(1)->estado_puesto, quint8(ADM));
        QCOMPARE(entero(QStringLiteral("SELECT count(*) FROM movcuentas WHERE CUENTA = 'ana'")), 1);
        QCOMPARE(entero(QStringLiteral("SELECT SALDOTI_MOV_BONO FROM movcuentas WHERE CUENTA = 'ana'")), 3000);
        QCOMPARE(entero(QStringLiteral("SELECT count(*) FROM movcuentas WHERE coalesce(CUENTA, '') = ''")), 0);
        QVERIFY(!main->consola()->sala().cuenta_activa(QStringLiteral("ana")));
        QDir(log).removeRecursively();
    }
};

QTEST_MAIN(TestCajaDeError)
#include "test_caja_de_error.moc"
