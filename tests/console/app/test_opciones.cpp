/*
 * Exercises the options dialog against a connected test database and the setup and config ini
 * files: saving from the controls, Apply, Cancel and Escape, the first-start font and ping values,
 * the layout of the mail page, and the mail test button against a local SMTP sink. Each test
 * builds a Ventana, which owns the database, the rights, a parent widget and the dialog. A test
 * either drives the dialog directly with preparar and btnOKClick, or opens it modally through
 * abrir and does its work from the callback that runs while it is up. The three mail tests skip
 * when SumideroSmtp is not available, or fail instead when the sink is required.
 */
#include "Ufrmopciones.h"

#include "BoxRecorder.h"
#include "ConnectedDatabase.h"
#include "Derechos.h"
#include "IniFile.h"
#include "ModalAnswer.h"
#include "Paths.h"
#include "SumideroSmtp.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTcpServer>
#include <QTest>

// QTest runs these slots in declaration order, and each _data slot supplies the rows for the test
// of the same name.
class TestOpciones : public QObject
{
    Q_OBJECT

private slots:
    void guardar_desde_la_ventana();
    void aplicar_y_cancelar();
    void primer_arranque_data();
    void primer_arranque();
    void una_pagina_de_correo();
    void prueba_de_correo_data();
    void prueba_de_correo();
    void prueba_con_la_autenticacion_tecleada();
    void escape_suelta_la_ventana();
};

namespace {

// The dialog over a main window of its own (whose font the general page shows).
struct Ventana
{
    // Members are built in declaration order, and each one takes the ones above it: derechos reads
    // bd.datos, and dialogo needs both plus principal as its parent. Reordering them would pass
    // objects that are not yet constructed.
    ConnectedDatabase bd;
    TDerechos derechos{bd.datos};
    QWidget principal;
    Tfrmopciones dialogo{bd.datos, derechos, &principal};
    explicit Ventana(const QString &operador = QStringLiteral("MARTA"))
    {
        // The lambda copies the name, so the dialog sees the same operator for the whole test.
        // Tests insert an operadores row with this name to give it the rights they need.
        dialogo.operador = [operador] { return operador; };
        // With zero the dialog's pauses take no time; the mail tests raise it before sending.
        dialogo.pausa_ms = 0;
    }
    QPushButton *boton(const char *nombre) { return dialogo.findChild<QPushButton *>(QLatin1String(nombre)); }
    // Opens an entry modally; en_la_ventana runs while it is up and should close it.
    void abrir(int entrada, const std::function<void()> &en_la_ventana)
    {
        // visto records that the callback ran, so the QVERIFY after abrir fails if the dialog
        // never went modal.
        bool visto = false;
        answerNextModal<Tfrmopciones>([&](Tfrmopciones *) {
            visto = true;
            en_la_ventana();
        });
        dialogo.abrir(entrada);
        QVERIFY(visto);
    }
};

} // namespace

// The controls reach the copy and back: placeholders, Cancel, the validation-first refusal and
// autentificacion written only from the mail entry.
void TestOpciones::guardar_desde_la_ventana()
{
    Ventana v;
    QVERIFY(v.bd.db().exec(QStringLiteral("UPDATE operadores SET CONFOP = 1, CONFCUE = 1, CONFLOGS = 1, CONFTIC = 1")));
    QVERIFY(v.bd.db().exec(QStringLiteral("INSERT INTO operadores (NOMBRE, PASS, CONFOP, CONFCUE, CONFLOGS, CONFTIC) "
                                          "VALUES ('marta', 'x', 1, 1, 1, 1)")));
    // Two vouchers make the combo read "ninguno", B1, B2, so ini_time = 'B2' loads as index 2 and
    // index 1 saves as 'B1'.
    QVERIFY(v.bd.db().exec(QStringLiteral("INSERT INTO bonos (CODIGO, DESCRIPCION, PRECIO, tiempo_bono) VALUES "
                                          "('B1', 'Una hora', 0, 60), ('B2', 'Dos horas', 0, 120)")));
    // 7 is not one of the combo's frequencies, so the mail page loads with index -1, and OK stores
    // 5 in its place.
    QVERIFY(v.bd.db().exec(QStringLiteral("UPDATE webconfig SET frecuencia = 7, port = '25'")));
    QVERIFY(v.bd.db().exec(QStringLiteral("UPDATE opciones SET ini_time = 'B2', alarmaprepago = 60")));
    // Counts every message box shown from here on; the refused OK below must add exactly one.
    BoxRecorder cajas;

    // Page 1: the combo by row, "ninguno" first; an empty password stores ten blanks.
    QVERIFY(v.dialogo.preparar(1));
    QCOMPARE(v.dialogo.cmb_ini_time->currentIndex(), 2);
    QCOMPARE(v.dialogo.cmb_ini_time->itemText(0), v.dialogo.traductor().text(QStringLiteral("ninguno")));
    v.dialogo.cmb_ini_time->setCurrentIndex(1);
    v.dialogo.Edit_pass->clear();
    v.dialogo.btnOKClick();
    QCOMPARE(v.bd.datos.opcion(QStringLiteral("ini_time")).toString(), QStringLiteral("B1"));
    // Reopening the page shows an empty field again, so the ten blanks never reach the control.
    QCOMPARE(v.bd.datos.opcion(QStringLiteral("pass_ini")).toString(), QString(10, QLatin1Char(' ')));
    // OK on page 1 must not touch the SMTP section, because only the mail entry writes
    // autentificacion.
    QVERIFY(!IniFile(Paths::setupIni()).valueExists(QStringLiteral("SMTP"), QStringLiteral("autentificacion")));
    QVERIFY(v.dialogo.preparar(1));
    QCOMPARE(v.dialogo.Edit_pass->text(), QString());

    // Page 0 with no row height: a message, nothing written.
    QVERIFY(v.dialogo.preparar(0));
    v.dialogo.DBEdit3->setText(QStringLiteral("500"));
    // With no row height chosen, OK refuses before any write, so the 500 typed above never
    // replaces the stored 60.
    v.dialogo.ComboAlto->setCurrentIndex(-1);
    v.dialogo.btnOKClick();
    QCOMPARE(cajas.boxes.size(), 1);
    QCOMPARE(v.bd.datos.opcion(QStringLiteral("alarmaprepago")).toInt(), 60);
    QVERIFY(!IniFile(Paths::configIni()).valueExists(QStringLiteral("JvContenidoStringGrid"), QStringLiteral("RowHeight")));
    // Closes the refused page without saving before page 8 is prepared.
    v.dialogo.reject();

    // Mail: 7 loads with no selection and is saved as 5; an empty port as one blank.
    QVERIFY(v.dialogo.preparar(8));
    QCOMPARE(v.dialogo.cmbfrecuencia->currentIndex(), -1);
    v.dialogo.DBEditPort->clear();
    v.dialogo.chk_autentif->setChecked(true);
    // The configure button follows the authentication tick.
    QVERIFY(v.dialogo.BtnConfig->isEnabled());
    v.dialogo.btnOKClick();
    QCOMPARE(v.bd.datos.webconfig(QStringLiteral("frecuencia")).toInt(), 5);
    QCOMPARE(v.bd.datos.webconfig(QStringLiteral("port")).toString(), QStringLiteral(" "));
    QVERIFY(IniFile(Paths::setupIni()).readBool(QStringLiteral("SMTP"), QStringLiteral("autentificacion")));

    // Page 6: cut codes above 255 cannot be typed.
    QVERIFY(v.dialogo.preparar(6));
    QLineEdit *e1 = v.dialogo.codigos.at(0);
    e1->clear();
    // The field refuses keystrokes that would go above 255, so the text cannot end as typed.
    QTest::keyClicks(e1, QStringLiteral("999"));
    QVERIFY(e1->text() != QStringLiteral("999"));
}

// Apply writes and the window stays open; Cancel after it keeps what Apply wrote and drops the
// rest; Cancel alone, or Escape, drops every edit. Through the dialog's own buttons.
void TestOpciones::aplicar_y_cancelar()
{
    Ventana v;
    QVERIFY(v.bd.db().exec(QStringLiteral("INSERT INTO operadores (NOMBRE, PASS, CONFOP) VALUES ('MARTA', 'x', 1)")));
    QVERIFY(v.bd.db().exec(QStringLiteral("UPDATE opciones SET alarmaprepago = 60")));
    // Ctrl+A selects the whole field first, so the typed text replaces the old value instead of
    // being added to it.
    auto teclear = [&v](const QString &texto) {
        QTest::keyClick(v.dialogo.DBEdit3, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(v.dialogo.DBEdit3, texto);
    };
    auto alarma = [&v] { return v.bd.datos.opcion(QStringLiteral("alarmaprepago")).toInt(); };
    // Trace: 60 stored, "300" applied and written while the window stays up, then "400" typed and
    // dropped by Cancel, leaving 300.
    v.abrir(0, [&] {
        teclear(QStringLiteral("300"));
        QTest::mouseClick(v.boton("Btnaplicar"), Qt::LeftButton);
        QCOMPARE(alarma(), 300);
        QVERIFY(v.dialogo.isVisible());
        teclear(QStringLiteral("400"));
        QTest::mouseClick(v.boton("btnCancelar"), Qt::LeftButton);
    });
    QCOMPARE(alarma(), 300);
    // The reopened page reads the stored 300; the "1" that replaces it is dropped by Cancel.
    v.abrir(0, [&] {
        QCOMPARE(v.dialogo.DBEdit3->text(), QStringLiteral("300"));
        teclear(QStringLiteral("1"));
        QTest::mouseClick(v.boton("btnCancelar"), Qt::LeftButton);
    });
    QCOMPARE(alarma(), 300);
    v.abrir(0, [&] {
        QCOMPARE(v.dialogo.DBEdit3->text(), QStringLiteral("300"));
        teclear(QStringLiteral("2"));
        QTest::keyClick(&v.dialogo, Qt::Key_Escape);
    });
    QCOMPARE(alarma(), 300);
    // OK with nothing edited writes back the same 300.
    v.abrir(0, [&] {
        QCOMPARE(v.dialogo.DBEdit3->text(), QStringLiteral("300"));
        QTest::mouseClick(v.boton("btnOK"), Qt::LeftButton);
    });
    QCOMPARE(alarma(), 300);
}

void TestOpciones::primer_arranque_data()
{
    // ping is the stored value, possibly null; mostrado is the item the combo must show and OK
    // must save.
    QTest::addColumn<QVariant>("ping");
    QTest::addColumn<int>("mostrado");
    // The nearest item, case by case: test_ajustes_opciones.
    QTest::newRow("en la lista") << QVariant(15) << 15;
    QTest::newRow("entre dos, el menor") << QVariant(25) << 20;
    QTest::newRow("nulo") << QVariant() << 1;
}

// On a first start (no font in Config.ini) the general page shows the main window's font and
// OK stores it; a ping period outside the list shows, and is saved as, the nearest item.
void TestOpciones::primer_arranque()
{
    QFETCH(QVariant, ping);
    QFETCH(int, mostrado);
    Ventana v;
    QVERIFY(v.bd.db().exec(QStringLiteral("INSERT INTO operadores (NOMBRE, PASS, CONFOP) VALUES ('MARTA', 'x', 1)")));
    // The value is bound, so the null row stores SQL NULL rather than text.
    QVERIFY(v.bd.db().exec(QStringLiteral("UPDATE opciones SET ping = ?"), {ping}));
    QVERIFY(!IniFile(Paths::configIni()).valueExists(QStringLiteral("Color"), QStringLiteral("Font")));
    // An installed family other than the application's.
    QString familia;
    // Names with '[' carry a foundry; skipping them and the application's own family leaves a
    // plain family that differs from the default.
    for (const QString &f : QFontDatabase::families()) {
        if (!f.contains(QLatin1Char('[')) && f != QApplication::font().family())
            familia = f;
    }
    QVERIFY(!familia.isEmpty());
    // With no Font key in Config.ini, the general page takes the parent window's font, so this
    // family and size 11 must appear.
    v.principal.setFont(QFont(familia, 11));
    v.abrir(0, [&] {
        QCOMPARE(v.dialogo.ComboFont->currentText(), familia);
        QCOMPARE(v.dialogo.ComboSize->currentText(), QStringLiteral("11"));
        QCOMPARE(v.dialogo.DBComboBox1->currentText(), QString::number(mostrado));
        QTest::mouseClick(v.boton("btnOK"), Qt::LeftButton);
    });
    const IniFile config(Paths::configIni());
    QCOMPARE(config.readString(QStringLiteral("Color"), QStringLiteral("Font")), familia);
    QCOMPARE(config.readInteger(QStringLiteral("Color"), QStringLiteral("Size")), 11);
    // The shown item is also the saved one, e.g. 25 shows and stores 20.
    QCOMPARE(v.bd.datos.opcion(QStringLiteral("ping")).toInt(), mostrado);
}

// The mail entry is one page holding every control; no empty page stands behind it.
void TestOpciones::una_pagina_de_correo()
{
    Ventana v;
    // A single page, and no TLogs widget anywhere under the dialog.
    QCOMPARE(v.dialogo.Pages2->count(), 1);
    QVERIFY(!v.dialogo.findChild<QWidget *>(QStringLiteral("TLogs")));
    QWidget *pagina = v.dialogo.Pages2->widget(0);
    for (QWidget *w : std::initializer_list<QWidget *>{v.dialogo.DBEditSmtp, v.dialogo.DBEditPort, v.dialogo.DBEditDe,
                                                       v.dialogo.DBEditTo1, v.dialogo.DBEditTo2, v.dialogo.DBCheckBox1,
                                                       v.dialogo.DBCheckBox6, v.dialogo.cmbfrecuencia,
                                                       v.dialogo.chk_autentif, v.dialogo.BtnConfig, v.dialogo.Probar})
        QVERIFY(pagina->isAncestorOf(w));
}

void TestOpciones::prueba_de_correo_data()
{
    QTest::addColumn<QString>("de");
    QTest::addColumn<QString>("sumidero");   // "-": nothing listening; "x": port not a number
    QTest::addColumn<QString>("caja");       // the box's key, or empty
    QTest::addColumn<QStringList>("textos");  // the status window's texts in order
    QTest::addColumn<QString>("motivo");      // the key of why it failed, or empty
    // An empty sender is refused with the field_de box before any status window opens.
    QTest::newRow("sin remitente") << QString() << QStringLiteral("-") << QStringLiteral("field_de") << QStringList()
                                   << QString();
    QTest::newRow("nada escucha") << QStringLiteral("Sala") << QStringLiteral("-") << QString()
                                  << QStringList{QStringLiteral("fallo2")} << QString();
    QTest::newRow("puerto no numérico") << QStringLiteral("Sala") << QStringLiteral("x") << QString()
                                        << QStringList{QStringLiteral("fallo2")} << QStringLiteral("motivo_puerto");
    QTest::newRow("RCPT rechazado") << QStringLiteral("Sala") << QStringLiteral("--refuse-rcpt") << QString()
                                    << QStringList{QStringLiteral("fallo1")} << QStringLiteral("motivo_respuesta");
    // An empty sumidero starts the sink with no arguments; a successful send shows eje, then fin1
    // followed by the recipient.
    QTest::newRow("aceptado") << QStringLiteral("Sala") << QString() << QString()
                              << QStringList{QStringLiteral("eje"), QStringLiteral("fin1")} << QString();
}

// The test button: the typed values, its window's texts (a failure says why), and the result
// stays until the operator closes the window.
void TestOpciones::prueba_de_correo()
{
    QFETCH(QString, de);
    QFETCH(QString, sumidero);
    QFETCH(QString, caja);
    QFETCH(QStringList, textos);
    QFETCH(QString, motivo);
    // Without the sink the test is skipped, unless the environment requires it, in which case it
    // fails.
    if (!SumideroSmtp::disponible()) {
        if (SumideroSmtp::exigido())
            QFAIL(SumideroSmtp::falta());
        QSKIP(SumideroSmtp::falta());
    }
    Ventana v;
    QVERIFY(v.bd.db().exec(QStringLiteral("INSERT INTO operadores (NOMBRE, PASS, CONFLOGS) VALUES ('MARTA', 'x', 1)")));
    std::unique_ptr<SumideroSmtp> s;
    QString puerto;
    if (sumidero == QLatin1String("-")) {
        // The server takes a free local port and is destroyed at the end of the block, so nothing
        // is listening on that port when the test sends.
        QTcpServer libre;
        QVERIFY(libre.listen(QHostAddress::LocalHost));
        puerto = QString::number(libre.serverPort());
    } else if (sumidero == QLatin1String("x")) {
        // "25a" cannot be read as a port number.
        puerto = QStringLiteral("25a");
    } else {
        // Any other value is passed to the sink as its single argument.
        s = std::make_unique<SumideroSmtp>(sumidero.isEmpty() ? QStringList() : QStringList{sumidero});
        QVERIFY(s->puerto() > 0);
        puerto = QString::number(s->puerto());
    }
    // Fifty milliseconds between status texts, so the wait below lasts 6 × 50 = 300 ms.
    v.dialogo.pausa_ms = 50;
    v.abrir(8, [&] {
        // Typed, not saved.
        for (const auto &[campo, texto] : {std::pair{v.dialogo.DBEditDe, de}, std::pair{v.dialogo.DBEditTo1, QStringLiteral("a@x.org")},
                                           std::pair{v.dialogo.DBEditSmtp, QStringLiteral("127.0.0.1")},
                                           std::pair{v.dialogo.DBEditPort, puerto}}) {
            campo->clear();
            QTest::keyClicks(campo, texto);
        }
        // Created inside the callback, so it counts only boxes raised by the test button.
        BoxRecorder cajas;
        QTest::mouseClick(v.dialogo.Probar, Qt::LeftButton);
        if (!caja.isEmpty()) {
            QCOMPARE(cajas.boxes.size(), 1);
            QCOMPARE(cajas.boxes[0].text, v.dialogo.traductor().text(caja));
            // A refused field opens no status window.
            QVERIFY(!v.dialogo.frmenvio);
            QTest::mouseClick(v.boton("btnCancelar"), Qt::LeftButton);
            return;
        }
        QPointer<TFrmenvio> ventana = v.dialogo.frmenvio;
        QVERIFY(ventana);
        QStringList esperados;
        for (const QString &k : textos)
            esperados << (k == QLatin1String("fin1") ? ventana->traductor().text(k) + QStringLiteral("a@x.org")
                                                     : ventana->traductor().text(k));
        if (!motivo.isEmpty()) {
            QString porque = v.dialogo.traductor().text(motivo);
            // The reply text takes the sink's refusal code 550 in its placeholder; its first
            // letter is then capitalised, and it goes on a new line after the last expected text.
            if (motivo == QLatin1String("motivo_respuesta"))
                porque = porque.arg(550);
            porque[0] = porque.at(0).toUpper();
            esperados.last() += QLatin1Char('\n') + porque;
        }
        QStringList vistos;
        // vistos must receive every text in order, so none may be shown before this connection;
        // QTRY spins the event loop until the list matches or 30 s pass.
        connect(ventana.data(), &TFrmenvio::mostrado, this, [&vistos](const QString &t) { vistos << t; });
        QTRY_COMPARE_WITH_TIMEOUT(vistos, esperados, 30000);
        // Several pauses later the result is still there, until the operator closes it.
        QTest::qWait(6 * v.dialogo.pausa_ms);
        QVERIFY(ventana);
        QVERIFY(ventana->isVisible());
        // After the pauses the window still holds the final text, failure reason included.
        QCOMPARE(ventana->texto(), esperados.last());
        QTest::mouseClick(ventana->cerrar, Qt::LeftButton);
        // The QPointer clears only when the window object is destroyed, so this waits for the
        // close to delete it.
        QTRY_VERIFY(!ventana);
        QTest::mouseClick(v.boton("btnCancelar"), Qt::LeftButton);
    });
}

// The test sends with the authentication tick as it stands on the page, applied or not.
void TestOpciones::prueba_con_la_autenticacion_tecleada()
{
    if (!SumideroSmtp::disponible()) {
        if (SumideroSmtp::exigido())
            QFAIL(SumideroSmtp::falta());
        QSKIP(SumideroSmtp::falta());
    }
    // The sink requires authentication, so the one message arrives only if the user and password
    // below were sent.
    SumideroSmtp s({QStringLiteral("--auth")});
    QVERIFY(s.puerto() > 0);
    Ventana v;
    QVERIFY(v.bd.db().exec(QStringLiteral("INSERT INTO operadores (NOMBRE, PASS, CONFLOGS) VALUES ('MARTA', 'x', 1)")));
    QVERIFY(v.bd.db().exec(QStringLiteral("UPDATE webconfig SET smtp = '127.0.0.1', port = ?, de = 'Sala', "
                                          "to1 = 'a@x.org', to2 = ' '"),
                           {QString::number(s.puerto())}));
    {
        // The block ends before the dialog opens, so the IniFile object is gone before the dialog
        // reads the section.
        IniFile setup(Paths::setupIni(), IniFile::Access::OwnerOnly);
        setup.writeBool(QStringLiteral("SMTP"), QStringLiteral("autentificacion"), false);
        setup.writeString(QStringLiteral("SMTP"), QStringLiteral("user"), QStringLiteral("usuario"));
        setup.writeString(QStringLiteral("SMTP"), QStringLiteral("pass"), QStringLiteral("secreto"));
    }
    QList<QJsonObject> m;
    v.abrir(8, [&] {
        QVERIFY(!v.dialogo.chk_autentif->isChecked());
        // The tick is changed on the page only; it is neither applied nor saved.
        QTest::mouseClick(v.dialogo.chk_autentif, Qt::LeftButton);
        QVERIFY(v.dialogo.chk_autentif->isChecked());
        QTest::mouseClick(v.dialogo.Probar, Qt::LeftButton);
        // The send starts from the event loop.
        QTRY_VERIFY_WITH_TIMEOUT((m = s.mensajes(1, 20)).size() == 1, 30000);
        QTest::mouseClick(v.boton("btnCancelar"), Qt::LeftButton);
    });
    QCOMPARE(m.size(), 1);
    QCOMPARE(m[0][QStringLiteral("auth")].toString(), QStringLiteral("usuario"));
    // Cancel leaves the stored setting false, although the send used the ticked value.
    QVERIFY(!IniFile(Paths::setupIni()).readBool(QStringLiteral("SMTP"), QStringLiteral("autentificacion")));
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
    // Two hundred milliseconds between steps keeps the worker running while Escape closes its
    // window.
    v.dialogo.pausa_ms = 200;
    // The spy is attached before the send starts, so the end signal cannot be missed.
    QSignalSpy fin(&v.dialogo.avisos(), &TAvisosCorreo::prueba_terminada);
    v.dialogo.ProbarClick();
    QPointer<TFrmenvio> ventana = v.dialogo.frmenvio;
    QVERIFY(ventana);
    QTest::keyClick(ventana, Qt::Key_Escape);
    QTRY_VERIFY(!ventana);
    QVERIFY(fin.wait(30000));
    // Lets queued deliveries from the finished worker run after the window is gone, before the
    // sink is asked for the message.
    QCoreApplication::processEvents();
    QCOMPARE(s.mensajes(1).size(), 1);
}

// Creates the application and runs every private slot of TestOpciones.
QTEST_MAIN(TestOpciones)
#include "test_opciones.moc"
