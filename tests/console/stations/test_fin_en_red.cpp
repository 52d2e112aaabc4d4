// The end of a use as a station sees it over the wire: a login ended before any tick has taken
// the use up frees its account at once and for good, and a station is told that it is free
// only once the end of its use is written.
#include "SalaEnRed.h"

#include <QTest>

#include <optional>

class TestFinEnRed : public QObject
{
    Q_OBJECT

    std::unique_ptr<SalaEnRed> s;

    static QByteArray ip(int n) { return FakeAgent::address(n).toString().toLatin1(); }

    // Station n's message, handled by the console.
    bool enviar(int n, const QByteArray &carga)
    {
        FakeAgent *a = s->agentes.count(n) ? s->agentes[n].get() : s->agente(n);
        return a && s->enviar(*a, ip(n) + '\t' + ip(n) + '\t' + carga) == s->puesto(n);
    }

    // The room again from its database, as after a restart, with its agents connected anew.
    void reiniciar()
    {
        s->agentes.clear();
        s->consola.reset();
        s->crear();
        QVERIFY2(s->arrancar(), qPrintable(s->errores.join(QLatin1Char('\n'))));
    }

    int movimientos(const char *cuenta)
    {
        return s->valor("SELECT count(*) FROM movcuentas WHERE CUENTA = ?", {QLatin1String(cuenta)}).toInt();
    }

    // What station 7 receives while station 8, on the same period, receives periodos texts
    // (after two more, so that what was sent to 7 before is in).
    QList<QByteArray> recibido_por_7(int periodos)
    {
        FakeAgent &a7 = *s->agentes[7];
        FakeAgent &a8 = *s->agentes[8];
        if (!a8.waitForTexts(int(a8.texts().size()) + 2))
            return {"sin envios a 8"};
        const qsizetype desde = a7.texts().size();
        if (!a8.waitForTexts(int(a8.texts().size()) + periodos))
            return {"sin envios a 8"};
        return a7.texts().mid(desde);
    }

private slots:
    void initTestCase() { qRegisterMetaType<TTareaCliente *>(); }

    void init()
    {
        s = std::make_unique<SalaEnRed>();
        QVERIFY(s->puesto_en_bd(7, QString::fromLatin1(ip(7))));
        QVERIFY(s->puesto_en_bd(8, QString::fromLatin1(ip(8))));
        QVERIFY(s->cuenta_en_bd(QStringLiteral("U00001"), QStringLiteral("X"), "0", 0));
        QVERIFY(s->cuenta_en_bd(QStringLiteral("ANA"), QStringLiteral("CLAVE"), "2", 3600));
        QVERIFY2(s->arrancar(), qPrintable(s->errores.join(QLatin1Char('\n'))));
    }
    void cleanup() { s.reset(); }

    // Login then logout at station 7 in the same second: the account logs in at station 8 at
    // once, and the use is charged with the seconds it ran (none).
    void aLoginEndedBeforeTheFirstTickIsFreeAtOnce()
    {
        QVERIFY(enviar(7, "CLI\tU00001\tX"));
        QCOMPARE(s->puesto(7)->estado_puesto, quint8(OCUPADO));
        QVERIFY(enviar(7, "CLINO\t"));
        QCOMPARE(SalaEnRed::esperar(*s->agentes[7], "PING\tLIBRE\t"), QByteArray("PING\tLIBRE\t"));
        QVERIFY(enviar(8, "CLI\tU00001\tX"));
        QVERIFY(SalaEnRed::esperar(*s->agentes[8], "PING\tOCUPADO\t0\t0:00:00\t0\tU00001\t").size() > 0);
        QCOMPARE(movimientos("U00001"), 1);
        QCOMPARE(s->valor("SELECT CONCEPTO || '|' || SALDOTI_MOV_BONO FROM movcuentas").toString(),
                 QStringLiteral("PUESTO 7  0:00:00|0"));
        QVERIFY2(s->errores.isEmpty(), qPrintable(s->errores.join(QLatin1Char('\n'))));
    }

    // The same with a tick after the logout, then a restart: the stored row holds no use, and
    // the account is not in use after the restart either.
    void aLoginEndedBeforeTheFirstTickStaysFreeAfterARestart()
    {
        QVERIFY(enviar(7, "CLI\tU00001\tX"));
        QVERIFY(enviar(7, "CLINO\t"));
        QCOMPARE(SalaEnRed::esperar(*s->agentes[7], "PING\tLIBRE\t"), QByteArray("PING\tLIBRE\t"));
        s->segundos(1);
        QCOMPARE(s->valor("SELECT estado || '/' || cuenta FROM puestos WHERE npuesto = 7").toString(),
                 QStringLiteral("11/"));
        reiniciar();
        QVERIFY(!s->sala->cuenta_activa(QStringLiteral("U00001")));
        QVERIFY(enviar(8, "CLI\tU00001\tX"));
        QVERIFY(SalaEnRed::esperar(*s->agentes[8], "PING\tOCUPADO\t0\t0:00:00\t0\tU00001\t").size() > 0);
        QCOMPARE(movimientos("U00001"), 1);
    }

    // A row stored that way by an earlier version (free, with the account) is taken as a use
    // that ended: the first tick charges it and frees its login.
    void aStoredLoginOnAFreeStationIsEnded()
    {
        s->consola.reset();
        QVERIFY(s->sql("UPDATE puestos SET estado = 11, cuenta = 'U00001', tipotarifa = '0' WHERE npuesto = 7"));
        reiniciar();
        QVERIFY(s->sala->cuenta_activa(QStringLiteral("U00001")));
        s->segundos(1);
        QVERIFY(!s->sala->cuenta_activa(QStringLiteral("U00001")));
        QCOMPARE(movimientos("U00001"), 1);
        QCOMPARE(s->valor("SELECT estado || '/' || cuenta FROM puestos WHERE npuesto = 7").toString(),
                 QStringLiteral("11/"));
    }

    // While the end of a use is not written the station is not told that it is free: nothing
    // at all is sent to it (not even a lone CR), and its row keeps the use; once the end is
    // written it is told. The write waits for a transaction held open, or the database refuses it.
    void aStationIsToldFreeOnlyOnceItsEndIsWritten_data()
    {
        QTest::addColumn<bool>("rehusada");
        QTest::newRow("a transaction held open") << false;
        QTest::newRow("the database refuses the charge") << true;
    }
    void aStationIsToldFreeOnlyOnceItsEndIsWritten()
    {
        QFETCH(bool, rehusada);
        QVERIFY(enviar(8, "ACK\t"));
        QVERIFY(enviar(7, "CLI\tANA\tCLAVE"));
        s->segundos(1);
        s->segundos(30);
        QVERIFY(SalaEnRed::esperar(*s->agentes[7], "PING\tPREPAGO\t0\t0:59:30\t").size() > 0);
        std::optional<Transaction> abierta;
        if (rehusada)
            QVERIFY(s->sql("CREATE TRIGGER lleno BEFORE INSERT ON movcuentas BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
        else
            QVERIFY(abierta.emplace(s->db()).ok());
        QVERIFY(enviar(7, "CLINO\t"));
        QList<QByteArray> tras = recibido_por_7(10);
        s->segundos(1);
        tras += recibido_por_7(10);
        QVERIFY2(tras.isEmpty(), tras.join(" | ").constData());
        QCOMPARE(s->valor("SELECT cuenta FROM puestos WHERE npuesto = 7").toString(), QStringLiteral("ANA"));
        QCOMPARE(s->errores.isEmpty(), !rehusada);

        if (rehusada)
            QVERIFY(s->sql("DROP TRIGGER lleno"));
        else
            abierta.reset();
        s->segundos(1);
        QCOMPARE(SalaEnRed::esperar(*s->agentes[7], "PING\tLIBRE\t"), QByteArray("PING\tLIBRE\t"));
        QCOMPARE(s->valor("SELECT estado || '/' || cuenta FROM puestos WHERE npuesto = 7").toString(),
                 QStringLiteral("11/"));
        QCOMPARE(s->valor("SELECT BonoTiempo FROM cuentas WHERE Login = 'ANA'").toInt(), 3570);
    }
};

QTEST_GUILESS_MAIN(TestFinEnRed)
#include "test_fin_en_red.moc"
