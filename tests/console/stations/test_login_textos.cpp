#include "LoginEnRed.h"

#include <QTest>

// Logins and passwords that hold quotes, TABs and letters beyond ASCII travel as Windows-1252
// bytes, are looked up as plain values and are stored exactly.
class TestLoginTextos : public PruebaLoginEnRed
{
    Q_OBJECT

private slots:

    void logins_data()
    {
        QTest::addColumn<QByteArray>("carga");
        QTest::addColumn<QByteArray>("respuesta");

        const QByteArray resto = "\t0\t0123456789\t0";
        QTest::newRow("quotes") << QByteArray("CLI\to'brien\ta'b\"c")
            << QByteArray("PING\tOCUPADO\t0\t0:00:00\t0\to'brien\ta'b\"c") + resto;
        QTest::newRow("quote that would end a statement") << QByteArray("CLI\tx' OR '1'='1\tx")
            << QByteArray("NOCLI\t2");
        // The password is the whole rest of the payload, later TABs included.
        QTest::newRow("TAB inside the password") << QByteArray("CLI\ttabs\tp\tq")
            << QByteArray("PING\tOCUPADO\t0\t0:00:00\t0\ttabs\tp\tq") + resto;
        QTest::newRow("TAB after the password is a blank") << QByteArray("CLI\tana\tclave\t")
            << QByteArray("PING\tPREPAGO\t0\t1:00:00\t0\tana\tclave\t0\t0123456789\t3");
        // Logins are found whatever the case of any letter; passwords ignore it for a-z only.
        QTest::newRow("letters beyond ASCII") << QByteArray("CLI\tmu\xf1oz\t\xd1" "AND\xda")
            << QByteArray("PING\tOCUPADO\t0\t0:00:00\t0\tmu\xf1oz\t\xd1" "AND\xda") + resto;
        QTest::newRow("n-tilde is not a-z") << QByteArray("CLI\tMU\xd1OZ\t\xf1" "and\xfa")
            << QByteArray("NOCLI\t1");
    }

    void logins()
    {
        QFETCH(QByteArray, carga);
        QFETCH(QByteArray, respuesta);
        QCOMPARE(red->responder(1, carga), respuesta);
        QVERIFY(red->errores.isEmpty());
        QCOMPARE(red->datos.db().scalar(QStringLiteral("SELECT count(*) FROM cuentas")).toInt(), 21);
    }

    void passwordStoredExactly()
    {
        const QString cuenta = QString::fromUtf8("MUÑOZ");
        QCOMPARE(red->responder(1, "CLI\tmu\xf1oz\t\xd1" "and\xda"),
                 QByteArray("PING\tOCUPADO\t0\t0:00:00\t0\tmu\xf1oz\t\xd1" "and\xda\t0\t0123456789\t0"));
        QCOMPARE(red->responder(1, "SETPASS\t'\xf1\"\xdc; --x\t"), QByteArray("SETPASS\t1"));
        const QString nueva = QString::fromUtf8("'ñ\"Ü; --x");
        QCOMPARE(red->pass_guardada(cuenta), nueva);
        QCOMPARE(red->puesto(1)->pass_sesion, nueva);

        // Charged and free again, the account logs in with the new password only.
        QCOMPARE(red->responder(1, "CLINO\t"), QByteArray("PING\tLIBRE\t"));
        QCOMPARE(red->responder(1, "CLI\tMU\xd1OZ\t\xd1" "and\xda"), QByteArray("NOCLI\t1"));
        QCOMPARE(red->responder(1, "CLI\tMU\xd1OZ\t'\xf1\"\xdc; --X"),
                 QByteArray("PING\tOCUPADO\t0\t0:00:00\t0\tMU\xd1OZ\t'\xf1\"\xdc; --X\t0\t0123456789\t0"));
    }
};

QTEST_GUILESS_MAIN(TestLoginTextos)
#include "test_login_textos.moc"
