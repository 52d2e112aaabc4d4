#include "LoginEnRed.h"

#include "TextosConsola.h"

#include <QTest>

#include <sqlite3.h>

// Password changes from stations over the wire: the forced change that follows code 21, and
// the free change of the account in use.
class TestSetpass : public PruebaLoginEnRed
{
    Q_OBJECT

    static QByteArray ping_ana()
    {
        return QByteArrayLiteral("PING\tPREPAGO\t0\t1:00:00\t0\tana\tclave\t0\t0123456789\t3");
    }

private slots:

    void forcedChangeServesOneChange()
    {
        const QString cuenta = QStringLiteral("CAMBIO");
        QCOMPARE(red->responder(1, "CLI\tcambio\tvieja"), QByteArray("CLI\t21"));
        QCOMPARE(red->puesto(1)->estado_puesto, quint8(LIBRE));
        QCOMPARE(red->responder(1, "SETPASS\tnueva\t1"), QByteArray("SETPASS\t11"));
        QCOMPARE(red->pass_guardada(cuenta), QStringLiteral("nueva"));
        QVERIFY(!red->intropass(cuenta));
        // The leave is spent: a second forced change is refused.
        QCOMPARE(red->responder(1, "SETPASS\totra\t1"), QByteArray("SETPASS\t0"));
        QCOMPARE(red->pass_guardada(cuenta), QStringLiteral("nueva"));
        QCOMPARE(red->responder(1, "CLI\tcambio\tNUEVA"),
                 QByteArray("PING\tPREPAGO\t0\t1:00:00\t0\tcambio\tNUEVA\t0\t0123456789\t0"));
    }

    void wrongPasswordGivesNoLeaveToChange()
    {
        QCOMPARE(red->responder(1, "CLI\tcambio\tmala"), QByteArray("NOCLI\t1"));
        QCOMPARE(red->responder(1, "SETPASS\tmia\t1"), QByteArray("SETPASS\t0"));
        QCOMPARE(red->pass_guardada(QStringLiteral("CAMBIO")), QStringLiteral("VIEJA"));
        QVERIFY(red->intropass(QStringLiteral("CAMBIO")));
    }

    void anotherLoginWithdrawsTheLeave()
    {
        QCOMPARE(red->responder(1, "CLI\tcambio\tvieja"), QByteArray("CLI\t21"));
        QCOMPARE(red->responder(1, "CLI\tnadie\tx"), QByteArray("NOCLI\t2"));
        QCOMPARE(red->responder(1, "SETPASS\tmia\t1"), QByteArray("SETPASS\t0"));
        QCOMPARE(red->pass_guardada(QStringLiteral("CAMBIO")), QStringLiteral("VIEJA"));
    }

    void cambios_data()
    {
        QTest::addColumn<QByteArray>("entrada");   // CLI sent first, none when empty
        QTest::addColumn<QString>("editor");       // account the editor shows
        QTest::addColumn<QByteArray>("carga");
        QTest::addColumn<QByteArray>("respuesta");
        QTest::addColumn<QString>("cuenta");
        QTest::addColumn<QString>("guardada");     // the account's password afterwards
        QTest::addColumn<QString>("sesion");       // pass_sesion afterwards

        const auto s = [](const char *t) { return QString::fromUtf8(t); };
        QTest::newRow("no account in use") << QByteArray() << QString() << QByteArray("SETPASS\tnueva")
            << QByteArray("SETPASS\t0") << s("ANA") << s("CLAVE") << QString();
        QTest::newRow("account in use") << QByteArray("CLI\tana\tclave") << QString()
            << QByteArray("SETPASS\tnueva\t") << QByteArray("SETPASS\t1") << s("ANA") << s("nueva") << s("nueva");
        QTest::newRow("flag other than 1") << QByteArray("CLI\tana\tclave") << QString()
            << QByteArray("SETPASS\tnueva\t1\t") << QByteArray("SETPASS\t1") << s("ANA") << s("nueva") << s("nueva");
        QTest::newRow("12 characters: both keep 10") << QByteArray("CLI\tana\tclave") << QString()
            << QByteArray("SETPASS\tabcdefghijkl") << QByteArray("SETPASS\t1") << s("ANA") << s("abcdefghij")
            << s("abcdefghij");
        QTest::newRow("may not change it") << QByteArray("CLI\tfija\tfija") << QString()
            << QByteArray("SETPASS\tnueva") << QByteArray("SETPASS\t0") << s("FIJA") << s("FIJA") << s("fija");
        QTest::newRow("access code") << QByteArray("CLI\tcodigo9\tx") << QString()
            << QByteArray("SETPASS\tnueva") << QByteArray("SETPASS\t0") << s("CODIGO9") << s("X") << s("x");
        QTest::newRow("editor open on it") << QByteArray("CLI\tana\tclave") << s("ANA")
            << QByteArray("SETPASS\tnueva") << QByteArray("SETPASS\t0") << s("ANA") << s("CLAVE") << s("clave");
        QTest::newRow("editor open on another") << QByteArray("CLI\tana\tclave") << s("ANAX")
            << QByteArray("SETPASS\tnueva") << QByteArray("SETPASS\t1") << s("ANA") << s("nueva") << s("nueva");
    }

    void cambios()
    {
        QFETCH(QByteArray, entrada);
        QFETCH(QString, editor);
        QFETCH(QByteArray, carga);
        QFETCH(QByteArray, respuesta);
        QFETCH(QString, cuenta);
        QFETCH(QString, guardada);
        QFETCH(QString, sesion);
        red->login.cuenta_en_editor = [editor] { return editor; };
        if (!entrada.isEmpty())
            QVERIFY(red->responder(1, entrada).startsWith("PING\t"));
        QCOMPARE(red->responder(1, carga), respuesta);
        QCOMPARE(red->pass_guardada(cuenta), guardada);
        QCOMPARE(red->puesto(1)->pass_sesion, sesion);
        QVERIFY(red->errores.isEmpty());
        if (!sesion.isEmpty()) {
            // The next status carries the session password.
            TTareaCliente *p = red->puesto(1);
            p->componer();
            QVERIFY(p->texto_saliente.contains(QLatin1Char('\t') + sesion + QLatin1Char('\t')));
        }
    }

    // A station changes a password at most three times a minute: beyond, the change is refused
    // and nothing is written, whatever it asks; another station is not held back. Once the
    // first change of the minute is a minute old, one more goes through.
    void aStationChangesAPasswordAFewTimesAMinute()
    {
        QCOMPARE(red->responder(1, "CLI\tana\tclave"), ping_ana());
        QCOMPARE(red->responder(2, "CLI\tvieja30\tx"),
                 QByteArray("PING\tOCUPADO\t0\t0:00:00\t0\tvieja30\tx\t0\t0123456789\t0"));
        for (int i = 0; i < TLoginPuesto::kCambiosPass; ++i) {
            red->reloj.advance(1000);
            QCOMPARE(red->responder(1, "SETPASS\tclave" + QByteArray::number(i) + '\t'), QByteArray("SETPASS\t1"));
        }
        QCOMPARE(red->pass_guardada(QStringLiteral("ANA")), QStringLiteral("clave2"));
        int escrituras = 0;
        sqlite3_update_hook(red->datos.db().handle(),
                            [](void *n, int, const char *, const char *tabla, sqlite3_int64) {
                                if (qstricmp(tabla, "cuentas") == 0)
                                    ++*static_cast<int *>(n);
                            },
                            &escrituras);
        for (int i = 0; i < 50; ++i)
            QCOMPARE(red->responder(1, "SETPASS\totra" + QByteArray::number(i) + '\t'), QByteArray("SETPASS\t0"));
        sqlite3_update_hook(red->datos.db().handle(), nullptr, nullptr);
        QCOMPARE(escrituras, 0);
        QCOMPARE(red->pass_guardada(QStringLiteral("ANA")), QStringLiteral("clave2"));
        QCOMPARE(red->puesto(1)->pass_sesion, QStringLiteral("clave2"));
        QCOMPARE(red->responder(2, "SETPASS\tnueva\t"), QByteArray("SETPASS\t1"));
        red->reloj.advance(TLoginPuesto::kVentanaCambiosMs - 2000);
        QCOMPARE(red->responder(1, "SETPASS\tluego\t"), QByteArray("SETPASS\t1"));
        QCOMPARE(red->responder(1, "SETPASS\tmas\t"), QByteArray("SETPASS\t0"));
        QCOMPARE(red->pass_guardada(QStringLiteral("ANA")), QStringLiteral("luego"));
        QVERIFY(red->errores.isEmpty());
    }

    // Another program holds the database's write lock: the change fails at once (the data layer
    // counts every wait), is told without the password, and the station gets no answer (its
    // next text is its status); the password stays. Once the lock is gone a change is stored.
    void anotherProgramsLockFailsTheChangeAtOnce()
    {
        QCOMPARE(red->responder(1, "CLI\tana\tclave"), ping_ana());
        Database otro;
        QCOMPARE(otro.open(red->datos.db().path(), ConnectedDatabase::clave()), Database::OpenResult::Ok);
        QVERIFY(otro.exec(QStringLiteral("BEGIN IMMEDIATE")));
        const qint64 esperado = red->datos.db().busyWaitedMs();
        const QString fallo = texto_principal("NoGuardaPass");

        QCOMPARE(red->responder(1, "SETPASS\tnueva\t"), ping_ana());
        QCOMPARE(red->datos.db().busyWaitedMs(), esperado);
        QTRY_VERIFY(red->errores.filter(fallo).size() == 1);
        QVERIFY(!red->errores.join(QLatin1Char('\n')).contains(QStringLiteral("nueva")));
        QCOMPARE(red->pass_guardada(QStringLiteral("ANA")), QStringLiteral("CLAVE"));
        QCOMPARE(red->puesto(1)->pass_sesion, QStringLiteral("clave"));

        QVERIFY(otro.exec(QStringLiteral("ROLLBACK")));
        QCOMPARE(red->responder(1, "SETPASS\tnueva\t"), QByteArray("SETPASS\t1"));
        QCOMPARE(red->pass_guardada(QStringLiteral("ANA")), QStringLiteral("nueva"));
        QCOMPARE(red->datos.db().busyWaitedMs(), esperado);
    }

    // Every control character (TAB only splits the fields) and DEL, anywhere in the new
    // password, in the free change and in the forced one: refused, nothing stored, the session
    // keeps its password. A printable password is taken afterwards.
    void controlCharactersAreRefused()
    {
        QByteArray codigos;
        for (int c = 0; c < 0x20; ++c) {
            if (c != '\t')
                codigos.append(char(c));
        }
        codigos.append('\x7f');
        QCOMPARE(red->responder(1, "CLI\tana\tclave"), ping_ana());
        for (const char c : std::as_const(codigos)) {
            const QByteArray k(1, c);
            for (const QByteArray &nueva : QByteArrayList{k + "abc", "ab" + k + "c", "abc" + k}) {
                QCOMPARE(red->responder(1, "SETPASS\t" + nueva + '\t'), QByteArray("SETPASS\t0"));
            }
        }
        QCOMPARE(red->pass_guardada(QStringLiteral("ANA")), QStringLiteral("CLAVE"));
        QCOMPARE(red->puesto(1)->pass_sesion, QStringLiteral("clave"));
        QCOMPARE(red->responder(1, "SETPASS\tnueva\t"), QByteArray("SETPASS\t1"));
        QCOMPARE(red->pass_guardada(QStringLiteral("ANA")), QStringLiteral("nueva"));

        // The forced change after code 21: the same.
        QCOMPARE(red->responder(2, "CLI\tcambio\tvieja"), QByteArray("CLI\t21"));
        QCOMPARE(red->responder(2, "SETPASS\tes" + QByteArray("\x1bp\0\x19\xfa", 5) + "\t1"), QByteArray("SETPASS\t0"));
        QCOMPARE(red->pass_guardada(QStringLiteral("CAMBIO")), QStringLiteral("VIEJA"));
        QVERIFY(red->intropass(QStringLiteral("CAMBIO")));
        QVERIFY(red->errores.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestSetpass)
#include "test_setpass.moc"
