#include "LoginEnRed.h"

#include "URegistroActividad.h"

#include <QTest>

// Logins of accounts at stations over the wire: every answer a station can get, the record
// it leaves, and the time an account is granted by its schedule and its limits.
class TestLogin : public PruebaLoginEnRed
{
    Q_OBJECT

    static QByteArray ping(const char *estado, const char *tiempo, const char *cuenta,
                           const char *pass, int nivel = 0)
    {
        return QByteArray("PING\t") + estado + "\t0\t" + tiempo + "\t0\t" + cuenta + '\t' + pass +
               "\t0\t0123456789\t" + QByteArray::number(nivel);
    }

private slots:
    void respuestas_data()
    {
        QTest::addColumn<int>("puesto");
        QTest::addColumn<QDateTime>("ahora");
        QTest::addColumn<QByteArray>("carga");
        QTest::addColumn<QByteArray>("respuesta");
        QTest::addColumn<int>("concedidos");   // -1: refused, the record keeps its fields

        const QByteArray credito = ping("PREPAGO", "1:00:00", "ana", "clave", 3);
        const QByteArray no = "NOCLI\t";
        const struct {
            const char *nombre;
            int puesto;
            bool domingo;   // else Wednesday
            int hora, minuto;
            QByteArray carga, respuesta;
            int concedidos;
        } casos[] = {
            {"account with credit", 1, false, 10, 0, "CLI\tana\tclave", credito, 3600},
            {"login cut to 10 then trimmed", 1, false, 10, 0, "CLI\t   ana    xyz\t  clave  ", credito, 3600},
            {"password compared with a-z as capitals", 1, false, 10, 0, "CLI\tAna\tcLaVe",
             ping("PREPAGO", "1:00:00", "Ana", "cLaVe", 3), 3600},
            {"wrong password", 1, false, 10, 0, "CLI\tana\tclav", no + '1', -1},
            {"no such account", 1, false, 10, 0, "CLI\tnadie\tx", no + '2', -1},
            {"deactivated", 1, false, 10, 0, "CLI\tdesact\tx", no + '3', -1},
            {"created 30 days ago", 1, false, 10, 0, "CLI\tvieja30\tx",
             ping("OCUPADO", "0:00:00", "vieja30", "x"), 0},
            {"created 31 days ago", 1, false, 10, 0, "CLI\tvieja31\tx", no + "13", -1},
            {"access code never expires", 1, false, 10, 0, "CLI\tcodigo9\tx",
             ping("OCUPADO", "0:00:00", "codigo9", "x"), 0},
            {"type 1 without limits", 1, false, 10, 0, "CLI\tlibre1\tx", no + '4', -1},
            {"no credit left", 1, false, 10, 0, "CLI\tsinbono\tx", no + '4', -1},
            {"must set a password", 1, false, 10, 0, "CLI\tcambio\tvieja", "CLI\t21", -1},
            {"must set a password, wrong password", 1, false, 10, 0, "CLI\tcambio\tmala", no + '1', -1},
            {"bands 9-14 and 14-18 at 13:00, credit smaller", 1, false, 13, 0, "CLI\thorario\tx",
             ping("PREPAGO", "2:00:00", "horario", "x"), 7200},
            {"bands 9-14 and 14-18 at 13:00, type 1", 1, false, 13, 0, "CLI\thoras1\tx",
             ping("PREPAGO", "5:00:00", "horas1", "x"), 18000},
            {"no band at 18:30", 1, false, 18, 30, "CLI\thorario\tx", no + '4', -1},
            {"Sunday 21:00 runs on into Monday", 1, true, 21, 0, "CLI\tdomingo\tx",
             ping("PREPAGO", "4:00:00", "domingo", "x"), 14400},
            {"Sunday 23:00 ends at midnight", 1, true, 23, 0, "CLI\tdomingo\tx",
             ping("PREPAGO", "1:00:00", "domingo", "x"), 3600},
            {"Sunday 19:00 outside", 1, true, 19, 0, "CLI\tdomingo\tx", no + '4', -1},
            {"daily limit, 50 of 60 used", 1, false, 10, 0, "CLI\tdiario\tx",
             ping("PREPAGO", "0:10:00", "diario", "x"), 600},
            {"weekly limit cuts the daily one", 1, false, 10, 0, "CLI\tsemanal\tx",
             ping("PREPAGO", "0:05:00", "semanal", "x"), 300},
            {"monthly limit", 1, false, 10, 0, "CLI\tmensual\tx",
             ping("PREPAGO", "0:05:00", "mensual", "x"), 300},
            {"daily limit used up", 1, false, 10, 0, "CLI\tagotado\tx", no + '4', -1},
            {"account in use elsewhere", 1, false, 10, 0, "CLI\tenuso\tx", no + '5', -1},
            {"busy station", 4, false, 10, 0, "CLI\tana\tclave", no + '5', -1},
            {"free station, last use not charged", 5, false, 10, 0, "CLI\tana\tclave", no + '5', -1},
            {"free-use station", 3, false, 10, 0, "CLI\tana\tclave", no + '2', -1},
        };
        for (const auto &c : casos) {
            const QDate dia = c.domingo ? LoginEnRed::domingo() : LoginEnRed::miercoles();
            QTest::newRow(c.nombre) << c.puesto << QDateTime(dia, QTime(c.hora, c.minuto)) << c.carga
                                    << c.respuesta << c.concedidos;
        }
    }

    void respuestas()
    {
        QFETCH(int, puesto);
        QFETCH(QDateTime, ahora);
        QFETCH(QByteArray, carga);
        QFETCH(QByteArray, respuesta);
        QFETCH(int, concedidos);
        red->reloj.setNow(ahora);
        TTareaCliente *p = red->puesto(puesto);
        const quint8 estado = p->estado_puesto;
        const QString cuenta = p->cuenta_sesion;
        const QStringList activas = red->sala.cuentas_activas();

        QCOMPARE(red->responder(puesto, carga), respuesta);
        QVERIFY(red->errores.isEmpty());
        QVERIFY(red->login.logins_en_validacion().isEmpty());
        if (concedidos < 0) {
            QCOMPARE(p->estado_puesto, estado);
            QCOMPARE(p->cuenta_sesion, cuenta);
            QCOMPARE(red->sala.cuentas_activas(), activas);
            return;
        }
        QCOMPARE(p->segundos_concedidos, concedidos);
        QCOMPARE(p->tiempo_ms, p->estado_puesto == PREPAGO ? concedidos * 1000 : 0);
        QVERIFY(red->sala.cuentas_activas().contains(p->cuenta_sesion));
        QCOMPARE(red->sala.cuentas_activas().size(), activas.size() + 1);
    }

    void acceptedRecordCarriesTheAccount()
    {
        QCOMPARE(red->responder(1, "CLI\tana\tclave"), ping("PREPAGO", "1:00:00", "ana", "clave", 3));
        TTareaCliente *p = red->puesto(1);
        QCOMPARE(p->tipo_cuenta, QStringLiteral("2"));
        QCOMPARE(p->credito_segundos, 3600);
        QCOMPARE(p->credito_copias, 5);
        QCOMPARE(p->pausar_trabajos, false);
        QCOMPARE(p->cambio_obligado, false);

        QCOMPARE(red->responder(2, "CLI\tvieja30\tx"), ping("OCUPADO", "0:00:00", "vieja30", "x"));
        QCOMPARE(red->puesto(2)->credito_copias, -1);
        QCOMPARE(red->puesto(2)->pausar_trabajos, true);
    }

    void accountFreedByItsChargeLogsInAgain()
    {
        QCOMPARE(red->responder(1, "CLI\tana\tclave"), ping("PREPAGO", "1:00:00", "ana", "clave", 3));
        QCOMPARE(red->responder(2, "CLI\tANA\tclave"), QByteArray("NOCLI\t5"));
        // The user at station 1 ends the use; the next tick charges it.
        QCOMPARE(red->responder(1, "CLINO\t"), QByteArray("PING\tLIBRE\t"));
        QVERIFY(!red->sala.cuenta_activa(QStringLiteral("ana")));
        QCOMPARE(red->responder(2, "CLI\tANA\tclave"), ping("PREPAGO", "1:00:00", "ANA", "clave", 3));
    }

    // A station guessing passwords: the fifth refusal within a minute holds the station and the
    // account back for 10 s, the next block for 20 s. Meanwhile the right password gets the
    // wrong-password code unchecked, and another station's login is answered. An accepted
    // login starts its own account's count again, not the station's. Each block is told
    // (station, account or none, seconds) and written to the daily log as event 8.
    void aGuessingStationIsHeldBackWhileOthersAreAnswered()
    {
        QSignalSpy frenados(&red->login, &TLoginPuesto::login_frenado);
        const auto adivinar = [&](int puesto, int veces) {
            for (int i = 0; i < veces; ++i) {
                red->reloj.advance(1000);
                QCOMPARE(red->responder(puesto, "CLI\tana\tmala" + QByteArray::number(i)), QByteArray("NOCLI\t1"));
            }
        };
        const auto bloqueo = [](const char *cuenta, int segundos) {
            return QVariantList{1, QString::fromUtf8(cuenta), segundos};
        };
        adivinar(1, 4);
        QVERIFY(frenados.isEmpty());
        // Four refusals and the right password: in, and the account's count is gone.
        QCOMPARE(red->responder(1, "CLI\tana\tclave"), ping("PREPAGO", "1:00:00", "ana", "clave", 3));
        QCOMPARE(red->responder(1, "CLINO\t"), QByteArray("PING\tLIBRE\t"));
        adivinar(2, 4);
        QVERIFY(frenados.isEmpty());
        // The station kept its four: its fifth blocks it, and the account's fifth the account.
        adivinar(1, 1);
        QCOMPARE(frenados.size(), 2);
        QCOMPARE(frenados.at(0), bloqueo("", 10));
        QCOMPARE(frenados.at(1), bloqueo("ana", 10));

        // Held back: the right password, at this station or for this account, is not checked.
        QCOMPARE(red->responder(1, "CLI\tana\tclave"), QByteArray("NOCLI\t1"));
        QCOMPARE(red->responder(1, "CLI\tvieja30\tx"), QByteArray("NOCLI\t1"));
        QCOMPARE(red->responder(2, "CLI\tANA\tclave"), QByteArray("NOCLI\t1"));
        QCOMPARE(red->puesto(1)->estado_puesto, quint8(LIBRE));
        // Another account at another station is answered at once.
        QCOMPARE(red->responder(2, "CLI\tvieja30\tx"), ping("OCUPADO", "0:00:00", "vieja30", "x"));
        QCOMPARE(frenados.size(), 2);

        // After the delay: five more refusals double it.
        red->reloj.advance(10 * 1000);
        adivinar(1, 5);
        QCOMPARE(frenados.size(), 4);
        QCOMPARE(frenados.at(2), bloqueo("", 20));
        QCOMPARE(frenados.at(3), bloqueo("ana", 20));
        red->reloj.advance(20 * 1000);
        QCOMPARE(red->responder(1, "CLI\tana\tclave"), ping("PREPAGO", "1:00:00", "ana", "clave", 3));
        QCOMPARE(red->login.freno().contados(), 2);   // stations 1 and 2
        QCOMPARE(red->responder(1, "CLINO\t"), QByteArray("PING\tLIBRE\t"));
        adivinar(1, 5);
        QCOMPARE(frenados.size(), 6);
        QCOMPARE(frenados.at(4), bloqueo("", 40));
        QCOMPARE(frenados.at(5), bloqueo("ana", 10));

        QStringList lineas;
        QVERIFY(RegistroActividad::leer_registro(RegistroActividad::fichero_del_dia(red->reloj.today()), &lineas));
        QStringList frenos;
        for (const QString &l : std::as_const(lineas)) {
            const QStringList c = RegistroActividad::campos(l);
            if (c.value(2) == QLatin1String("8"))
                frenos << QStringList{c.value(1), c.value(3), c.value(4), c.value(5), c.value(8)}.join(QLatin1Char('|'));
        }
        QCOMPARE(frenos, (QStringList{QStringLiteral("1|||10|ADMIN"), QStringLiteral("1|ana||10|ADMIN"),
                                      QStringLiteral("1|||20|ADMIN"), QStringLiteral("1|ana||20|ADMIN"),
                                      QStringLiteral("1|||40|ADMIN"), QStringLiteral("1|ana||10|ADMIN")}));
        QVERIFY(red->errores.isEmpty());
    }

    // A customer who logs in and out as fast as the station lets him: five logins a minute are
    // checked and start a use, each charged and journalled; the next ones are answered as a
    // wrong password, unchecked, until the first of them is a minute old. Another station is
    // answered meanwhile.
    void aStationLogsInAtMostFiveTimesAMinute()
    {
        const QByteArray dentro = ping("PREPAGO", "1:00:00", "ana", "clave", 3);
        const auto usos = [this] {
            return red->datos.db().scalar(QStringLiteral("SELECT count(*) FROM movcuentas WHERE CUENTA = 'ana'")).toInt();
        };
        for (int i = 0; i < TFrenoLogin::kAceptados; ++i) {
            red->reloj.advance(1000);
            QCOMPARE(red->responder(1, "CLI\tana\tclave"), dentro);
            QCOMPARE(red->responder(1, "CLINO\t"), QByteArray("PING\tLIBRE\t"));
        }
        QCOMPARE(usos(), TFrenoLogin::kAceptados);
        for (int i = 0; i < 20; ++i)
            QCOMPARE(red->responder(1, "CLI\tana\tclave"), QByteArray("NOCLI\t1"));
        QCOMPARE(usos(), TFrenoLogin::kAceptados);
        QCOMPARE(red->responder(2, "CLI\tana\tclave"), dentro);
        QCOMPARE(red->responder(2, "CLINO\t"), QByteArray("PING\tLIBRE\t"));
        red->reloj.advance(TFrenoLogin::kVentanaMs - TFrenoLogin::kAceptados * 1000 + 1000);
        QCOMPARE(red->responder(1, "CLI\tana\tclave"), dentro);
        QCOMPARE(red->responder(1, "CLI\tvieja30\tx"), QByteArray("NOCLI\t5"));
        QVERIFY(red->errores.isEmpty());
    }

    void databaseErrorLeavesTheStationUnanswered()
    {
        QVERIFY(red->sql("ALTER TABLE cuentas RENAME TO cuentas_fuera"));
        TTareaCliente *p = red->puesto(1);
        QCOMPARE(red->responder(1, "CLI\tana\tclave"), QByteArray("PING\tLIBRE\t"));
        QCOMPARE(red->errores.size(), 1);
        QVERIFY(!red->errores.first().contains(QStringLiteral("clave")));
        QVERIFY(red->login.logins_en_validacion().isEmpty());
        QCOMPARE(p->estado_puesto, quint8(LIBRE));
    }

    void timeTopUpAsksTheSameRules()
    {
        red->reloj.setNow(QDateTime(LoginEnRed::miercoles(), QTime(13, 0)));
        const struct {
            const char *cuenta;
            qint32 entrada;
            int resultado;
            qint32 salida;
        } casos[] = {
            {"HORARIO", 0, 2, 18000},      // the bands alone
            {"HORARIO", 9000, 2, 9000},    // a new credit below them stays
            {"HORARIO", 90000, 2, 18000},  // one above is cut to them
            {"DIARIO", 90000, 2, 600},     // a daily limit replaces it
            {"AGOTADO", 500, 4, 500},      // refused: left as passed
            {"NADIE", 700, 2, 700},        // no such account: allowed, unchanged
            {"LIBRE1", 0, 2, 0},           // nothing limits it
        };
        for (const auto &c : casos) {
            qint32 segundos = c.entrada;
            int resultado = 0;
            QString error;
            QVERIFY2(red->login.tiempo_permitido(QString::fromUtf8(c.cuenta), segundos, resultado, &error),
                     qPrintable(error));
            QCOMPARE(resultado, c.resultado);
            QCOMPARE(segundos, c.salida);
        }
    }
};

QTEST_GUILESS_MAIN(TestLogin)
#include "test_login.moc"
