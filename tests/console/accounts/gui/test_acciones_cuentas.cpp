/*
 * Drives the accounts view's actions from the console test environment and checks what they
 * visibly cause: which modal dialog opens, which message boxes are recorded, how many rows the
 * database holds, the tickets printed and the mailto URLs handed to the desktop. Each slot gets a
 * fresh EntornoCuentas from init, and cleanup destroys it, so no state carries across slots or
 * data rows. Dialogs are answered by handlers armed with answerNextModal before the action runs.
 * Message-box answers are queued in e->respuestas beforehand. Actions are called directly on
 * e->acciones or by name through a TRegistroAcciones filled by registrar.
 */
#include "EntornoCuentas.h"

#include "UFrmLabelUsr.h"
#include "Umodusr.h"
#include "Umovcueimpresiones.h"
#include "Umovcuetiempo.h"

#include <QAbstractItemModelTester>
#include <QComboBox>
#include <QDesktopServices>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

// Catches the URLs the console hands to the desktop.
class Receptor : public QObject
{
    Q_OBJECT
public:
    // Every URL received, in arrival order; the tests check both the count and the exact text.
    QList<QUrl> urls;
public slots:
    // Named by the string "abrir" in QDesktopServices::setUrlHandler, so it must stay a slot
    // taking a const QUrl reference.
    void abrir(const QUrl &url) { urls << url; }
};

class TestAccionesCuentas : public QObject
{
    Q_OBJECT

    std::unique_ptr<EntornoCuentas> e;

    // Rejects the next modal dialog and tells which one it was.
    static void rechazar_siguiente(QString &nombre)
    {
        // Must be armed before the action that opens the dialog. The lambda holds nombre by
        // reference, so the caller's string has to outlive the dialog. If no dialog opens, nombre
        // stays empty.
        answerNextModal<QDialog>([&nombre](QDialog *d) {
            nombre = d->objectName();
            d->reject();
        });
    }

private slots:
    // Qt Test calls init and cleanup around every test function and every data row, so each case
    // starts on a new environment.
    void init() { e = std::make_unique<EntornoCuentas>(); }
    void cleanup() { e.reset(); }

    // Columns: the action's registered name, the operator, whether one account exists, whether a
    // refusal box is expected, and the objectName of the dialog expected to open (empty when
    // none). PEPE is created without rights; ADMIN is refused in no row.
    void rightsAreAskedAfterTheRowsAndRefuseWithTheirText_data()
    {
        QTest::addColumn<QString>("accion");
        QTest::addColumn<QString>("operador");
        QTest::addColumn<bool>("filas");
        QTest::addColumn<bool>("rechazo");
        QTest::addColumn<QString>("ventana");
        const QString pepe = QStringLiteral("PEPE");
        const QString admin = QStringLiteral("ADMIN");
        // Adding is checked against the right even with no rows, so PEPE is refused on an empty
        // grid.
        QTest::newRow("add, no right") << "nueva_cuenta" << pepe << false << true << "";
        QTest::newRow("add, right, empty grid") << "nueva_cuenta" << admin << false << false << "FrmModusr";
        // Modifying, erasing and changing time credit on an empty grid give neither box nor
        // dialog, because the rows are checked before the right.
        QTest::newRow("mod, no right, empty grid") << "modificar_cuenta" << pepe << false << false << "";
        QTest::newRow("mod, no right") << "modificar_cuenta" << pepe << true << true << "";
        QTest::newRow("mod, right") << "modificar_cuenta" << admin << true << false << "FrmModusr";
        QTest::newRow("erase, no right, empty grid") << "eliminar_cuenta" << pepe << false << false << "";
        QTest::newRow("erase, no right") << "eliminar_cuenta" << pepe << true << true << "";
        // The customer sheet needs no right, so PEPE gets the editor; on an empty grid nothing
        // opens.
        QTest::newRow("sheet, no right needed") << "ficha_cliente" << pepe << true << false << "FrmModusr";
        QTest::newRow("sheet, empty grid") << "ficha_cliente" << admin << false << false << "";
        QTest::newRow("time, no right, empty grid") << "modificar_credito_tiempo" << pepe << false << false << "";
        QTest::newRow("time, no right") << "modificar_credito_tiempo" << pepe << true << true << "";
        QTest::newRow("time, right") << "modificar_credito_tiempo" << admin << true << false << "frmmovcuetiempo";
        QTest::newRow("copies, no right") << "modificar_credito_copias" << pepe << true << true << "";
        QTest::newRow("copies, right") << "modificar_credito_copias" << admin << true << false << "frmmovcueimpresiones";
        // Labels are refused to PEPE even with no rows, while ADMIN gets the labels dialog on an
        // empty grid.
        QTest::newRow("labels, no right, empty grid") << "imprimir_etiquetas" << pepe << false << true << "";
        QTest::newRow("labels, no right") << "imprimir_etiquetas" << pepe << true << true << "";
        QTest::newRow("labels, right, empty grid") << "imprimir_etiquetas" << admin << false << false << "FrmLabelUsr";
        // Credentials ask the right first, also on an empty grid.
        QTest::newRow("credentials, no right, empty grid") << "imprimir_login" << pepe << false << true << "";
        QTest::newRow("credentials, no right") << "imprimir_login" << pepe << true << true << "";
        // Credentials with the right but no row open nothing and print no ticket.
        QTest::newRow("credentials, right, empty grid") << "imprimir_login" << admin << false << false << "";
        QTest::newRow("credentials, right") << "imprimir_login" << admin << true << false << "";
    }
    void rightsAreAskedAfterTheRowsAndRefuseWithTheirText()
    {
        QFETCH(QString, accion);
        QFETCH(QString, operador);
        QFETCH(bool, filas);
        QFETCH(bool, rechazo);
        QFETCH(QString, ventana);
        // PEPE is created in every row, also when ADMIN operates, so the database starts the same
        // in all rows.
        QVERIFY(e->operador_sin_derechos("PEPE"));
        if (filas)
            QVERIFY(e->cuenta("ANA", "Ana"));
        e->operador = operador;
        // Opened after the optional insert so the grid holds the account.
        QVERIFY(e->rejilla->abrir());
        TRegistroAcciones registro;
        e->acciones->registrar(registro);
        QString abierta;
        // The handler is armed only when a dialog is expected; abierta then receives that dialog's
        // objectName.
        if (!ventana.isEmpty())
            rechazar_siguiente(abierta);
        QVERIFY(registro.ejecutar(accion));
        QCOMPARE(abierta, ventana);
        // One box on refusal and none otherwise, and a refusal's text ends with the translated
        // NoPermiso text.
        QCOMPARE(e->cajas.size(), rechazo ? 1 : 0);
        if (rechazo)
            QVERIFY(e->cajas.first().text.endsWith(e->t("NoPermiso")));
        // No action here adds or removes an account, whatever the answer.
        QCOMPARE(e->filas("SELECT COUNT(*) FROM cuentas"), filas ? 1 : 0);
        // Only the last credentials row expects a ticket, since it needs a row and no refusal.
        QCOMPARE(e->tickets.size(), accion == QLatin1String("imprimir_login") && filas && !rechazo ? 1 : 0);
    }

    void aGeneratedAccountIsSavedWithoutTheEditorWhenAsked()
    {
        // With these option values, saying Yes stores a generated account whose login starts with
        // "80", as checked below.
        QVERIFY(e->bd.sql("UPDATE opciones SET op2_8 = 1, op2_1 = 1, contador = 7, cmb_1_val = 4"));
        e->acciones->mostrar();
        // A single Yes answers the generacuenta question, so the account is saved without opening
        // the editor.
        e->respuestas = {QMessageBox::Yes};
        QString abierta;
        e->acciones->nueva_cuenta();
        QCOMPARE(e->textos(), QStringList{e->t("generacuenta")});
        QCOMPARE(e->rejilla->filas(), 1);
        QVERIFY(e->rejilla->login_actual().startsWith(QStringLiteral("80")));
        QCOMPARE(e->rejilla->LabelCuentasActuales()->text(), QStringLiteral("Cuentas existentes: 1"));

        // Without generated logins the operator is told, and the editor is shown.
        QVERIFY(e->bd.sql("UPDATE opciones SET op2_1 = 0"));
        // After clearing, the repeated generacuenta question and the nologin notice are the only
        // recorded texts.
        e->cajas.clear();
        e->respuestas = {QMessageBox::Yes};
        rechazar_siguiente(abierta);
        e->acciones->nueva_cuenta();
        QCOMPARE(e->textos(), (QStringList{e->t("generacuenta"), e->t("nologin")}));
        QCOMPARE(abierta, QStringLiteral("FrmModusr"));
        // The rejected editor adds no row, so the count stays at one.
        QCOMPARE(e->rejilla->filas(), 1);
    }

    void deleteAsksThenRefusesAnAccountInUseAndKeepsTheJournal()
    {
        QVERIFY(e->cuenta("ANA", "Ana"));
        QVERIFY(e->cuenta("BEA", "Bea"));
        // BEA gets a movement in movcuentas, which must survive the deletion of BEA below.
        QVERIFY(e->cuentas.Update_Mov_Ti_Cuenta(QStringLiteral("BEA"), QStringLiteral("uso"), 60, 0, 0, false, true));
        // Marked active in lower case while the stored login is ANA, so the in-use check below has
        // to ignore case.
        e->sala.agregar_cuenta_activa(QStringLiteral("ana"));   // as the station typed it
        e->acciones->mostrar();
        QCOMPARE(e->rejilla->LabelCuentasActuales()->text(), e->t("cuentasexistentes") + QStringLiteral("2"));
        // The view follows the console's language.
        ActiveLanguage::instance().set(2);
        QCOMPARE(e->rejilla->LabelCuentasActuales()->text(), e->traductor.text(QStringLiteral("cuentasexistentes"), 2) + QStringLiteral("2"));
        QCOMPARE(e->rejilla->modelo().headerData(0, Qt::Horizontal).toString(), QStringLiteral("Login"));
        // Back to language 1 so the later texts compare against language 1.
        ActiveLanguage::instance().set(1);

        e->rejilla->ir_a(QStringLiteral("ANA"));
        // No keeps the account, and exactly one state update is recorded.
        e->respuestas = {QMessageBox::No};
        e->estados.clear();
        e->acciones->eliminar_cuenta();
        QCOMPARE(e->textos(), QStringList{QStringLiteral("¿Desea eliminar la cuenta ANA?")});
        QCOMPARE(e->estados.size(), 1);   // No refreshes the actions
        e->respuestas = {QMessageBox::Yes};
        // Yes on ANA is refused with cuentaenuso because ANA is active, and the row stays.
        e->acciones->eliminar_cuenta();
        QCOMPARE(e->textos().last(), e->t("cuentaenuso"));
        QCOMPARE(e->filas("SELECT COUNT(*) FROM cuentas WHERE Login = 'ANA'"), 1);

        e->rejilla->ir_a(QStringLiteral("BEA"));
        e->respuestas = {QMessageBox::Yes};
        // BEA is not active: its account row goes, its movement stays, and grid and label drop to
        // one.
        e->acciones->eliminar_cuenta();
        QCOMPARE(e->filas("SELECT COUNT(*) FROM cuentas WHERE Login = 'BEA'"), 0);
        QCOMPARE(e->filas("SELECT COUNT(*) FROM movcuentas WHERE CUENTA = 'BEA'"), 1);
        QCOMPARE(e->rejilla->filas(), 1);
        QCOMPARE(e->rejilla->LabelCuentasActuales()->text(), QStringLiteral("Cuentas existentes: 1"));
    }

    void doubleClickOnAnEmptyGridOpensANewAccount()
    {
        e->acciones->mostrar();
        // Sized and shown so the viewport has a real point at (20, 20) to receive the
        // double-click.
        e->ventana.resize(400, 300);
        e->ventana.show();
        QString abierta;
        bool nueva = false;
        answerNextModal<TFrmModusr>([&](TFrmModusr *editor) {
            abierta = editor->objectName();
            // es_nueva is read inside the handler, before reject, while the editor still exists.
            nueva = editor->es_nueva;
            editor->reject();
        });
        QWidget *vista = e->rejilla->JvContenidoDBGridCuentas()->viewport();
        // The grid is empty, so the double-click lands on no row.
        QTest::mouseDClick(vista, Qt::LeftButton, {}, QPoint(20, 20));
        QCOMPARE(abierta, QStringLiteral("FrmModusr"));
        QVERIFY(nueva);
    }

    void sortItemsSwitchTheOrderAndKeepTheCurrentAccount()
    {
        QVERIFY(e->cuenta("A1", "Zoe"));
        QVERIFY(e->cuenta("B2", "Ana"));
        QVERIFY(e->cuenta("C3", "Luis"));
        // The tester watches the model through every reset and move the sorts cause, and fails the
        // test on any inconsistency.
        QAbstractItemModelTester tester(&e->rejilla->modelo(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        e->acciones->mostrar();
        // C3 is made current before sorting to check that the current account survives both
        // orders.
        e->rejilla->ir_a(QStringLiteral("C3"));
        TRegistroAcciones registro;
        e->acciones->registrar(registro);
        QVERIFY(registro.ejecutar(QStringLiteral("ordenar_cuentas_nombre")));
        // Sorting by name sets the grid's Tag property to 1 and records the state (true, 1);
        // sorting by login records (true, 0).
        QCOMPARE(e->rejilla->JvContenidoDBGridCuentas()->property("Tag").toInt(), 1);
        QCOMPARE(e->estados.last(), qMakePair(true, 1));
        QStringList orden;
        for (int i = 0; i < e->rejilla->filas(); ++i)
            orden << e->rejilla->modelo().login(i);
        // Names Ana, Luis and Zoe put the logins in the order B2, C3, A1.
        QCOMPARE(orden, (QStringList{QStringLiteral("B2"), QStringLiteral("C3"), QStringLiteral("A1")}));
        QCOMPARE(e->rejilla->login_actual(), QStringLiteral("C3"));
        QVERIFY(registro.ejecutar(QStringLiteral("ordenar_cuentas_login")));
        QCOMPARE(e->estados.last(), qMakePair(true, 0));
        QCOMPARE(e->rejilla->modelo().login(0), QStringLiteral("A1"));
        QCOMPARE(e->rejilla->login_actual(), QStringLiteral("C3"));
    }

    void labelsListTheAccountsInTheGridsOrder()
    {
        QVERIFY(e->cuenta("A1", "Zoe"));
        QVERIFY(e->cuenta("B2", "Ana"));
        QVERIFY(e->cuenta("C3", "Luis"));
        // Z9 has type 9 and is expected in neither combo.
        QVERIFY(e->cuenta("Z9", "Codigo", "9"));
        e->acciones->mostrar();
        TRegistroAcciones registro;
        e->acciones->registrar(registro);
        for (const char *orden : {"ordenar_cuentas_nombre", "ordenar_cuentas_login"}) {
            QVERIFY(registro.ejecutar(QLatin1String(orden)));
            QStringList desde, hasta;
            // Both combos are read up to the first combo's count, so they are expected to hold the
            // same items.
            answerNextModal<TFrmLabelUsr>([&](TFrmLabelUsr *d) {
                for (int i = 0; i < d->DBLookupComboBox1->count(); ++i) {
                    desde << d->DBLookupComboBox1->itemText(i);
                    hasta << d->DBLookupComboBox2->itemText(i);
                }
                d->reject();
            });
            QVERIFY(registro.ejecutar(QStringLiteral("imprimir_etiquetas")));
            // By name the combos list names, by login they list logins; in both the Z9 account is
            // absent.
            const QStringList esperado = QLatin1String(orden) == QLatin1String("ordenar_cuentas_nombre")
                                             ? QStringList{QStringLiteral("Ana"), QStringLiteral("Luis"), QStringLiteral("Zoe")}
                                             : QStringList{QStringLiteral("A1"), QStringLiteral("B2"), QStringLiteral("C3")};
            QCOMPARE(desde, esperado);
            QCOMPARE(hasta, esperado);
        }
        // No refusal or message box appears in either pass.
        QVERIFY(e->cajas.isEmpty());
    }

    void mailGoesToTheMarkedAccountsWithAnAddress()
    {
        Receptor receptor;
        // Routes mailto URLs to the receptor instead of a mail client, until unsetUrlHandler at
        // the end.
        QDesktopServices::setUrlHandler(QStringLiteral("mailto"), &receptor, "abrir");
        QVERIFY(e->cuenta("ANA", "Ana", "0", "a@x"));
        // BEA's address is only blanks, which counts as no address.
        QVERIFY(e->cuenta("BEA", "Bea", "0", "   "));
        e->acciones->mostrar();
        e->rejilla->ir_a(QStringLiteral("BEA"));
        // Only BEA is marked and has no address, so the MensajeMail notice appears and no URL is
        // sent.
        e->acciones->enviar_email();
        QCOMPARE(e->textos(), QStringList{e->t("MensajeMail")});
        QVERIFY(receptor.urls.isEmpty());
        // Marks stay until the list is read again: ANA joins BEA, in marking order.
        e->rejilla->ir_a(QStringLiteral("ANA"));
        e->acciones->enviar_email();
        QCOMPARE(receptor.urls.size(), 1);   // BEA first, then ANA last: no trailing comma
        // ANA's address with an empty subject; the single box is still the earlier notice.
        QCOMPARE(receptor.urls.first().toString(), QStringLiteral("mailto:a@x?subject="));
        QCOMPARE(e->cajas.size(), 1);
        QDesktopServices::unsetUrlHandler(QStringLiteral("mailto"));
    }

    void markedAccountsOfWhichOnlyTheFirstHasAnAddress()
    {
        Receptor receptor;
        QDesktopServices::setUrlHandler(QStringLiteral("mailto"), &receptor, "abrir");
        QVERIFY(e->cuenta("ANA", "Ana", "0", "a@x"));
        // BEA's address is null.
        QVERIFY(e->cuenta("BEA", "Bea", "0", nullptr));
        e->acciones->mostrar();
        e->rejilla->ir_a(QStringLiteral("ANA"));
        // The first call sends ANA alone. The second sends ANA and BEA, and BEA's missing address
        // leaves the text "a@x," expected below.
        e->acciones->enviar_email();
        e->rejilla->ir_a(QStringLiteral("BEA"));
        e->acciones->enviar_email();
        QCOMPARE(receptor.urls.size(), 2);
        QCOMPARE(receptor.urls.at(0).toString(), QStringLiteral("mailto:a@x?subject="));
        QCOMPARE(receptor.urls.at(1).toString(), QStringLiteral("mailto:a@x,?subject="));
        // Reading the list again drops the marks.
        e->acciones->mostrar();
        e->rejilla->ir_a(QStringLiteral("BEA"));
        e->acciones->enviar_email();
        QCOMPARE(e->textos(), QStringList{e->t("MensajeMail")});
        QDesktopServices::unsetUrlHandler(QStringLiteral("mailto"));
    }
};

QTEST_MAIN(TestAccionesCuentas)
#include "test_acciones_cuentas.moc"
