#include "EntornoCuentas.h"

#include "Umodusr.h"
#include "Umovcuetiempo_a.h"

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

    std::unique_ptr<TFrmModusr> nuevo()
    {
        auto editor = std::make_unique<TFrmModusr>(e->bd.datos, e->cuentas, &e->sala, &e->ventana);
        editor->preparar_nueva();
        editor->show();
        return editor;
    }
    QVariant columna(const char *col, const QString &login)
    {
        return e->bd.valor(QStringLiteral("SELECT %1 FROM cuentas WHERE Login = ?").arg(QLatin1String(col)).toUtf8(),
                           {login});
    }

private slots:
    void init()
    {
        e = std::make_unique<EntornoCuentas>();
        QVERIFY(e->bd.sql("INSERT INTO limites (ID, cod, des, lim_men) VALUES (7, 'L', 'Una hora', 60)"));
        QVERIFY(e->cuentas.cargar_listas());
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
        QTest::newRow("both: kind 2") << "K3" << "" << "" << true << true << false << "" << "K3" << "" << "2";
        QTest::newRow("born this year: age 0") << "B1" << "" << "" << false << false << true << "" << "B1" << "" << "0";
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
        QTest::keyClicks(editor->EDITCUENTA, login);
        if (!pass1.isEmpty() || !pass2.isEmpty()) {
            editor->CheckBoxcamcon1->click();
            QVERIFY(editor->EditPass1->isEnabled());
            QTest::keyClicks(editor->EditPass1, pass1);
            QTest::keyClicks(editor->Editpass2, pass2);
        }
        QTest::keyClicks(editor->editnombre, QStringLiteral("Ana O'Neill"));
        QTest::keyClicks(editor->Editdir, QStringLiteral("C/ D'Or 5"));
        editor->chk_bloquear->setChecked(tiempo);
        editor->cmb_limites->setCurrentIndex(limite ? 1 : 0);
        editor->Dateedad->setDate(este_anio ? QDate(2026, 2, 1) : QDate(1990, 12, 17));
        editor->BtnAceptarClick();
        if (!aviso.isEmpty()) {
            QCOMPARE(e->textos(), QStringList{editor->t(aviso.toLatin1().constData())});
            QCOMPARE(editor->result(), int(QDialog::Rejected));
            QCOMPARE(e->filas("SELECT COUNT(*) FROM cuentas"), 1);
            return;
        }
        QVERIFY2(e->cajas.isEmpty(), qPrintable(e->textos().join(QLatin1Char('|'))));
        QCOMPARE(editor->result(), int(QDialog::Accepted));
        QCOMPARE(columna("Login", guardado).toString(), guardado);
        QCOMPARE(columna("Pass", guardado).toString(), pass);
        QCOMPARE(columna("Tipo", guardado).toString(), tipo);
        QCOMPARE(columna("Nombre", guardado).toString(), QStringLiteral("Ana O'Neill"));
        QCOMPARE(columna("Dir", guardado).toString(), QStringLiteral("C/ D'Or 5"));
        QCOMPARE(columna("Edad", guardado).toInt(), este_anio ? 0 : 35);
        QCOMPARE(editor->EditEdad->text().isEmpty(), este_anio);
        QCOMPARE(columna("EMAIL", guardado).toString(), QStringLiteral("     "));
        QCOMPARE(columna("CP", guardado).toString(), QStringLiteral("  "));
    }

    void everyEditIsLimitedToItsColumn()
    {
        auto editor = nuevo();
        QTest::keyClicks(editor->EDITCUENTA, QStringLiteral("abcdefghijklmno"));
        QCOMPARE(editor->EDITCUENTA->text(), QStringLiteral("ABCDEFGHIJ"));
        // Pasted text follows the same rules as typed text.
        editor->EDITCUENTA->clear();
        QApplication::clipboard()->setText(QStringLiteral("o'brien"));
        editor->EDITCUENTA->paste();
        QCOMPARE(editor->EDITCUENTA->text(), QStringLiteral("OBRIEN"));
        editor->EditPass1->setEnabled(true);
        editor->EditPass1->paste();
        QCOMPARE(editor->EditPass1->text(), QStringLiteral("OBRIEN"));
        QCOMPARE(editor->EditCP->maxLength(), 10);
        QCOMPARE(editor->editnombre->maxLength(), 100);
        QCOMPARE(editor->EditMail->maxLength(), 100);
    }

    void aRefusedJournalRowLeavesNoAccountAndTheEditorOpen()
    {
        QVERIFY(e->bd.sql("INSERT INTO bonos (CODIGO, DESCRIPCION, PRECIO, tiempo_bono) VALUES ('H1', 'Hora', 0, 60)"));
        QVERIFY(e->bd.sql("UPDATE opciones SET ini_time = 'H1', ini_time_act = 1"));
        QVERIFY(e->bd.sql("CREATE TRIGGER no_journal BEFORE INSERT ON movcuentas BEGIN SELECT RAISE(ABORT, 'no'); END"));
        auto editor = nuevo();
        QCOMPARE(editor->Edittiempo->text(), QStringLiteral("1:00:00"));
        QTest::keyClicks(editor->EDITCUENTA, QStringLiteral("NUEVA"));
        editor->BtnAceptarClick();
        QCOMPARE(e->cajas.size(), 1);
        QCOMPARE(e->cajas.first().icon, MessageBox::Icon::Error);
        QVERIFY(editor->isVisible());
        QCOMPARE(e->filas("SELECT COUNT(*) FROM cuentas WHERE Login = 'NUEVA'"), 0);
        // Once the database takes it, the same editor saves.
        QVERIFY(e->bd.sql("DROP TRIGGER no_journal"));
        editor->BtnAceptarClick();
        QCOMPARE(editor->result(), int(QDialog::Accepted));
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
        QVERIFY(editor.preparar_modificacion(QStringLiteral("ANA"), [](const QString &c) { return c != QLatin1String("CUEIMP"); }));
        QVERIFY(!editor.EDITCUENTA->isEnabled());
        QVERIFY(editor.chk_bloquear->isChecked());
        QVERIFY(!editor.Chk_Impresiones->isEnabled());
        QVERIFY(editor.cmb_limites->isEnabled());
        QCOMPARE(editor.windowTitle(), editor.t("cuenta") + QStringLiteral("Ana"));
    }

    void aGeneratedLoginKeepsItsFirstTenCharactersAndMustBeNew()
    {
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
        QCOMPARE(columna("BonoTiempo", QStringLiteral("LINEAS")).toInt(), 5400);
        Statement q = e->bd.db().query(QStringLiteral(
            "SELECT SALDOTI_ANT_BONO, SALDOTI_MOV, SALDOTI_FIN_BONO FROM movcuentas ORDER BY ID"));
        QStringList filas;
        while (q.next())
            filas << QStringLiteral("%1 %2 %3").arg(q.text(0), q.text(1), q.text(2));
        QCOMPARE(filas, (QStringList{QStringLiteral("0 2:00:00 7200"), QStringLiteral("7200 -0:30:00 5400")}));
    }

    void pendingLinesNeedTheRightToSell()
    {
        QVERIFY(e->operador_sin_derechos("PEPE"));
        QVERIFY(e->bd.sql("UPDATE operadores SET CUEADD = 1 WHERE NOMBRE = 'PEPE'"));
        e->operador = QStringLiteral("PEPE");
        auto editor = nuevo();
        editor->permiso = [this](uint op) {
            TDerechos d(e->bd.datos);
            d.setOperador(e->operador);
            return d.consultar(TDerechos::columna_cuentas(op)) == TDerechos::Resultado::Concedido;
        };
        editor->chk_bloquear->setChecked(true);
        editor->btntiempo->click();
        QCOMPARE(editor->lineas_tiempo.size(), 1);
    }

    void theSheetShowsEverythingAndSavesNothing()
    {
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
        editor.BtnAceptarClick();
        QCOMPARE(editor.result(), int(QDialog::Accepted));
        QCOMPARE(columna("Nombre", QStringLiteral("abc")).toString(), QStringLiteral("Stored"));
    }
};

QTEST_MAIN(TestEditorCuenta)
#include "test_editor_cuenta.moc"
