/*
 * Drives TFrmModusr as an operator would: keys sent one by one, boxes ticked, lines added through
 * the time and copies windows, then BtnAceptarClick. It checks both the refusals and the rows
 * written to cuentas and movcuentas. Each test gets a fresh EntornoCuentas whose database holds a
 * limit and the account abc, so logins can clash with stored data. A refusal is read from the
 * boxes recorded in cajas and compared with editor->t of the expected key rather than with fixed
 * wording. Modal line windows are answered by handlers registered with answerNextModal before the
 * click that opens them.
 */
#include "EntornoCuentas.h"

#include "Umodusr.h"
#include "Umovcuetiempo_a.h"
#include "Umovcueimpresiones_a.h"
#include "DayNumber.h"

#include <QClipboard>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

// The account editor as the operator fills it: typed text, the boxes ticked, saved.
class TestEditorCuenta : public QObject
{
    Q_OBJECT

    std::unique_ptr<EntornoCuentas> e;

    // A new account's editor, shown so that focus, visibility and clicks behave as they do for the
    // operator.
    std::unique_ptr<TFrmModusr> nuevo()
    {
        auto editor = std::make_unique<TFrmModusr>(e->bd.datos, e->cuentas, &e->sala, &e->ventana);
        editor->preparar_nueva();
        editor->show();
        return editor;
    }
    // Typed key by key, letters outside ASCII included.
    static void teclear(QWidget *w, const QString &texto)
    {
        // ASCII characters are sent with their upper-case key code, the code Qt's letter keys use,
        // plus the character as text. Anything else is sent as Key_unknown with its text, so only
        // the text reaches the edit.
        for (const QChar c : texto)
            QTest::sendKeyEvent(QTest::Click, w, c.unicode() < 0x80 ? Qt::Key(QChar(c).toUpper().unicode()) : Qt::Key_unknown,
                                QString(c), Qt::NoModifier);
    }
    QVariant columna(const char *col, const QString &login)
    {
        // The column name is pasted into the SQL and comes only from the literals below; the login
        // is bound as a parameter.
        return e->bd.valor(QStringLiteral("SELECT %1 FROM cuentas WHERE Login = ?").arg(QLatin1String(col)).toUtf8(),
                           {login});
    }

private slots:
    void init()
    {
        e = std::make_unique<EntornoCuentas>();
        // Limit 7, of 60 minutes. cargar_listas reloads the lists, and the tests then pick this
        // limit as index 1 of cmb_limites.
        QVERIFY(e->bd.sql("INSERT INTO limites (ID, cod, des, lim_men) VALUES (7, 'L', 'Una hora', 60)"));
        QVERIFY(e->cuentas.cargar_listas());
        // abc exists, so a typed ABC clashes with it despite the different letter case.
        QVERIFY(e->cuenta("abc", "Stored"));
    }
    void cleanup() { e.reset(); }

    void savingChecksAndWritesAsTyped_data()
    {
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("pass1");
        QTest::addColumn<QString>("pass2");
        QTest::addColumn<bool>("tiempo");
        QTest::addColumn<bool>("limite");
        QTest::addColumn<bool>("este_anio");
        QTest::addColumn<QString>("aviso");      // the refusal's key, empty when saved
        QTest::addColumn<QString>("guardado");   // the login stored
        QTest::addColumn<QString>("pass");
        QTest::addColumn<QString>("tipo");
        // Every row types a name and an address containing quotes, and those are kept, while the
        // rows below show quotes dropped from login and password.
        QTest::newRow("login of another account in other case") << "ABC" << "" << "" << false << false << false
                                                                << "cuentaexiste" << "" << "" << "";
        QTest::newRow("empty login") << "" << "" << "" << false << false << false << "MensajeCuenta" << "" << "" << "";
        QTest::newRow("quote typed in the login is dropped") << "o'neil" << "" << "" << false << false << false << ""
                                                             << "ONEIL" << "" << "0";
        QTest::newRow("passwords typed in either case") << "P1" << "clave" << "CLAVE" << false << false << false << ""
                                                        << "P1" << "CLAVE" << "0";
        QTest::newRow("passwords that differ") << "P2" << "clave" << "clavo" << false << false << false
                                               << "RepetirPass" << "" << "" << "";
        QTest::newRow("quote in a password is dropped") << "P3" << "a'b" << "ab" << false << false << false << ""
                                                        << "P3" << "AB" << "0";
        QTest::newRow("time credit: kind 2") << "K2" << "" << "" << true << false << false << "" << "K2" << "" << "2";
        QTest::newRow("a limit: kind 1") << "K1" << "" << "" << false << true << false << "" << "K1" << "" << "1";
        // With both a time credit and a limit, the time credit's kind 2 wins.
        QTest::newRow("both: kind 2") << "K3" << "" << "" << true << true << false << "" << "K3" << "" << "2";
        QTest::newRow("born this year: age 0") << "B1" << "" << "" << false << false << true << "" << "B1" << "" << "0";
        // Only what a station, a card and a receipt can carry (Windows-1252, no blank at either end);
        // the checks case by case are in test_edicion_cuenta.
        QTest::newRow("a login no station can carry") << QString::fromUtf8("жук") << "" << "" << false << false << false
                                                      << "LoginNoValido" << "" << "" << "";
        QTest::newRow("a password no station can carry") << "P4" << QString::fromUtf8("ωx") << QString::fromUtf8("ωx")
                                                         << false << false << false << "PassNoValida" << "" << "" << "";
        QTest::newRow("letters of the code page") << QString::fromUtf8("ñoño") << QString::fromUtf8("€ñ b")
                                                  << QString::fromUtf8("€ñ b") << false << false << false << ""
                                                  << QString::fromUtf8("ÑOÑO") << QString::fromUtf8("€Ñ B") << "0";
    }
    void savingChecksAndWritesAsTyped()
    {
        QFETCH(QString, login);
        QFETCH(QString, pass1);
        QFETCH(QString, pass2);
        QFETCH(bool, tiempo);
        QFETCH(bool, limite);
        QFETCH(bool, este_anio);
        QFETCH(QString, aviso);
        QFETCH(QString, guardado);
        QFETCH(QString, pass);
        QFETCH(QString, tipo);
        auto editor = nuevo();
        teclear(editor->EDITCUENTA, login);
        // The password edits are enabled only by ticking CheckBoxcamcon1, which is checked just
        // after.
        if (!pass1.isEmpty() || !pass2.isEmpty()) {
            editor->CheckBoxcamcon1->click();
            QVERIFY(editor->EditPass1->isEnabled());
            teclear(editor->EditPass1, pass1);
            teclear(editor->Editpass2, pass2);
        }
        QTest::keyClicks(editor->editnombre, QStringLiteral("Ana O'Neill"));
        QTest::keyClicks(editor->Editdir, QStringLiteral("C/ D'Or 5"));
        editor->chk_bloquear->setChecked(tiempo);
        // Index 1 is the limit added in init.
        editor->cmb_limites->setCurrentIndex(limite ? 1 : 0);
        editor->Dateedad->setDate(este_anio ? QDate(2026, 2, 1) : QDate(1990, 12, 17));
        editor->BtnAceptarClick();
        if (!aviso.isEmpty()) {
            // A refusal shows exactly one box with that key's text, rejects the editor and leaves
            // abc as the only account.
            QCOMPARE(e->textos(), QStringList{editor->t(aviso.toLatin1().constData())});
            QCOMPARE(editor->result(), int(QDialog::Rejected));
            QCOMPARE(e->filas("SELECT COUNT(*) FROM cuentas"), 1);
            return;
        }
        QVERIFY2(e->cajas.isEmpty(), qPrintable(e->textos().join(QLatin1Char('|'))));
        QCOMPARE(editor->result(), int(QDialog::Accepted));
        // The stored row is looked up by the login as saved, upper-cased with quotes dropped.
        QCOMPARE(columna("Login", guardado).toString(), guardado);
        QCOMPARE(columna("Pass", guardado).toString(), pass);
        QCOMPARE(columna("Tipo", guardado).toString(), tipo);
        QCOMPARE(columna("Nombre", guardado).toString(), QStringLiteral("Ana O'Neill"));
        QCOMPARE(columna("Dir", guardado).toString(), QStringLiteral("C/ D'Or 5"));
        QCOMPARE(columna("Edad", guardado).toInt(), este_anio ? 0 : 35);
        QCOMPARE(editor->EditEdad->text().isEmpty(), este_anio);
        // An empty e-mail and postcode are stored blank-padded, as five and two spaces.
        QCOMPARE(columna("EMAIL", guardado).toString(), QStringLiteral("     "));
        QCOMPARE(columna("CP", guardado).toString(), QStringLiteral("  "));
    }

    void everyEditIsLimitedToItsColumn()
    {
        auto editor = nuevo();
        QTest::keyClicks(editor->EDITCUENTA, QStringLiteral("abcdefghijklmno"));
        // Fifteen letters are typed; ten are kept, upper-cased.
        QCOMPARE(editor->EDITCUENTA->text(), QStringLiteral("ABCDEFGHIJ"));
        // Pasted text follows the same rules as typed text.
        editor->EDITCUENTA->clear();
        QApplication::clipboard()->setText(QStringLiteral("o'brien"));
        editor->EDITCUENTA->paste();
        QCOMPARE(editor->EDITCUENTA->text(), QStringLiteral("OBRIEN"));
        // The same clipboard pasted into the password gets the same treatment.
        editor->EditPass1->setEnabled(true);
        editor->EditPass1->paste();
        QCOMPARE(editor->EditPass1->text(), QStringLiteral("OBRIEN"));
        QCOMPARE(editor->EditCP->maxLength(), 10);
        QCOMPARE(editor->editnombre->maxLength(), 100);
        QCOMPARE(editor->EditMail->maxLength(), 100);
    }

    void aRefusedJournalRowLeavesNoAccountAndTheEditorOpen()
    {
        // A free one-hour voucher is made the start time, so saving must write a journal row,
        // which the trigger aborts.
        QVERIFY(e->bd.sql("INSERT INTO bonos (CODIGO, DESCRIPCION, PRECIO, tiempo_bono) VALUES ('H1', 'Hora', 0, 60)"));
        QVERIFY(e->bd.sql("UPDATE opciones SET ini_time = 'H1', ini_time_act = 1"));
        QVERIFY(e->bd.sql("CREATE TRIGGER no_journal BEFORE INSERT ON movcuentas BEGIN SELECT RAISE(ABORT, 'no'); END"));
        auto editor = nuevo();
        QCOMPARE(editor->Edittiempo->text(), QStringLiteral("1:00:00"));
        QTest::keyClicks(editor->EDITCUENTA, QStringLiteral("NUEVA"));
        editor->BtnAceptarClick();
        // One error box, the editor still open and no account NUEVA: the account is not kept
        // without its journal row.
        QCOMPARE(e->cajas.size(), 1);
        QCOMPARE(e->cajas.first().icon, MessageBox::Icon::Error);
        QVERIFY(editor->isVisible());
        QCOMPARE(e->filas("SELECT COUNT(*) FROM cuentas WHERE Login = 'NUEVA'"), 0);
        // Once the database takes it, the same editor saves.
        QVERIFY(e->bd.sql("DROP TRIGGER no_journal"));
        editor->BtnAceptarClick();
        QCOMPARE(editor->result(), int(QDialog::Accepted));
        // 3600 s is the one-hour voucher, now written with its single journal row.
        QCOMPARE(columna("BonoTiempo", QStringLiteral("NUEVA")).toInt(), 3600);
        QCOMPARE(e->filas("SELECT COUNT(*) FROM movcuentas WHERE CUENTA = 'NUEVA'"), 1);
    }

    void anAccountThatLogsInWhileEditedKeepsItsLogin()
    {
        QVERIFY(e->cuenta("ANA", "Ana"));
        TFrmModusr editor(e->bd.datos, e->cuentas, &e->sala, &e->ventana);
        QVERIFY(editor.preparar_modificacion(QStringLiteral("ANA"), [](const QString &) { return true; }));
        editor.show();
        QVERIFY(editor.EDITCUENTA->isEnabled());
        editor.EDITCUENTA->clear();
        QTest::keyClicks(editor.EDITCUENTA, QStringLiteral("ANB"));
        // The account logs in after the editor opened, and in lower case; the refusal expected
        // below shows the in-use check ignores case.
        e->sala.agregar_cuenta_activa(QStringLiteral("ana"));
        editor.BtnAceptarClick();
        QCOMPARE(e->textos(), QStringList{editor.t("cuentaenuso")});
        QCOMPARE(e->filas("SELECT COUNT(*) FROM cuentas WHERE Login = 'ANA'"), 1);
        // Its login unchanged, the rest saves.
        editor.EDITCUENTA->setText(QStringLiteral("ANA"));
        editor.editnombre->setText(QStringLiteral("Ana Mar"));
        editor.BtnAceptarClick();
        QCOMPARE(editor.result(), int(QDialog::Accepted));
        QCOMPARE(columna("Nombre", QStringLiteral("ANA")).toString(), QStringLiteral("Ana Mar"));
    }

    void aModificationOpensWithTheLoginDisabledWhileInUse()
    {
        QVERIFY(e->cuenta("ANA", "Ana", "2"));
        e->sala.agregar_cuenta_activa(QStringLiteral("ANA"));
        TFrmModusr editor(e->bd.datos, e->cuentas, &e->sala, &e->ventana);
        // Every right but CUEIMP, so the copies box is disabled while the limits combo stays
        // enabled. An account already in use at opening gets its login disabled, and kind 2 ticks
        // chk_bloquear.
        QVERIFY(editor.preparar_modificacion(QStringLiteral("ANA"), [](const QString &c) { return c != QLatin1String("CUEIMP"); }));
        QVERIFY(!editor.EDITCUENTA->isEnabled());
        QVERIFY(editor.chk_bloquear->isChecked());
        QVERIFY(!editor.Chk_Impresiones->isEnabled());
        QVERIFY(editor.cmb_limites->isEnabled());
        QCOMPARE(editor.windowTitle(), editor.t("cuenta") + QStringLiteral("Ana"));
    }

    void aGeneratedLoginKeepsItsFirstTenCharactersAndMustBeNew()
    {
        // Opening the editor steps contador to 123456789, and the generated login cut to its first
        // ten characters is 1234567890. That is the login stored just above, so saving refuses it
        // as existing.
        QVERIFY(e->bd.sql("UPDATE opciones SET op2_1 = 1, contador = 123456788, cmb_1_val = 4"));
        QVERIFY(e->cuenta("1234567890", "Taken"));
        auto editor = nuevo();
        QCOMPARE(editor->EDITCUENTA->text(), QStringLiteral("1234567890"));
        QCOMPARE(e->bd.valor("SELECT contador FROM opciones").toLongLong(), 123456789);
        editor->BtnAceptarClick();
        QCOMPARE(e->textos(), QStringList{editor->t("cuentaexiste")});
    }

    void pendingLinesAreASaleWithTheirRightAndJournal()
    {
        QVERIFY(e->bd.sql("INSERT INTO bonos (CODIGO, DESCRIPCION, PRECIO, tiempo_bono) VALUES ('H1', 'Hora', 0, 60), "
                          "('M30', 'Media', 0, 30)"));
        auto editor = nuevo();
        QTest::keyClicks(editor->EDITCUENTA, QStringLiteral("LINEAS"));
        editor->chk_bloquear->setChecked(true);
        // 60 minutes x 2, then 30 minutes x -1.
        const QList<QPair<int, QString>> lineas = {{0, QStringLiteral("2")}, {1, QStringLiteral("-1")}};
        for (const auto &[bono, cantidad] : lineas) {
            answerNextModal<Tfrmmovcuetiempo_a>([bono, cantidad](Tfrmmovcuetiempo_a *v) {
                v->combo->setCurrentIndex(bono);
                v->cantidad->setText(cantidad);
                v->btnAceptar->click();
            });
            editor->btntiempo->click();
        }
        QCOMPARE(editor->Edittiempo->text(), QStringLiteral("1:30:00"));
        editor->BtnAceptarClick();
        QCOMPARE(editor->result(), int(QDialog::Accepted));
        // 5400 s is 7200 for the two hours less 1800 for the half hour. Each line writes its own
        // journal row: balance before, movement, balance after.
        QCOMPARE(columna("BonoTiempo", QStringLiteral("LINEAS")).toInt(), 5400);
        Statement q = e->bd.db().query(QStringLiteral(
            "SELECT SALDOTI_ANT_BONO, SALDOTI_MOV, SALDOTI_FIN_BONO FROM movcuentas ORDER BY ID"));
        QStringList filas;
        while (q.next())
            filas << QStringLiteral("%1 %2 %3").arg(q.text(0), q.text(1), q.text(2));
        QCOMPARE(filas, (QStringList{QStringLiteral("0 2:00:00 7200"), QStringLiteral("7200 -0:30:00 5400")}));
    }

    // A new account's pending lines are sales: the editor opened by the action asks the
    // operator's right to sell and shows its refusal; no line window opens, no line is added.
    void pendingLinesNeedTheRightToSell()
    {
        // PEPE gets only CUEADD, so the editor opens but each line button is refused.
        QVERIFY(e->operador_sin_derechos("PEPE"));
        QVERIFY(e->bd.sql("UPDATE operadores SET CUEADD = 1 WHERE NOMBRE = 'PEPE'"));
        e->operador = QStringLiteral("PEPE");
        e->acciones->mostrar();
        QStringList abiertas;
        int lineas_tiempo = -1;
        int lineas_copias = -1;
        answerNextModal<TFrmModusr>([&](TFrmModusr *editor) {
            editor->chk_bloquear->setChecked(true);
            editor->Chk_Impresiones->setChecked(true);
            // VigiaModales records the modal windows opened while it lives, and both clicks must
            // open none.
            VigiaModales vigia;
            QTest::mouseClick(editor->btntiempo, Qt::LeftButton);
            QTest::mouseClick(editor->BtnCopias, Qt::LeftButton);
            abiertas = vigia.abiertos;
            lineas_tiempo = int(editor->lineas_tiempo.size());
            lineas_copias = int(editor->lineas_copias.size());
            editor->reject();
        });
        e->acciones->nueva_cuenta();
        QVERIFY2(abiertas.isEmpty(), qPrintable(abiertas.join(QLatin1Char(' '))));
        QCOMPARE(lineas_tiempo, 1);
        QCOMPARE(lineas_copias, 1);
        // The expected refusal is built by TDerechos for PEPE; both clicks give the same text, and
        // it begins with the operator's name.
        TDerechos d(e->bd.datos);
        d.setOperador(QStringLiteral("PEPE"));
        const QString rechazo = d.texto_rechazo(e->t("NoPermiso"));
        QCOMPARE(e->textos(), (QStringList{rechazo, rechazo}));
        QCOMPARE(e->cajas.first().icon, MessageBox::Icon::Warning);
        QVERIFY(rechazo.startsWith(QStringLiteral("PEPE")));
    }

    // Two pending lines of 400 hours: the second is refused with the cap's text, and Esc, the
    // close box or "&Cancelar" take their line away, a voucher chosen or not. The account gets
    // the 400 hours of the one line accepted.
    void twoLinesOf400HoursAreRefused()
    {
        // 24000 minutes, that is 400 hours, in one voucher.
        QVERIFY(e->bd.sql("INSERT INTO bonos (CODIGO, DESCRIPCION, PRECIO, tiempo_bono) VALUES ('H400', '400 horas', 0, 24000)"));
        auto editor = nuevo();
        QTest::keyClicks(editor->EDITCUENTA, QStringLiteral("CUATRO"));
        editor->chk_bloquear->setChecked(true);
        const QString bono = LanguageFile(QStringLiteral("frmmovcuetiempo_a")).text(QStringLiteral("Bono"));
        // linea answers the window the time button opens by picking the voucher and emitting
        // activated as a user's choice does, then ends it through fin.
        auto linea = [&editor](std::function<void(Tfrmmovcuetiempo_a *)> fin) {
            answerNextModal<Tfrmmovcuetiempo_a>([fin](Tfrmmovcuetiempo_a *v) {
                v->combo->setCurrentIndex(0);
                emit v->combo->activated(0);
                fin(v);
            });
            QTest::mouseClick(editor->btntiempo, Qt::LeftButton);
        };
        linea([](Tfrmmovcuetiempo_a *v) { QTest::mouseClick(v->btnAceptar, Qt::LeftButton); });
        QCOMPARE(editor->Edittiempo->text(), QStringLiteral("400:00:00"));
        QVERIFY(e->cajas.isEmpty());
        bool abierta = false;
        // A second 400 hours is refused with an information box holding the language file's Bono
        // text. The window stays open until Esc.
        linea([&abierta](Tfrmmovcuetiempo_a *v) {
            QTest::mouseClick(v->btnAceptar, Qt::LeftButton);
            abierta = v->isVisible();
            QTest::keyClick(v, Qt::Key_Escape);
        });
        QVERIFY(abierta);
        QCOMPARE(e->textos(), QStringList{bono});
        QCOMPARE(e->cajas.first().icon, MessageBox::Icon::Information);
        // Closing, Esc and Cancelar each end a line window without adding hours, so the total
        // stays 400:00:00.
        linea([](Tfrmmovcuetiempo_a *v) { v->close(); });
        linea([](Tfrmmovcuetiempo_a *v) { QTest::keyClick(v, Qt::Key_Escape); });
        linea([](Tfrmmovcuetiempo_a *v) { QTest::mouseClick(v->BtnCancelar, Qt::LeftButton); });
        QCOMPARE(editor->lineas_tiempo.size(), 2);
        QCOMPARE(editor->Edittiempo->text(), QStringLiteral("400:00:00"));
        editor->BtnAceptarClick();
        QCOMPARE(editor->result(), int(QDialog::Accepted));
        // 1440000 s is 400 × 3600, written with a single journal row.
        QCOMPARE(columna("BonoTiempo", QStringLiteral("CUATRO")).toInt(), 1440000);
        QCOMPARE(e->filas("SELECT COUNT(*) FROM movcuentas WHERE CUENTA = 'CUATRO'"), 1);
    }

    // Leaving the quantity with the keyboard moves the focus to "&Aceptar"; Enter in it to
    // "&Cancelar", in both pending-line windows.
    void leavingTheQuantityGoesToAceptar()
    {
        QVERIFY(e->bd.sql("INSERT INTO bonos (CODIGO, DESCRIPCION, PRECIO, tiempo_bono) VALUES ('H1', 'Hora', 0, 60)"));
        QVERIFY(e->bd.sql("INSERT INTO copias (CODIGO, DESCRIPCION, NUM_COPIAS) VALUES ('P10', 'Diez', 10)"));
        auto editor = nuevo();
        editor->chk_bloquear->setChecked(true);
        editor->Chk_Impresiones->setChecked(true);
        QStringList focos;
        // probar selects the whole quantity and types 2. It then records where Tab, Return and
        // Backtab from the quantity send the focus, naming the widget when it is neither expected
        // button, and ends by accepting the line.
        auto probar = [&focos](TVentanaRecarga *v, QPushButton *aceptar, QPushButton *cancelar) {
            v->combo->setCurrentIndex(0);
            emit v->combo->activated(0);
            v->cantidad->setFocus();
            v->cantidad->selectAll();
            QTest::keyClicks(v->cantidad, QStringLiteral("2"));
            QTest::keyClick(v->cantidad, Qt::Key_Tab);
            focos << (QApplication::focusWidget() == aceptar ? QStringLiteral("aceptar") : QApplication::focusWidget()->objectName());
            v->cantidad->setFocus();
            QTest::keyClick(v->cantidad, Qt::Key_Return);
            focos << (QApplication::focusWidget() == cancelar ? QStringLiteral("cancelar") : QApplication::focusWidget()->objectName());
            v->cantidad->setFocus();
            QTest::keyClick(v->cantidad, Qt::Key_Backtab);
            focos << (QApplication::focusWidget() == aceptar ? QStringLiteral("aceptar") : QApplication::focusWidget()->objectName());
            QTest::mouseClick(aceptar, Qt::LeftButton);
        };
        answerNextModal<Tfrmmovcuetiempo_a>([&](Tfrmmovcuetiempo_a *v) { probar(v, v->btnAceptar, v->BtnCancelar); });
        QTest::mouseClick(editor->btntiempo, Qt::LeftButton);
        answerNextModal<Tfrmmovcueimpresiones_a>([&](Tfrmmovcueimpresiones_a *v) { probar(v, v->btnAceptar, v->BtnCancelar); });
        QTest::mouseClick(editor->BtnCopias, Qt::LeftButton);
        const QStringList una = {QStringLiteral("aceptar"), QStringLiteral("cancelar"), QStringLiteral("aceptar")};
        QCOMPARE(focos, una + una);
        QCOMPARE(editor->Edittiempo->text(), QStringLiteral("2:00:00"));
        // Two of the one-hour voucher give 2:00:00, and two packs of ten give 20 copies.
        QCOMPARE(editor->EditCopias->text(), QStringLiteral("20"));
    }

    // An account saved without a birth date keeps none, shows none and has no age; a date
    // typed is kept.
    void anEmptyBirthDateStaysEmpty()
    {
        QVERIFY(e->cuenta("SINFECHA", "Sin fecha"));
        {
            TFrmModusr editor(e->bd.datos, e->cuentas, &e->sala, &e->ventana);
            QVERIFY(editor.preparar_modificacion(QStringLiteral("SINFECHA"), [](const QString &) { return true; }));
            editor.show();
            QVERIFY(editor.Dateedad->text().trimmed().isEmpty());
            QVERIFY(editor.EditEdad->text().isEmpty());
            editor.editnombre->setText(QStringLiteral("Sin fecha aún"));
            editor.BtnAceptarClick();
            QCOMPARE(editor.result(), int(QDialog::Accepted));
        }
        // After a save with no date, Fecha_nac stays NULL and Edad 0.
        QVERIFY(columna("Fecha_nac", QStringLiteral("SINFECHA")).isNull());
        QCOMPARE(columna("Edad", QStringLiteral("SINFECHA")).toInt(), 0);
        QCOMPARE(columna("Nombre", QStringLiteral("SINFECHA")).toString(), QStringLiteral("Sin fecha aún"));
        {
            TFrmModusr editor(e->bd.datos, e->cuentas, &e->sala, &e->ventana);
            QVERIFY(editor.preparar_modificacion(QStringLiteral("SINFECHA"), [](const QString &) { return true; }));
            editor.show();
            editor.Dateedad->setDate(QDate(1990, 5, 4));
            QCOMPARE(editor.EditEdad->text(), QStringLiteral("36"));
            editor.BtnAceptarClick();
            QCOMPARE(editor.result(), int(QDialog::Accepted));
        }
        // A typed date is stored as its DayNumber.
        QCOMPARE(columna("Fecha_nac", QStringLiteral("SINFECHA")).toLongLong(), DayNumber::fromDate(QDate(1990, 5, 4)));
        QCOMPARE(columna("Edad", QStringLiteral("SINFECHA")).toInt(), 36);
    }

    // Control characters reach neither the login nor the password, however they came in (the
    // characters one by one: test_edicion_cuenta).
    void controlCharactersAreRefused_data()
    {
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("pass");
        QTest::addColumn<QString>("aviso");
        QTest::newRow("escape in the password") << "C1" << QStringLiteral("A\x1Bp") << "PassNoValida";
        QTest::newRow("a line break in the login") << QStringLiteral("C\r5") << "" << "LoginNoValido";
    }
    void controlCharactersAreRefused()
    {
        QFETCH(QString, login);
        QFETCH(QString, pass);
        QFETCH(QString, aviso);
        auto editor = nuevo();
        // Pasted, as a station's receipt or a clipboard could bring them.
        QApplication::clipboard()->setText(login);
        editor->EDITCUENTA->paste();
        // The paste keeps the control character and only upper-cases the text, so the refusal has
        // to come at saving.
        QCOMPARE(editor->EDITCUENTA->text(), login.toUpper());
        if (!pass.isEmpty()) {
            editor->CheckBoxcamcon1->click();
            // Both password edits get the same text, so the refusal is for the character, not for
            // a mismatch.
            for (QLineEdit *campo : {editor->EditPass1, editor->Editpass2}) {
                QApplication::clipboard()->setText(pass);
                campo->paste();
            }
            QCOMPARE(editor->EditPass1->text(), pass.toUpper());
        }
        editor->BtnAceptarClick();
        // One box with the expected key's text; the editor stays open and abc remains the only
        // account.
        QCOMPARE(e->textos(), QStringList{editor->t(aviso.toLatin1().constData())});
        QVERIFY(editor->isVisible());
        QCOMPARE(e->filas("SELECT COUNT(*) FROM cuentas"), 1);
    }

    void theSheetShowsEverythingAndSavesNothing()
    {
        // A stored password, to see that the sheet shows it, masked.
        QVERIFY(e->bd.sql("UPDATE cuentas SET Pass = 'SECRETO' WHERE Login = 'abc'"));
        TFrmModusr editor(e->bd.datos, e->cuentas, &e->sala, &e->ventana);
        QVERIFY(editor.preparar_ficha(QStringLiteral("abc")));
        editor.show();
        QVERIFY(editor.solo_lectura);
        QVERIFY(!editor.EDITCUENTA->isEnabled());
        QCOMPARE(editor.EditPass1->text(), QStringLiteral("SECRETO"));
        QCOMPARE(editor.EditPass1->echoMode(), QLineEdit::Password);
        QVERIFY(!editor.btntiempo->isVisible());
        QVERIFY(editor.Img->isVisible());
        editor.editnombre->setText(QStringLiteral("Changed"));
        // Accepting the read-only sheet closes it as accepted but writes nothing, so the name
        // stays Stored.
        editor.BtnAceptarClick();
        QCOMPARE(editor.result(), int(QDialog::Accepted));
        QCOMPARE(columna("Nombre", QStringLiteral("abc")).toString(), QStringLiteral("Stored"));
    }
};

QTEST_MAIN(TestEditorCuenta)
#include "test_editor_cuenta.moc"
