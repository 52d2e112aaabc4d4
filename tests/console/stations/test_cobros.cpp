// Every charge is taken from the balance stored in the account, never from the copy a station's
// record or row holds: an end of use, a deactivation, a card use and a print job each write the
// stored balance less what they charge (never below 0) and journal it from the stored one, so
// that the journal chains whatever the row says. Over a real database file and agents on the wire.
#include "SalaEnRed.h"

#include "MonitorImpresion.h"

#include <QTest>

#include <functional>
#include <initializer_list>

class TestCobros : public QObject
{
    Q_OBJECT

    std::unique_ptr<SalaEnRed> s;

    static QByteArray ip(int n) { return FakeAgent::address(n).toString().toLatin1(); }

    bool enviar(int n, const QByteArray &carga)
    {
        FakeAgent *a = s->agentes.count(n) ? s->agentes[n].get() : s->agente(n);
        return a && s->enviar(*a, ip(n) + '\t' + ip(n) + '\t' + carga) == s->puesto(n);
    }

    void reiniciar()
    {
        s->agentes.clear();
        s->consola.reset();
        s->crear();
        QVERIFY2(s->arrancar(), qPrintable(s->errores.join(QLatin1Char('\n'))));
    }

    // The operator's action on station n.
    void accion(int n, TAccionesPuesto::Accion a, const std::function<void()> &aplicar)
    {
        const int i = int(s->sala->lista_puestos.bloquear().puestos().indexOf(s->puesto(n)));
        QCOMPARE(s->acciones->recoger(a, {i}), 1);
        aplicar();
    }

    // The account's journal of one kind (0 time, 1 copies): before, moved, after, oldest first.
    QStringList diario(const char *cuenta, int tipo)
    {
        QStringList l;
        Statement q = s->db().query(
            QStringLiteral("SELECT SALDOTI_ANT_BONO, SALDOTI_MOV_BONO, SALDOTI_MOV, SALDOTI_FIN_BONO FROM movcuentas "
                           "WHERE CUENTA = ? AND TIPOMOV = ? ORDER BY ID"),
            {QLatin1String(cuenta), tipo});
        while (q.next())
            l << QStringLiteral("%1 %2 %3").arg(q.text(0), tipo == 0 ? q.text(1) : q.text(2), q.text(3));
        return l;
    }

    // Each row starts from the balance the one before left, and the last leaves the stored one.
    void encadenado(const char *cuenta, int tipo)
    {
        const QStringList filas = diario(cuenta, tipo);
        for (qsizetype i = 1; i < filas.size(); ++i)
            QCOMPARE(filas.at(i).section(QLatin1Char(' '), 0, 0), filas.at(i - 1).section(QLatin1Char(' '), 2, 2));
        const char *saldo = tipo == 0 ? "SELECT BonoTiempo FROM cuentas WHERE Login = ?"
                                      : "SELECT BonoCopias FROM cuentas WHERE Login = ?";
        QCOMPARE(filas.value(filas.size() - 1).section(QLatin1Char(' '), 2, 2),
                 s->valor(saldo, {QLatin1String(cuenta)}).toString());
    }

    // The account's time balance set by someone else than the use, journalled.
    void otro_saldo(const char *cuenta, int antes, int despues)
    {
        QVERIFY(s->consola->cuentas().Cambiar_TiempoCuenta(QLatin1String(cuenta), despues, QStringLiteral("AJUSTE"),
                                                           qAbs(antes - despues), antes, despues, despues < antes));
    }

    // BEA logs in with 4200 s (the record keeps that credit and the row after it); the
    // balance then changes elsewhere; 600 s later the use ends one way or another.
    struct Fin {
        const char *nombre;
        int saldo;
        std::function<void(TestCobros &)> fin;
        QStringList cargos;
    };
    static const QList<Fin> &fines()
    {
        using A = TAccionesPuesto::Accion;
        const auto L = [](std::initializer_list<const char *> l) {
            QStringList r;
            for (const char *t : l)
                r << QLatin1String(t);
            return r;
        };
        const auto salir = [](TestCobros &t) { QVERIFY(t.enviar(3, "CLINO\t")); };
        static const QList<Fin> f = {
            {"logout", 1000, salir, L({"1000 600 400"})},
            {"the operator's close", 1000,
             [](TestCobros &t) { t.accion(3, A::Cerrar, [&] { t.s->acciones->cerrar_puestos(); }); },
             L({"1000 600 400"})},
            {"deactivation, then 100 s more and logout", 1000,
             [](TestCobros &t) {
                 t.accion(3, A::Desactivar, [&] { t.s->acciones->desactivar_puestos(); });
                 t.accion(3, A::Activar, [&] { t.s->acciones->activar_puestos(); });
                 t.s->segundos(100);
                 QVERIFY(t.enviar(3, "CLINO\t"));
             },
             L({"1000 600 400", "400 100 300"})},
            {"card use, 3600 s left when it ends", 1000,
             [](TestCobros &t) {
                 QVERIFY(t.enviar(3, "PINGTAR\t3600000\t0"));
                 QVERIFY(t.enviar(3, "ACK\t"));
             },
             L({"1000 600 400"})},
            {"more used than stored: 0, not below", 100, salir, L({"100 600 0"})},
            {"the whole grant runs out", 1000,
             [](TestCobros &t) {
                 t.s->segundos(3600);
                 t.s->segundos(1);
             },
             L({"1000 4200 0"})},
        };
        return f;
    }

private slots:
    void initTestCase() { qRegisterMetaType<TTareaCliente *>(); }

    void init()
    {
        s = std::make_unique<SalaEnRed>();
        QVERIFY(s->puesto_en_bd(3, QString::fromLatin1(ip(3))));
        QVERIFY(s->cuenta_en_bd(QStringLiteral("BEA"), QStringLiteral("X"), "2", 4200));
        QVERIFY(s->sql("INSERT INTO movcuentas (CUENTA, TIPOMOV, SALDOTI_ANT_BONO, SALDOTI_MOV_BONO, "
                       "SALDOTI_FIN_BONO, CONCEPTO) VALUES ('BEA', 0, 0, 0, 600, 'BONO 10 MIN'), "
                       "('BEA', 0, 600, 0, 4200, 'BONO 1 HORA')"));
    }
    void cleanup() { s.reset(); }

    // A row an older version left on a free station (the account, the balance it had then)
    // after an hour was sold to that account: the restart ends that use and charges it
    // (nothing was used since) from the balance the account holds now.
    void aStaleRowAtStartNeverSetsTheBalanceBack()
    {
        QVERIFY(s->sql("UPDATE puestos SET estado = 11, cuenta = 'BEA', tipotarifa = '2', CreditoTiempo = 600, "
                       "seg_prepago = 600, tiempo = 600 WHERE npuesto = 3"));
        QVERIFY2(s->arrancar(), qPrintable(s->errores.join(QLatin1Char('\n'))));
        s->segundos(1);
        QVERIFY(!s->sala->cuenta_activa(QStringLiteral("BEA")));
        QCOMPARE(s->valor("SELECT BonoTiempo FROM cuentas WHERE Login = 'BEA'").toInt(), 4200);
        QCOMPARE(diario("BEA", 0), (QStringList{QStringLiteral("0 0 600"), QStringLiteral("600 0 4200"),
                                                QStringLiteral("4200 0 4200")}));
        encadenado("BEA", 0);
        QCOMPARE(s->valor("SELECT estado || '/' || cuenta FROM puestos WHERE npuesto = 3").toString(),
                 QStringLiteral("11/"));
    }

    void everyEndChargesTheDifferenceFromTheStoredBalance_data()
    {
        QTest::addColumn<int>("caso");
        for (int i = 0; i < fines().size(); ++i)
            QTest::newRow(fines().at(i).nombre) << i;
    }
    void everyEndChargesTheDifferenceFromTheStoredBalance()
    {
        QFETCH(int, caso);
        const Fin &c = fines().at(caso);
        QVERIFY2(s->arrancar(), qPrintable(s->errores.join(QLatin1Char('\n'))));
        QVERIFY(enviar(3, "CLI\tBEA\tX"));
        QCOMPARE(s->puesto(3)->credito_segundos, 4200);
        s->segundos(1);
        otro_saldo("BEA", 4200, c.saldo);
        // The row written after the change still holds the credit of the login.
        QString error;
        QVERIFY2(TRegistroPuestos(*s->sala, s->datos).guardar_puestos(&error), qPrintable(error));
        QCOMPARE(s->valor("SELECT CreditoTiempo FROM puestos WHERE npuesto = 3").toInt(), 4200);
        s->segundos(600);
        c.fin(*this);
        s->segundos(1);
        QVERIFY(!s->sala->cuenta_activa(QStringLiteral("BEA")));
        QCOMPARE(diario("BEA", 0).mid(3), c.cargos);
        encadenado("BEA", 0);
        QVERIFY2(s->errores.isEmpty(), qPrintable(s->errores.join(QLatin1Char('\n'))));
    }

    // ANA logs in with 10 copies (the record's print credit); the stored balance then drops to
    // 4; a job the record's credit covers is released, and its confirmation charges the stored
    // balance, never below 0. The record follows the stored balance.
    void aPrintJobChargesTheStoredCopies_data()
    {
        QTest::addColumn<QByteArray>("trabajo");
        QTest::addColumn<QStringList>("cargos");
        QTest::addColumn<int>("queda");
        QTest::newRow("3 copies") << QByteArray("IMPPAU\tHP\t17\tcarta.doc\t3\t1")
                                  << QStringList{QStringLiteral("10 -6 4"), QStringLiteral("4 -3 1")} << 1;
        QTest::newRow("6 copies, more than stored") << QByteArray("IMPPAU\tHP\t17\tcarta.doc\t3\t2")
                                                    << QStringList{QStringLiteral("10 -6 4"), QStringLiteral("4 -6 0")}
                                                    << 0;
    }
    void aPrintJobChargesTheStoredCopies()
    {
        QFETCH(QByteArray, trabajo);
        QFETCH(QStringList, cargos);
        QFETCH(int, queda);
        QVERIFY(s->cuenta_en_bd(QStringLiteral("ANA"), QStringLiteral("Y"), "0", 0));
        QVERIFY(s->sql("UPDATE cuentas SET BonoCopias = 10, BonoCopias_act = 1 WHERE Login = 'ANA'"));
        QVERIFY(s->sql("INSERT INTO impresoras (Nom) VALUES ('HP')"));
        QVERIFY(s->sql("UPDATE opciones SET Activar_Monitor = 1"));
        QVERIFY2(s->arrancar(), qPrintable(s->errores.join(QLatin1Char('\n'))));
        TMonitorImpresion monitor(*s->sala, s->consola->cuentas(), s->datos);
        monitor.escuchar(s->consola->manejador());
        QVERIFY(monitor.cargar_impresoras());
        QVERIFY(enviar(3, "CLI\tANA\tY"));
        QCOMPARE(s->puesto(3)->credito_copias, 10);
        QVERIFY(s->consola->cuentas().Cambiar_CopiasCuenta(QStringLiteral("ANA"), 4, QStringLiteral("AJUSTE"),
                                                            QStringLiteral("-6"), 10, 4));
        QVERIFY(enviar(3, trabajo));
        QCOMPARE(SalaEnRed::esperar(*s->agentes[3], "IMPCON\t"), QByteArray("IMPCON\t2\tHP\t17"));
        QVERIFY(enviar(3, "IMPCON\t2\tHP\t17\t1"));
        QTRY_COMPARE(diario("ANA", 1), cargos);
        encadenado("ANA", 1);
        QCOMPARE(s->puesto(3)->credito_copias, queda);
        QCOMPARE(s->valor("SELECT CreditoImpresion FROM puestos WHERE npuesto = 3").toInt(), queda);
    }
};

QTEST_GUILESS_MAIN(TestCobros)
#include "test_cobros.moc"
