#include "Ufrmopciones.h"

#include "BoxRecorder.h"
#include "ConnectedDatabase.h"
#include "Derechos.h"
#include "IniFile.h"
#include "Paths.h"
#include "SumideroSmtp.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTcpServer>
#include <QTest>

class TestOpciones : public QObject
{
    Q_OBJECT

private slots:
    void derechos_data();
    void derechos();
    void guardar_desde_la_ventana();
    void prueba_de_correo_data();
    void prueba_de_correo();
    void escape_suelta_la_ventana();
};

namespace {

const char *const kDerechos[] = {"CONFOP", "CONFCUE", "CONFESQ", "CONFCON", "CONFBON",
                                 "CONFBONCOPIAS", "CONFTIC", "CONFPRINTER", "CONFLOGS"};

struct Ventana
{
    ConnectedDatabase bd;
    TDerechos derechos{bd.datos};
    Tfrmopciones dialogo{bd.datos, derechos};
    explicit Ventana(const QString &operador = QStringLiteral("MARTA"))
    {
        dialogo.operador = [operador] { return operador; };
        dialogo.pausa_ms = 0;
    }
};

} // namespace

void TestOpciones::derechos_data()
{
    QTest::addColumn<int>("entrada");
    QTest::addColumn<QString>("derecho");   // the one right the operator holds; empty: no row
    QTest::addColumn<bool>("abre");
    for (int e = 0; e <= 8; ++e) {
        const QString propio = QString::fromLatin1(kDerechos[e]);
        const QString otro = QString::fromLatin1(kDerechos[(e + 1) % 9]);
        QTest::addRow("entrada %d con su derecho", e) << e << propio << true;
        QTest::addRow("entrada %d con otro derecho", e) << e << otro << false;
        QTest::addRow("entrada %d sin operador", e) << e << QString() << false;
    }
}

// Each entry asks for its own right: the page, or one refusal box; no operator row: nothing.
void TestOpciones::derechos()
{
    QFETCH(int, entrada);
    QFETCH(QString, derecho);
    QFETCH(bool, abre);
    Ventana v;
    if (!derecho.isEmpty())
        QVERIFY(v.bd.db().exec(QStringLiteral("INSERT INTO operadores (NOMBRE, PASS, %1) VALUES ('Marta', 'x', 1)").arg(derecho)));
    BoxRecorder cajas;
    QCOMPARE(v.dialogo.preparar(entrada), abre);
    if (abre) {
        QVERIFY(cajas.boxes.isEmpty());
        if (entrada == 8) {
            QVERIFY(!v.dialogo.Pages1->isVisibleTo(&v.dialogo));
            QCOMPARE(v.dialogo.Pages2->currentWidget()->objectName(), QStringLiteral("TlogsProgramados"));
        } else {
            QVERIFY(!v.dialogo.Pages2->isVisibleTo(&v.dialogo));
            QCOMPARE(v.dialogo.Pages1->currentIndex(), entrada);
        }
    } else if (derecho.isEmpty()) {
        QVERIFY(cajas.boxes.isEmpty());
    } else {
        QCOMPARE(cajas.boxes.size(), 1);
        QCOMPARE(cajas.boxes[0].caption, v.dialogo.traductor().text(QStringLiteral("Atencion")));
        QCOMPARE(cajas.boxes[0].text, QStringLiteral("MARTA:\r\r") + v.dialogo.traductor().text(QStringLiteral("NoPermiso")));
        QCOMPARE(cajas.boxes[0].icon, MessageBox::Icon::Warning);
    }
}

// The controls reach the copy and back: placeholders, Cancel, the validation-first refusal and
// autentificacion written only from the mail entry.
void TestOpciones::guardar_desde_la_ventana()
{
    Ventana v;
    QVERIFY(v.bd.db().exec(QStringLiteral("UPDATE operadores SET CONFOP = 1, CONFCUE = 1, CONFLOGS = 1, CONFTIC = 1")));
    QVERIFY(v.bd.db().exec(QStringLiteral("INSERT INTO operadores (NOMBRE, PASS, CONFOP, CONFCUE, CONFLOGS, CONFTIC) "
                                          "VALUES ('marta', 'x', 1, 1, 1, 1)")));
    QVERIFY(v.bd.db().exec(QStringLiteral("INSERT INTO bonos (CODIGO, DESCRIPCION, PRECIO, tiempo_bono) VALUES "
                                          "('B1', 'Una hora', 0, 60), ('B2', 'Dos horas', 0, 120)")));
    QVERIFY(v.bd.db().exec(QStringLiteral("UPDATE webconfig SET frecuencia = 7, port = '25'")));
    QVERIFY(v.bd.db().exec(QStringLiteral("UPDATE opciones SET ini_time = 'B2', alarmaprepago = 60")));
    BoxRecorder cajas;

    // Page 1: the combo by row, "ninguno" first; an empty password stores ten blanks.
    QVERIFY(v.dialogo.preparar(1));
    QCOMPARE(v.dialogo.cmb_ini_time->currentIndex(), 2);
    QCOMPARE(v.dialogo.cmb_ini_time->itemText(0), v.dialogo.traductor().text(QStringLiteral("ninguno")));
    v.dialogo.cmb_ini_time->setCurrentIndex(1);
    v.dialogo.Edit_pass->clear();
    v.dialogo.btnOKClick();
    QCOMPARE(v.bd.datos.opcion(QStringLiteral("ini_time")).toString(), QStringLiteral("B1"));
    QCOMPARE(v.bd.datos.opcion(QStringLiteral("pass_ini")).toString(), QString(10, QLatin1Char(' ')));
    QVERIFY(!IniFile(Paths::setupIni()).valueExists(QStringLiteral("SMTP"), QStringLiteral("autentificacion")));
    QVERIFY(v.dialogo.preparar(1));
    QCOMPARE(v.dialogo.Edit_pass->text(), QString());

    // Page 0 with no row height: a message, nothing written.
    QVERIFY(v.dialogo.preparar(0));
    v.dialogo.DBEdit3->setText(QStringLiteral("500"));
    v.dialogo.ComboAlto->setCurrentIndex(-1);
    v.dialogo.btnOKClick();
    QCOMPARE(cajas.boxes.size(), 1);
    QCOMPARE(v.bd.datos.opcion(QStringLiteral("alarmaprepago")).toInt(), 60);
    QVERIFY(!IniFile(Paths::configIni()).valueExists(QStringLiteral("JvContenidoStringGrid"), QStringLiteral("RowHeight")));
    // Apply then Cancel keeps what Apply wrote; Cancel alone drops the edit.
    v.dialogo.ComboAlto->setCurrentIndex(0);
    v.dialogo.BtnaplicarClick();
    QCOMPARE(v.bd.datos.opcion(QStringLiteral("alarmaprepago")).toInt(), 500);
    v.dialogo.DBEdit3->setText(QStringLiteral("900"));
    v.dialogo.btnCancelarClick();
    QCOMPARE(v.bd.datos.opcion(QStringLiteral("alarmaprepago")).toInt(), 500);
    QVERIFY(v.dialogo.preparar(0));
    QCOMPARE(v.dialogo.DBEdit3->text(), QStringLiteral("500"));

    // Mail: 7 loads with no selection and is saved as 5; an empty port as one blank.
    QVERIFY(v.dialogo.preparar(8));
    QCOMPARE(v.dialogo.cmbfrecuencia->currentIndex(), -1);
    v.dialogo.DBEditPort->clear();
    v.dialogo.chk_autentif->setChecked(true);
    QVERIFY(v.dialogo.BtnConfig->isEnabled());
    v.dialogo.btnOKClick();
    QCOMPARE(v.bd.datos.webconfig(QStringLiteral("frecuencia")).toInt(), 5);
    QCOMPARE(v.bd.datos.webconfig(QStringLiteral("port")).toString(), QStringLiteral(" "));
    QVERIFY(IniFile(Paths::setupIni()).readBool(QStringLiteral("SMTP"), QStringLiteral("autentificacion")));

    // Page 6: cut codes above 255 cannot be typed.
    QVERIFY(v.dialogo.preparar(6));
    QLineEdit *e1 = v.dialogo.codigos.at(0);
    e1->clear();
    QTest::keyClicks(e1, QStringLiteral("999"));
    QVERIFY(e1->text() != QStringLiteral("999"));
}

void TestOpciones::prueba_de_correo_data()
{
    QTest::addColumn<QString>("de");
    QTest::addColumn<QString>("sumidero");   // "-": nothing listening; "x": port not a number
    QTest::addColumn<QString>("caja");       // the box's key, or empty
    QTest::addColumn<QStringList>("textos");  // the status window's texts in order
    QTest::newRow("sin remitente") << QString() << QStringLiteral("-") << QStringLiteral("field_de") << QStringList();
    QTest::newRow("nada escucha") << QStringLiteral("Sala") << QStringLiteral("-") << QString() << QStringList{QStringLiteral("fallo2")};
    QTest::newRow("puerto no numérico") << QStringLiteral("Sala") << QStringLiteral("x") << QString() << QStringList{QStringLiteral("fallo2")};
    QTest::newRow("RCPT rechazado") << QStringLiteral("Sala") << QStringLiteral("--refuse-rcpt") << QString() << QStringList{QStringLiteral("fallo1")};
    QTest::newRow("aceptado") << QStringLiteral("Sala") << QString() << QString()
                              << QStringList{QStringLiteral("eje"), QStringLiteral("fin1")};
}

// The test button: the typed values, its window's texts, then the window closes.
void TestOpciones::prueba_de_correo()
{
    QFETCH(QString, de);
    QFETCH(QString, sumidero);
    QFETCH(QString, caja);
    QFETCH(QStringList, textos);
    if (!SumideroSmtp::disponible()) {
        if (SumideroSmtp::exigido())
            QFAIL(SumideroSmtp::falta());
        QSKIP(SumideroSmtp::falta());
    }
    Ventana v;
    QVERIFY(v.bd.db().exec(QStringLiteral("INSERT INTO operadores (NOMBRE, PASS, CONFLOGS) VALUES ('MARTA', 'x', 1)")));
    QVERIFY(v.dialogo.preparar(8));
    std::unique_ptr<SumideroSmtp> s;
    QString puerto;
    if (sumidero == QLatin1String("-")) {
        QTcpServer libre;
        QVERIFY(libre.listen(QHostAddress::LocalHost));
        puerto = QString::number(libre.serverPort());
    } else if (sumidero == QLatin1String("x")) {
        puerto = QStringLiteral("25a");
    } else {
        s = std::make_unique<SumideroSmtp>(sumidero.isEmpty() ? QStringList() : QStringList{sumidero});
        QVERIFY(s->puerto() > 0);
        puerto = QString::number(s->puerto());
    }
    // Typed, not saved.
    v.dialogo.DBEditDe->setText(de);
    v.dialogo.DBEditTo1->setText(QStringLiteral("a@x.org"));
    v.dialogo.DBEditSmtp->setText(QStringLiteral("127.0.0.1"));
    v.dialogo.DBEditPort->setText(puerto);
    v.dialogo.pausa_ms = 50;
    BoxRecorder cajas;
    v.dialogo.ProbarClick();
    if (!caja.isEmpty()) {
        QCOMPARE(cajas.boxes.size(), 1);
        QCOMPARE(cajas.boxes[0].text, v.dialogo.traductor().text(caja));
        QVERIFY(!v.dialogo.frmenvio);
        return;
    }
    QPointer<TFrmenvio> ventana = v.dialogo.frmenvio;
    QVERIFY(ventana);
    QStringList esperados;
    for (const QString &k : textos)
        esperados << (k == QLatin1String("fin1") ? ventana->traductor().text(k) + QStringLiteral("a@x.org")
                                                 : ventana->traductor().text(k));
    QStringList vistos;
    connect(ventana.data(), &TFrmenvio::mostrado, this, [&vistos](const QString &t) { vistos << t; });
    QTRY_VERIFY_WITH_TIMEOUT(!ventana, 30000);
    QCOMPARE(vistos, esperados);
}

// A worker that ends after Escape closed its window changes nothing.
void TestOpciones::escape_suelta_la_ventana()
{
    if (!SumideroSmtp::disponible()) {
        if (SumideroSmtp::exigido())
            QFAIL(SumideroSmtp::falta());
        QSKIP(SumideroSmtp::falta());
    }
    Ventana v;
    QVERIFY(v.bd.db().exec(QStringLiteral("INSERT INTO operadores (NOMBRE, PASS, CONFLOGS) VALUES ('MARTA', 'x', 1)")));
    QVERIFY(v.dialogo.preparar(8));
    SumideroSmtp s;
    v.dialogo.DBEditDe->setText(QStringLiteral("Sala"));
    v.dialogo.DBEditTo1->setText(QStringLiteral("a@x.org"));
    v.dialogo.DBEditSmtp->setText(QStringLiteral("127.0.0.1"));
    v.dialogo.DBEditPort->setText(QString::number(s.puerto()));
    v.dialogo.pausa_ms = 200;
    QSignalSpy fin(&v.dialogo.avisos(), &TAvisosCorreo::prueba_terminada);
    v.dialogo.ProbarClick();
    QPointer<TFrmenvio> ventana = v.dialogo.frmenvio;
    QVERIFY(ventana);
    QTest::keyClick(ventana, Qt::Key_Escape);
    QTRY_VERIFY(!ventana);
    QVERIFY(fin.wait(30000));
    QCoreApplication::processEvents();
    QCOMPARE(s.mensajes(1).size(), 1);
}

QTEST_MAIN(TestOpciones)
#include "test_opciones.moc"
