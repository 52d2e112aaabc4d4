// The commands queued for a station as the station sees them over TCP: one per period, in the
// order they were queued, none lost to a newer one, to a change of state or to another job's
// cancel; a swap takes the user's commands along with the use. The link's sends move on a
// manual clock, one period at a time.
#include "SalaEnRed.h"

#include "MonitorImpresion.h"
#include "RanuraPuesto.h"
#include "TextosConsola.h"

#include <QTest>

namespace {

QByteArray ids(int n)
{
    const QByteArray ip = FakeAgent::address(n).toString().toLatin1();
    return ip + '\t' + ip + '\t';
}

} // namespace

class TestOrdenesPuesto : public QObject
{
    Q_OBJECT

    static constexpr qint64 kPeriodo = 1000;

    std::unique_ptr<SalaEnRed> s;
    std::unique_ptr<TMonitorImpresion> monitor;
    // The texts of each station's agent already looked at.
    std::map<int, qsizetype> leidos;

    FakeAgent &agente(int n) { return *s->agentes.at(n); }

    bool enviar(int n, const QByteArray &carga) { return s->enviar(agente(n), ids(n) + carga) == s->puesto(n); }

    // The link's clock one period on; every send it made has arrived.
    bool periodo()
    {
        // What the window thread has pending is done first, as its loop would.
        QCoreApplication::processEvents();
        std::map<int, qint64> esperados;
        for (const auto &[n, a] : s->agentes)
            esperados[n] = a->texts().size() - qint64(s->servidor->enlace().envios(n));
        s->avanzar_enlace(kPeriodo);
        for (const auto &[n, a] : s->agentes) {
            if (!a->waitForTexts(int(esperados[n] + qint64(s->servidor->enlace().envios(n)))))
                return false;
        }
        return true;
    }

    // What station n received over the next periodos periods.
    QList<QByteArray> recibidos(int n, int periodos)
    {
        for (int i = 0; i < periodos; ++i) {
            if (!periodo())
                return {"sin envio"};
        }
        const QList<QByteArray> t = agente(n).texts();
        const qsizetype desde = std::exchange(leidos[n], t.size());
        return t.mid(desde);
    }

    // What station n received up to now, from now on left behind.
    void olvidar(int n) { leidos[n] = agente(n).texts().size(); }

    QList<TTrabajo *> retenidos() { return monitor->trabajos_de(QStringLiteral("Laser_Sala")); }

private slots:
    void init()
    {
        leidos.clear();
        s = std::make_unique<SalaEnRed>();
        s->enlace_manual = true;
        QVERIFY(s->puesto_en_bd(1, QStringLiteral("127.0.0.1")));
        QVERIFY(s->puesto_en_bd(2, QStringLiteral("127.0.0.2")));
        QVERIFY(s->cuenta_en_bd(QStringLiteral("ANA"), QStringLiteral("ana1"), "2", 6605));
        QVERIFY(s->sql("UPDATE cuentas SET BonoCopias = 100, BonoCopias_act = 1, PausarCopias = 0"));
        QVERIFY(s->sql("INSERT INTO impresoras (Nom) VALUES ('Laser_Sala')"));
        QVERIFY(s->sql("UPDATE opciones SET Activar_Monitor = 1"));
        TConsolaSala::Arranque arranque = TConsolaSala::Arranque::local(kPeriodo);
        arranque.operador = QStringLiteral("ADMIN");
        QVERIFY2(s->arrancar(arranque), qPrintable(s->errores.join(QLatin1Char('\n'))));
        monitor = std::make_unique<TMonitorImpresion>(*s->sala, s->consola->cuentas(), s->datos);
        monitor->escuchar(s->consola->manejador());
        QVERIFY(monitor->cargar_impresoras());
        for (int n : {1, 2}) {
            QVERIFY(s->agente(n));
            QVERIFY(enviar(n, "ACK\t"));
        }
        // ANA logs in at station 1; both stations have been told their state.
        QVERIFY(enviar(1, "CLI\tANA\tana1"));
        QCOMPARE(recibidos(1, 2), (QList<QByteArray>{"PING\tPREPAGO\t0\t1:50:05\t0\tANA\tana1\t0\t0123456789\t0",
                                                     "PING\tPREPAGO\t0\t1:50:05\t0\tANA\tana1\t0\t0123456789\t0"}));
        olvidar(2);
    }
    void cleanup()
    {
        monitor.reset();
        s.reset();
    }

    // Three jobs reported within one period: three releases, one per period, in order.
    void threeJobsInOnePeriodAreReleasedInThreePeriods()
    {
        for (const char *n : {"201", "202", "203"})
            QVERIFY(enviar(1, QByteArray("IMPPAU\tLaser_Sala\t") + n + "\tuno.pdf\t1\t1"));
        const QList<QByteArray> wire = recibidos(1, 4);
        QCOMPARE(wire.mid(0, 3), (QList<QByteArray>{"IMPCON\t2\tLaser_Sala\t201", "IMPCON\t2\tLaser_Sala\t202",
                                                    "IMPCON\t2\tLaser_Sala\t203"}));
        QVERIFY(wire.value(3).startsWith("PING\tPREPAGO\t"));
        // Each confirmed is charged and printed.
        for (const char *n : {"201", "202", "203"})
            QVERIFY(enviar(1, QByteArray("IMPCON\t2\tLaser_Sala\t") + n + "\t1"));
        QCOMPARE(monitor->impresos().size(), 3);
        QVERIFY(retenidos().isEmpty());
        QCOMPARE(s->valor("SELECT BonoCopias FROM cuentas WHERE Login = 'ANA'").toInt(), 97);
    }

    // The operator's chat answer and an automatic release in the same period both reach the
    // station, in the order they were queued.
    void aChatAnswerAndAReleaseInOnePeriodBothArrive_data()
    {
        QTest::addColumn<bool>("chatPrimero");
        QTest::newRow("chat, then the release") << true;
        QTest::newRow("the release, then chat") << false;
    }
    void aChatAnswerAndAReleaseInOnePeriodBothArrive()
    {
        QFETCH(bool, chatPrimero);
        if (chatPrimero)
            QVERIFY(s->acciones->enviar_mensaje(1, QStringLiteral("Ya sale")));
        QVERIFY(enviar(1, "IMPPAU\tLaser_Sala\t204\tuno.pdf\t1\t1"));
        if (!chatPrimero)
            QVERIFY(s->acciones->enviar_mensaje(1, QStringLiteral("Ya sale")));
        QList<QByteArray> esperado{"MSG\tYa sale", "IMPCON\t2\tLaser_Sala\t204"};
        if (!chatPrimero)
            std::swap(esperado[0], esperado[1]);
        QCOMPARE(recibidos(1, 2), esperado);
    }

    // A change of state does not take a queued command off: the station's chat text and its
    // logout come before the release and the answer have gone.
    void aChangeOfStateKeepsTheQueuedCommands()
    {
        QVERIFY(enviar(1, "IMPPAU\tLaser_Sala\t205\tuno.pdf\t1\t1"));
        QVERIFY(s->acciones->enviar_mensaje(1, QStringLiteral("Ahora")));
        QVERIFY(enviar(1, "MSG\tgracias"));
        QVERIFY(enviar(1, "CLINO\t"));
        const QList<QByteArray> wire = recibidos(1, 3);
        QCOMPARE(wire.mid(0, 2), (QList<QByteArray>{"IMPCON\t2\tLaser_Sala\t205", "MSG\tAhora"}));
    }

    // The operator cancels one of two jobs whose releases have not gone: only that job's
    // release is taken off, and its cancel follows the other job's release.
    void aCancelTakesOffOnlyItsOwnJobsRelease()
    {
        QVERIFY(enviar(1, "IMPPAU\tLaser_Sala\t206\tuno.pdf\t1\t1"));
        QVERIFY(enviar(1, "IMPPAU\tLaser_Sala\t207\tdos.pdf\t1\t1"));
        QCOMPARE(retenidos().size(), 2);
        QVERIFY(monitor->cancelar(retenidos().at(0)));
        const QList<QByteArray> wire = recibidos(1, 3);
        QCOMPARE(wire.mid(0, 2), (QList<QByteArray>{"IMPCON\t2\tLaser_Sala\t207", "IMPCON\t0\tLaser_Sala\t206"}));
        QVERIFY(wire.value(2).startsWith("PING\tPREPAGO\t"));
    }

    // Cancel all of a printer takes off that printer's commands not yet sent, of every job,
    // and leaves the others queued before it.
    void aCancelAllTakesOffOnlyThePrintersCommands()
    {
        QVERIFY(s->sql("INSERT INTO impresoras (Nom) VALUES ('Color')"));
        QVERIFY(monitor->cargar_impresoras());
        QVERIFY(enviar(1, "IMPPAU\tLaser_Sala\t209\tuno.pdf\t1\t1"));
        QVERIFY(enviar(1, "IMPPAU\tColor\t210\tdos.pdf\t1\t1"));
        QVERIFY(enviar(1, "IMPPAU\tLaser_Sala\t211\ttres.pdf\t1\t1"));
        QVERIFY(s->acciones->enviar_mensaje(1, QStringLiteral("hola")));
        monitor->cancelar_todos(QStringLiteral("Laser_Sala"));
        QCOMPARE(recibidos(1, 3), (QList<QByteArray>{"IMPCON\t2\tColor\t210", "MSG\thola", "IMPCON\t0\tLaser_Sala\t0"}));
    }

    // The volume set again before the station got it: only the last value goes.
    void aNewerVolumeTakesThePlaceOfOneNotSent()
    {
        s->acciones->cambiar_volumen(1, 10000);
        QVERIFY(s->acciones->enviar_mensaje(1, QStringLiteral("hola")));
        s->acciones->cambiar_volumen(1, 20000);
        QCOMPARE(recibidos(1, 2), (QList<QByteArray>{"MSG\thola", "VOL\t20000"}));
    }

    // Released jobs are told apart from held ones: those the monitor decided at once, and one
    // the operator released; a job whose station holds printing for the operator is held.
    void aReleasedJobIsNotAHeldOne()
    {
        for (const char *n : {"211", "212"})
            QVERIFY(enviar(1, QByteArray("IMPPAU\tLaser_Sala\t") + n + "\tuno.pdf\t1\t1"));
        s->puesto(1)->pausar_trabajos = true;
        QVERIFY(enviar(1, "IMPPAU\tLaser_Sala\t213\tuno.pdf\t1\t1"));
        QCOMPARE(retenidos().size(), 3);
        QVERIFY(retenidos().at(0)->liberado && retenidos().at(1)->liberado);
        QVERIFY(!retenidos().at(2)->liberado);
        QCOMPARE(s->valor("SELECT group_concat(Trabajo || ':' || Liberado) FROM trabajos_impresion").toString(),
                 QStringLiteral("211:1,212:1,213:0"));
        QCOMPARE(monitor->imprimir(retenidos().at(2), false), TMonitorImpresion::Liberacion::Liberado);
        QVERIFY(retenidos().at(2)->liberado);
        QCOMPARE(s->valor("SELECT Liberado FROM trabajos_impresion WHERE Trabajo = 213").toInt(), 1);
        QCOMPARE(recibidos(1, 3), (QList<QByteArray>{"IMPCON\t2\tLaser_Sala\t211", "IMPCON\t2\tLaser_Sala\t212",
                                                     "IMPCON\t2\tLaser_Sala\t213"}));
    }

    // At most kMaxOrdenes commands wait for a station: the next is refused and the operator is
    // told; a release refused leaves its job held, and it can be released once the queue moves.
    void aFullQueueRefusesACommandAndTellsTheOperator()
    {
        constexpr int kMax = TRanuraPuesto::kMaxOrdenes;
        for (int k = 1; k <= kMax; ++k)
            QVERIFY(s->acciones->enviar_mensaje(1, QStringLiteral("texto %1").arg(k)));
        QVERIFY(!s->acciones->enviar_mensaje(1, QStringLiteral("de mas")));
        QVERIFY(enviar(1, "IMPPAU\tLaser_Sala\t214\tuno.pdf\t1\t1"));
        QCOMPARE(retenidos().size(), 1);
        QVERIFY(!retenidos().at(0)->liberado);
        QCOMPARE(s->valor("SELECT Liberado FROM trabajos_impresion WHERE Trabajo = 214").toInt(), 0);
        QTRY_COMPARE(s->errores, QStringList{texto_principal("OrdenesEnEspera").arg(1).arg(kMax)});
        QCOMPARE(recibidos(1, 1), QList<QByteArray>{"MSG\ttexto 1"});
        QCOMPARE(monitor->imprimir(retenidos().at(0), false), TMonitorImpresion::Liberacion::Liberado);
        QVERIFY(retenidos().at(0)->liberado);
        const QList<QByteArray> wire = recibidos(1, kMax);
        QCOMPARE(wire.size(), kMax);
        QCOMPARE(wire.at(kMax - 2), QByteArray("MSG\ttexto %1").replace("%1", QByteArray::number(kMax)));
        QCOMPARE(wire.constLast(), QByteArray("IMPCON\t2\tLaser_Sala\t214"));
    }

    // A swap moves the use to station 2 with what was queued for its user; a print job's
    // release stays with the station whose agent holds the job.
    void aSwapTakesTheUsersCommandsAlong()
    {
        QVERIFY(enviar(1, "IMPPAU\tLaser_Sala\t208\tuno.pdf\t1\t1"));
        QVERIFY(s->acciones->enviar_mensaje(1, QStringLiteral("Cambie de puesto")));
        QVERIFY(s->acciones->intercambiar_puestos(1, 2));
        QCOMPARE(s->puesto(2)->cuenta_sesion, QStringLiteral("ANA"));
        QCOMPARE(recibidos(1, 2), (QList<QByteArray>{"IMPCON\t2\tLaser_Sala\t208", "PING\tLIBRE\t"}));
        const QList<QByteArray> en2 = recibidos(2, 0);
        QCOMPARE(en2.value(0), QByteArray("MSG\tCambie de puesto"));
        QVERIFY(en2.value(1).startsWith("PING\tPREPAGO\t0\t1:50:05\t0\tANA\tana1\t"));
    }
};

QTEST_GUILESS_MAIN(TestOrdenesPuesto)
#include "test_ordenes_puesto.moc"
