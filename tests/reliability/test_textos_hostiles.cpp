// Hostile text in every field a station or the operator fills: quotes, CR, LF, TAB, control
// bytes, the whole upper half of Windows-1252 and SQL look-alikes in logins, passwords, chat
// texts and print job names. Each travels over the wire, into the database and the activity
// log, and comes back as the protocol allows: TAB only ever splits fields, and on the way to a
// station the CR that ends every text is the only byte that cannot be told from the text. A new
// password a station sets with a control character in it is refused.
#include "SalaEnRed.h"

#include "Cp1252.h"
#include "URegistroActividad.h"

#include <QTest>

#include <algorithm>

Q_DECLARE_METATYPE(QByteArray)

namespace {

// Every byte but NUL and TAB, in a run.
QByteArray todo_menos_tab()
{
    QByteArray b;
    for (int c = 1; c < 256; ++c) {
        if (c != '\t')
            b.append(char(c));
    }
    return b;
}

QString texto(const QByteArray &alambre)
{
    return Cp1252::toUnicode(alambre);
}

} // namespace

class TestTextosHostiles : public QObject
{
    Q_OBJECT

    // All that the agent received, the CRs that end the texts put back.
    static QByteArray flujo(FakeAgent &a)
    {
        QByteArray todo;
        for (const QByteArray &t : a.texts())
            todo += t + '\r';
        return todo;
    }

    static bool esperar_flujo(FakeAgent &a, const QByteArray &contenido)
    {
        for (int i = 0; i < 250; ++i) {
            if (flujo(a).contains(contenido))
                return true;
            a.waitForTexts(int(a.texts().size()) + 1, 20);
        }
        return false;
    }

    static QByteArray ids() { return QByteArrayLiteral("127.0.0.1\t127.0.0.1\t"); }

    // A text as the wire carries it: a CR inside it goes as a blank.
    static QByteArray en_alambre(QByteArray texto) { return texto.replace('\r', ' '); }

    // The use fields of a PING for login and password.
    static QByteArray campos_uso(const QByteArray &login, const QByteArray &pass)
    {
        return '\t' + en_alambre(login) + '\t' + en_alambre(pass) + "\t0\t0123456789\t";
    }

private slots:
    void initTestCase() { qRegisterMetaType<TTareaCliente *>(); }

    void viajanYVuelvenComoPermiteElProtocolo_data()
    {
        QTest::addColumn<QByteArray>("login");
        QTest::addColumn<QByteArray>("pass");
        QTest::addColumn<QByteArray>("nueva");
        QTest::addColumn<QByteArray>("chat");
        QTest::addColumn<QByteArray>("impresora");
        QTest::addColumn<QByteArray>("documento");

        QTest::newRow("quotes") << QByteArray("o'Bri\"en") << QByteArray("q'\"x'") << QByteArray("'\"--'\"x")
                                << QByteArray("dijo \"hola\"\ty 'adios'\t'\"") << QByteArray("HP \"Sala\" 'B'")
                                << QByteArray("Informe \"final\" de 'Ana'.doc");
        QTest::newRow("line breaks") << QByteArray("a\rb\nc") << QByteArray("p\r\nq") << QByteArray("n\r\nu\re\nv")
                                     << QByteArray("uno\rdos\nTRES\r\n\tcuatro\r") << QByteArray("Impr\r\nesora")
                                     << QByteArray("linea1\nlinea2\rlinea3");
        QTest::newRow("windows-1252") << QByteArray("Mu\xf1oz\x80\x8e\x9c") << QByteArray("a\xf1o\xff\xe9")
                                      << QByteArray("\xe0\xe9\xee\xf5\xfc\x80\x85\x99\x9f\xbf")
                                      << QByteArray("Qu\xe9 tal, se\xf1or \x93Pe\xf1" "a\x94 \x80 100")
                                      << QByteArray("Impresora de direcci\xf3n")
                                      << QByteArray("Presupuesto a\xf1o 2026 \x96 versi\xf3n \x80.xls");
        QTest::newRow("binary junk") << QByteArray("z\x01\x02\x1b\x7f\x81\x8d\x8f\x90z") << QByteArray("y\x1b[0m\x9dy")
                                     << QByteArray("w\x03\x04\x05\x0b\x0c\x0e\x1f\xa0w")
                                     << QByteArray("\t") + todo_menos_tab() + '\t' + todo_menos_tab()
                                     << todo_menos_tab().mid(32, 60) << todo_menos_tab();
        QTest::newRow("sql") << QByteArray("x';DROP--") << QByteArray("' OR ''='") << QByteArray("');--")
                             << QByteArray("'); DELETE FROM cuentas; --") << QByteArray("a' OR 1=1")
                             << QByteArray("Robert'); DROP TABLE movcuentas;--");
    }

    void viajanYVuelvenComoPermiteElProtocolo()
    {
        QFETCH(QByteArray, login);
        QFETCH(QByteArray, pass);
        QFETCH(QByteArray, nueva);
        QFETCH(QByteArray, chat);
        QFETCH(QByteArray, impresora);
        QFETCH(QByteArray, documento);
        const QString cuenta = texto(login);

        SalaEnRed s;
        QVERIFY(s.puesto_en_bd(1, QStringLiteral("127.0.0.1")));
        QVERIFY(s.cuenta_en_bd(cuenta, texto(pass), "2", 3600));
        QVERIFY2(s.arrancar(), qPrintable(s.errores.join(QLatin1Char('\n'))));
        FakeAgent *a = s.agente(1);
        QVERIFY(a);

        // The login finds the account, and the PING carries login and password back.
        QVERIFY(s.enviar(*a, ids() + "CLI\t" + login + '\t' + pass));
        QCOMPARE(s.puesto(1)->estado_puesto, quint8(PREPAGO));
        QCOMPARE(s.puesto(1)->cuenta_sesion, cuenta);
        s.segundos(1);
        QVERIFY(esperar_flujo(*a, "PING\tPREPAGO\t0\t1:00:00\t0" + campos_uso(login, pass)));

        // The station's row keeps them, and a restart brings them back.
        s.segundos(61);
        QString error;
        QVERIFY2(s.consola->registro().guardar_puestos(&error), qPrintable(error));
        QCOMPARE(s.valor("SELECT cuenta FROM puestos WHERE npuesto = 1").toString(), cuenta);
        QCOMPARE(s.valor("SELECT pass FROM puestos WHERE npuesto = 1").toString(), texto(pass));
        {
            TSala otra;
            QVERIFY(TRegistroPuestos(otra, s.datos).cargar_puestos(false, &error));
            QCOMPARE(otra.lista_puestos.buscar(1)->cuenta_sesion, cuenta);
            QCOMPARE(otra.lista_puestos.buscar(1)->pass_sesion, texto(pass));
            QVERIFY(otra.cuenta_activa(cuenta));
        }

        // A new password from the station is stored as sent and carried by the next PINGs; one
        // with a control character, which a receipt would send to the printer as a command, is
        // refused and the old one stays.
        const bool admitida = std::none_of(nueva.cbegin(), nueva.cend(),
                                           [](char c) { return uchar(c) < 0x20 || uchar(c) == 0x7f; });
        const QByteArray vigente = admitida ? nueva : pass;
        QVERIFY(s.enviar(*a, ids() + "SETPASS\t" + nueva + '\t'));
        QVERIFY(esperar_flujo(*a, admitida ? "\rSETPASS\t1\r" : "\rSETPASS\t0\r"));
        QCOMPARE(s.valor("SELECT Pass FROM cuentas WHERE Login = ?", {cuenta}).toString(), texto(vigente));
        QVERIFY(esperar_flujo(*a, campos_uso(login, vigente)));

        // Chat from the station reaches the conversation queue whole, TABs and all.
        QSignalSpy recibido(s.supervision, &TSupervision::mensaje_recibido);
        QVERIFY(s.enviar(*a, ids() + "MSG\t" + chat));
        s.segundos(1);
        QCOMPARE(recibido.count(), 1);
        QCOMPARE(recibido.first().at(1).toString(), texto(chat));

        // Chat to the station: the bytes as typed, but a CR in it can never end the text early.
        QVERIFY(s.acciones->enviar_mensaje(1, texto(chat)));
        QVERIFY(esperar_flujo(*a, "\rMSG\t" + en_alambre(chat) + '\r'));

        // Print jobs: the names in the fields as sent, and back in the console's answer.
        QVERIFY(s.enviar(*a, ids() + "IMPPAU\t" + impresora + "\t12\t" + documento + "\t3\t2"));
        QCOMPARE(s.impresion.trabajos.size(), 1);
        QCOMPARE(s.impresion.trabajos.first(), (QStringList{texto(impresora), QStringLiteral("12"),
                                                        texto(documento), QStringLiteral("3"),
                                                        QStringLiteral("2")}));
        QVERIFY(s.enviar(*a, ids() + "IMPCON\t2\t" + impresora + "\t12\t"));
        QCOMPARE(s.impresion.confirmaciones.value(0).value(1), texto(impresora));
        {
            auto bloqueo = s.sala->lista_puestos.bloquear();
            TTareaCliente *p = s.puesto(1);
            p->impcon_accion = 2;
            p->impcon_impresora = texto(impresora);
            p->impcon_trabajo = 12;
            p->poner_orden(ORDEN_IMPCON);
        }
        QVERIFY(esperar_flujo(*a, "\rIMPCON\t2\t" + en_alambre(impresora) + "\t12\r"));

        // The end of the use: the log line, the journal and the credit name the account.
        QVERIFY(s.enviar(*a, ids() + "CLINO\t"));
        s.segundos(1);
        QCOMPARE(s.valor("SELECT count(*) FROM movcuentas WHERE CUENTA = ?", {cuenta}).toInt(), 1);
        const int usados = s.valor("SELECT SALDOTI_MOV_BONO FROM movcuentas").toInt();
        QCOMPARE(usados, 62);
        QCOMPARE(s.valor("SELECT BonoTiempo FROM cuentas WHERE Login = ?", {cuenta}).toInt(), 3600 - usados);
        QStringList lineas;
        QVERIFY2(RegistroActividad::leer_registro(RegistroActividad::fichero_del_dia(s.reloj.today()),
                                                  &lineas, &error), qPrintable(error));
        QCOMPARE(lineas.size(), 1);
        const QStringList campos = RegistroActividad::campos(lineas.first());
        QCOMPARE(campos.size(), 9);
        QCOMPARE(campos.at(3), cuenta);
        QCOMPARE(campos.at(5), QString::number(usados));

        // The password in force opens the account again.
        s.segundos(1);
        QVERIFY(s.enviar(*a, ids() + "CLI\t" + login + '\t' + vigente));
        QCOMPARE(s.puesto(1)->cuenta_sesion, cuenta);
        QVERIFY(s.errores.isEmpty());
    }

    // Text that the code page cannot hold reaches a station as '?', never as other bytes.
    void lettersOutsideTheCodePageGoOutAsQuestionMarks()
    {
        SalaEnRed s;
        QVERIFY(s.puesto_en_bd(1, QStringLiteral("127.0.0.1")));
        QVERIFY(s.arrancar());
        FakeAgent *a = s.agente(1);
        QVERIFY(a && s.enviar(*a, ids() + "HOLA\t"));
        QVERIFY(a->waitForTexts(1));
        QVERIFY(s.acciones->enviar_mensaje(1, QStringLiteral("\u0141\u00f3d\u017e \u4e2d \U0001F600 ok")));
        QVERIFY(esperar_flujo(*a, "\rMSG\t?\xf3" "d\x9e ? ? ok\r"));
    }
};

QTEST_GUILESS_MAIN(TestTextosHostiles)
#include "test_textos_hostiles.moc"
