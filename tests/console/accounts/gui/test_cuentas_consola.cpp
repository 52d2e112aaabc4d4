/*
 * Runs the whole console through ProgramEntry on a real X display and drives the accounts pages as
 * an operator would, by clicks and keys. Modal windows are answered with answerNextModal, and
 * pictures are saved with capturar. Each test gets a fresh program folder and a database seeded
 * with two time vouchers and the options the tests rely on; init adds a copies pack and two
 * accounts only for the test that names them. Results are checked on the widgets and, in the first
 * test, on the database reopened through TDatos. sin_ajustar is the shared check that a view's
 * columns fit their headings and content and fill its width.
 */
#include "Capturas.h"
#include "LoginAdmin.h"
#include "ModalAnswer.h"
#include "GestorVentanas.h"
#include "PantallaXvfb.h"
#include "ProgramFolderFixture.h"

#include "MessageBox.h"
#include "PanelAcciones.h"
#include "ProgramEntry.h"
#include "RejillaCuentas.h"
#include "UMain.h"
#include "Umdatos.h"
#include "Umodusr.h"
#include "Umovcueimpresiones.h"
#include "Umovcuetiempo.h"
#include "Umovcuetiempo_a.h"
#include "VistaContenido.h"

#include <QApplication>
#include <QCheckBox>
#include <QFocusEvent>
#include <QHeaderView>
#include <QTableView>
#include <QTreeView>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QToolBox>
#include <QToolButton>
#include <QTreeWidget>

namespace {

// What is wrong with the columns of a view that was never laid out by the operator: each shown
// column must be as wide as its heading and, within about forty characters, its rows, and the
// last one must reach the view's right edge. Empty when nothing is.
QString sin_ajustar(const QHeaderView *h, const QAbstractItemView *v)
{
    QStringList l;
    // Worked case: with an average character width of 7 px the cap is 280 px. A column whose rows
    // want 350 px then needs only the larger of its heading hint and 280, and a heading wider than
    // the cap always wins.
    const int tope = h->fontMetrics().averageCharWidth() * 40;
    int total = 0;
    // The last shown column is found first only so the right-edge check runs when at least one
    // column is shown.
    int ultima = -1;
    for (int i = 0; i < h->count(); ++i) {
        if (!h->isSectionHidden(i))
            ultima = i;
    }
    for (int i = 0; i < h->count(); ++i) {
        if (h->isSectionHidden(i))
            continue;
        const QString titulo = h->model()->headerData(i, Qt::Horizontal).toString();
        const int necesita = qMax(h->sectionSizeHint(i), qMin(v->sizeHintForColumn(i), tope));
        if (h->sectionSize(i) < necesita)
            l << QStringLiteral("\"%1\" is %2 px for %3").arg(titulo).arg(h->sectionSize(i)).arg(necesita);
        // Only shown columns add to total, which is compared with the viewport rather than the
        // whole view, so a scroll bar's width is not counted.
        total += h->sectionSize(i);
    }
    if (ultima >= 0 && total < v->viewport()->width())
        l << QStringLiteral("the columns end at %1 px of %2").arg(total).arg(v->viewport()->width());
    return l.join(QStringLiteral("; "));
}

} // namespace

// The accounts as a new operator meets them in the whole console on a real X display: an empty
// accounts view, a first account made from the options' defaults with a voucher sold on top.
// The pictures of the view and the windows go to MV_SCREENSHOT_DIR.
class TestCuentasConsola : public QObject
{
    Q_OBJECT

    std::unique_ptr<ProgramFolderFixture> folder;
    std::unique_ptr<ProgramEntry> entry;
    QPointer<TFrmMain> main;

private slots:
    void initTestCase()
    {
        MV_REQUIERE_PANTALLA();
        qputenv("MENHIRVISTA_PORT", "0");
        // Every message box is answered Ok at once, so none can block the run.
        MessageBox::setAnswerer([](const MessageBox::Shown &) { return QMessageBox::Ok; });
    }

    void init()
    {
        // The text cursor steady, so that the pictures show it.
        QApplication::setCursorFlashTime(0);
        folder = std::make_unique<ProgramFolderFixture>();
        folder->makeDatabase();
        // A connection of its own, which goes out of scope before cargar_consola opens the console
        // on the same file.
        TDatos datos;
        QCOMPARE(datos.conectar(QStringLiteral("Orvel.mdb"), QString()), Database::OpenResult::Ok);
        // ini_time H60, switched on by ini_time_act, is the hour a new account starts with, seen
        // as 1:00:00 in the editor.
        QVERIFY(datos.db().execScript(QStringLiteral(
            "INSERT INTO bonos (CODIGO, DESCRIPCION, PRECIO, tiempo_bono) VALUES ('H60', 'Una hora', 20000, 60), "
            "('M30', 'Media hora', 10000, 30);"
            "UPDATE opciones SET op2_1 = 1, contador = 41, cmb_1_val = 4, op2_2 = 1, ini_time_act = 1, "
            "ini_time = 'H60';")));
        // Only the second test gets the copies pack and the accounts ANA and BEA, because the
        // first test needs an empty accounts view. ANA starts with 3600 s, one hour, and 5 copies.
        if (qstrcmp(QTest::currentTestFunction(), "aFirstStartFitsItsColumnsAndTakesQuantitiesWhole") == 0) {
            QVERIFY(datos.db().execScript(QStringLiteral(
                "INSERT INTO copias (CODIGO, DESCRIPCION, NUM_COPIAS) VALUES ('C10', 'Diez copias', 10);"
                "INSERT INTO cuentas (Login, Nombre, Tipo, BONOTIEMPO, BONOCOPIAS, BonoCopias_act) VALUES "
                "('ANA', 'Ana García Núñez de Arce', '2', 3600, 5, 1), ('BEA', 'Beatriz Ruiz', '2', 0, 0, 1);")));
        }
        entry = std::make_unique<ProgramEntry>();
        main = cargar_consola(*entry);
        QVERIFY(main);
        // Waits until the window is mapped, so later clicks and pictures land on drawn widgets.
        QVERIFY(QTest::qWaitForWindowExposed(main));
    }

    void cleanup()
    {
        // main is a QPointer, so a window that is already gone is skipped. The entry is released
        // before the folder it was started in.
        if (main)
            main->close();
        entry.reset();
        folder.reset();
    }

    void aFirstAccountFromTheDefaultsWithAVoucherSold()
    {
        // Administración, then its "Cuentas" node clicked.
        main->findChild<QToolBox *>(QStringLiteral("JvNavegacion"))->setCurrentIndex(2);
        auto *arbol = main->findChild<QTreeWidget *>(QStringLiteral("JvNavegacionTreeView2"));
        QTRY_VERIFY(arbol->isVisible());
        // Item 2 of the administration tree is clicked, and the check after the click confirms it
        // became current.
        QTest::mouseClick(arbol->viewport(), Qt::LeftButton, {}, arbol->visualItemRect(arbol->topLevelItem(2)).center());
        QCOMPARE(arbol->currentItem(), arbol->topLevelItem(2));
        auto *panel = main->findChild<TPanelAcciones *>(QStringLiteral("JvAcciones"));
        QStringList visibles;
        // Four bands of the action panel are searched. With no accounts, only adding and sorting
        // by name may be offered.
        for (int b = 0; b < 4; ++b) {
            for (const QString &k : {QStringLiteral("add"), QStringLiteral("mod"), QStringLiteral("erase"),
                                     QStringLiteral("fichacliente"), QStringLiteral("email"), QStringLiteral("modCredito"),
                                     QStringLiteral("modCopias"), QStringLiteral("ordlogin"), QStringLiteral("ordnombre")}) {
                if (panel->item(b, k) && panel->itemVisible(b, k))
                    visibles << k;
            }
        }
        QCOMPARE(visibles, (QStringList{QStringLiteral("add"), QStringLiteral("ordnombre")}));
        QVERIFY(panel->item(0, QStringLiteral("add"))->isEnabled());
        TRejillaCuentas *rejilla = main->rejilla_cuentas();
        QCOMPARE(rejilla->filas(), 0);
        QVERIFY(capturar(main, QStringLiteral("cuentas-vacia")));

        QString login;
        // Registered before the double click on the empty grid that opens the new-account editor.
        // The generated login is kept so the database can be queried for it.
        answerNextModal<TFrmModusr>([&login](TFrmModusr *editor) {
            login = editor->EDITCUENTA->text();
            QCOMPARE(editor->Edittiempo->text(), QStringLiteral("1:00:00"));
            QVERIFY(editor->chk_bloquear->isChecked());
            QCOMPARE(editor->EditPass1->echoMode(), QLineEdit::Normal);
            QVERIFY(!editor->CheckBoxcamcon1->isChecked());
            QTest::keyClicks(editor->editnombre, QStringLiteral("Ana Prieto"));
            editor->PageControl->setCurrentIndex(1);
            // setCurrentIndex does not emit activated, so the signal is emitted by hand as a
            // user's choice would emit it. The FocusOut is sent directly because the window may
            // not hold the focus, and the balance is checked after it: 1:00:00 held plus 2 × 30
            // minutes gives 2:00:00.
            answerNextModal<Tfrmmovcuetiempo_a>([](Tfrmmovcuetiempo_a *v) {
                v->combo->setCurrentIndex(1);
                emit v->combo->activated(1);
                v->cantidad->clear();
                QTest::keyClicks(v->cantidad, QStringLiteral("2"));
                QFocusEvent salida(QEvent::FocusOut);
                QApplication::sendEvent(v->cantidad, &salida);
                QCOMPARE(v->Editsaldores->text(), QStringLiteral("2:00:00"));
                QVERIFY(capturar(v, QStringLiteral("linea-tiempo")));
                v->btnAceptar->click();
            });
            editor->btntiempo->click();
            QCOMPARE(editor->Edittiempo->text(), QStringLiteral("2:00:00"));
            QVERIFY(capturar(editor, QStringLiteral("editor-gestion")));
            editor->PageControl->setCurrentIndex(0);
            QVERIFY(capturar(editor, QStringLiteral("editor-general")));
            editor->BtnAceptar->click();
        });
        QTest::mouseDClick(rejilla->JvContenidoDBGridCuentas()->viewport(), Qt::LeftButton, {}, QPoint(30, 30));
        // The generated login must be 420 followed by three digits.
        QVERIFY2(QRegularExpression(QStringLiteral("^420\\d{3}$")).match(login).hasMatch(), qPrintable(login));

        // A fresh connection reads what the editor saved: kind 2 for a time account and 7200 s,
        // the 3600 of the default voucher plus the 3600 of the line.
        TDatos datos;
        QCOMPARE(datos.conectar(QStringLiteral("Orvel.mdb"), QString()), Database::OpenResult::Ok);
        QCOMPARE(datos.db().scalar(QStringLiteral("SELECT Tipo FROM cuentas WHERE Login = ?"), {login}).toString(),
                 QStringLiteral("2"));
        QCOMPARE(datos.db().scalar(QStringLiteral("SELECT BonoTiempo FROM cuentas WHERE Login = ?"), {login}).toInt(), 7200);
        Statement q = datos.db().query(QStringLiteral(
            "SELECT SALDOTI_ANT_BONO, SALDOTI_FIN_BONO, CONCEPTO FROM movcuentas WHERE CUENTA = ? ORDER BY ID"), {login});
        QStringList filas;
        while (q.next())
            filas << QStringLiteral("%1>%2 %3").arg(q.text(0), q.text(1), q.text(2));
        // One journal row per voucher, in order, each opening at the balance the previous one
        // closed at.
        QCOMPARE(filas, (QStringList{QStringLiteral("0>3600 Una hora"), QStringLiteral("3600>7200 Media hora")}));
        QCOMPARE(rejilla->filas(), 1);
        QCOMPARE(rejilla->login_actual(), login);
        // The count label ends with the number of accounts, now 1, and modifying is now offered.
        QVERIFY(rejilla->LabelCuentasActuales()->text().endsWith(QStringLiteral("1")));
        QVERIFY(panel->itemVisible(0, QStringLiteral("mod")));
        QVERIFY(capturar(main, QStringLiteral("cuentas-una")));
    }

    // A first start as an operator meets it: the accounts grid and the movements fit their
    // columns to what they show, and the quantity of a time or copies sale is taken whole when
    // it is clicked or tabbed into, so that a typed 2 is 2.
    void aFirstStartFitsItsColumnsAndTakesQuantitiesWhole()
    {
        main->findChild<QToolBox *>(QStringLiteral("JvNavegacion"))->setCurrentIndex(2);
        auto *arbol = main->findChild<QTreeWidget *>(QStringLiteral("JvNavegacionTreeView2"));
        QTRY_VERIFY(arbol->isVisible());
        QTest::mouseClick(arbol->viewport(), Qt::LeftButton, {}, arbol->visualItemRect(arbol->topLevelItem(2)).center());
        TRejillaCuentas *rejilla = main->rejilla_cuentas();
        QTableView *grid = rejilla->JvContenidoDBGridCuentas();
        QTRY_VERIFY(grid->isVisible());
        QCOMPARE(rejilla->filas(), 2);
        // Retried because the columns are fitted some time after the view is shown; the failure
        // message lists what is still off.
        QTRY_VERIFY2(sin_ajustar(grid->horizontalHeader(), grid).isEmpty(),
                     qPrintable(sin_ajustar(grid->horizontalHeader(), grid)));
        QVERIFY(capturar(main, QStringLiteral("cuentas-primer-arranque")));

        // Ana's row, then the time sale from the action bar.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(0, 1)).center());
        QCOMPARE(rejilla->login_actual(), QStringLiteral("ANA"));
        auto *panel = main->findChild<TPanelAcciones *>(QStringLiteral("JvAcciones"));
        bool vendido = false;
        // Key_Down picks a voucher whose preset quantity is 1. btncerrar then closes the sale, and
        // vendido records whether the balance became 3:00:00, which is 3600 s held plus 2 × 3600
        // s.
        answerNextModal<Tfrmmovcuetiempo>([&vendido](Tfrmmovcuetiempo *v) {
            QTest::mouseClick(v->btnnuevo, Qt::LeftButton);
            QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(v->combo));
            QTest::keyClick(v->combo, Qt::Key_Down);
            QCOMPARE(v->cantidad->text(), QStringLiteral("1"));
            // A click into the preset quantity takes it whole: 2 replaces it.
            QTest::mouseClick(v->cantidad, Qt::LeftButton);
            QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(v->cantidad));
            QCOMPARE(v->cantidad->selectedText(), QStringLiteral("1"));
            QTest::keyClicks(v->cantidad, QStringLiteral("2"));
            QCOMPARE(v->cantidad->text(), QStringLiteral("2"));
            QVERIFY(capturar(v, QStringLiteral("venta-tiempo-cantidad")));
            // Left and entered again by the keyboard, it is taken whole again.
            QTest::keyClick(v->cantidad, Qt::Key_Tab);
            // Tab took the 2: 1:00:00 held plus two hours.
            QCOMPARE(v->Editsaldores->text(), QStringLiteral("3:00:00"));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
            QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(v->cantidad));
            QTest::keyClicks(v->cantidad, QStringLiteral("2"));
            QCOMPARE(v->cantidad->text(), QStringLiteral("2"));
            QTest::mouseClick(v->btncerrar, Qt::LeftButton);
            vendido = v->Editsaldo->text() == QStringLiteral("3:00:00");
            QTest::mouseClick(v->BtnSalir, Qt::LeftButton);
        });
        // modCredito sits in band 2 of the action panel. The sale window is modal, so vendido is
        // read only after the click returns.
        QTest::mouseClick(panel->item(2, QStringLiteral("modCredito")), Qt::LeftButton);
        QVERIFY(vendido);

        // The copies sale starts at 0 copies: a click and 2 are 2 packs.
        bool copias = false;
        answerNextModal<Tfrmmovcueimpresiones>([&copias](Tfrmmovcueimpresiones *v) {
            QTest::mouseClick(v->btnnuevo, Qt::LeftButton);
            QCOMPARE(v->cantidad->text(), QStringLiteral("0"));
            QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(v->combo));
            QTest::keyClick(v->combo, Qt::Key_Down);
            QTest::mouseClick(v->cantidad, Qt::LeftButton);
            QTest::keyClicks(v->cantidad, QStringLiteral("2"));
            QCOMPARE(v->cantidad->text(), QStringLiteral("2"));
            QTest::keyClick(v->cantidad, Qt::Key_Tab);
            // 5 copies held plus 2 packs of 10 is 25. The sale is then cancelled, so only the time
            // sale reaches the movements.
            copias = v->Editsaldores->text() == QStringLiteral("25");
            QTest::mouseClick(v->btncancelar, Qt::LeftButton);
            QTest::mouseClick(v->BtnSalir, Qt::LeftButton);
        });
        QTest::mouseClick(panel->item(2, QStringLiteral("modCopias")), Qt::LeftButton);
        QVERIFY(copias);

        // The day's movements, from the supervision tree: the concept and the rest fitted.
        main->findChild<QToolBox *>(QStringLiteral("JvNavegacion"))->setCurrentIndex(1);
        auto *supervision = main->findChild<QTreeWidget *>(QStringLiteral("JvNavegacionTreeView1"));
        QTRY_VERIFY(supervision->isVisible());
        // The last top-level item of the supervision tree is the one clicked.
        QTreeWidgetItem *movimientos = supervision->topLevelItem(supervision->topLevelItemCount() - 1);
        QTest::mouseClick(supervision->viewport(), Qt::LeftButton, {}, supervision->visualItemRect(movimientos).center());
        auto *lista = main->findChild<TVistaContenido *>()->findChild<QTreeView *>();
        QTRY_VERIFY(lista->isVisible());
        // One row, the time sale, because the copies sale was cancelled.
        QCOMPARE(lista->model()->rowCount(), 1);
        QTRY_VERIFY2(sin_ajustar(lista->header(), lista).isEmpty(), qPrintable(sin_ajustar(lista->header(), lista)));
        QVERIFY(capturar(main, QStringLiteral("movimientos-primer-arranque")));
    }
};

MV_MAIN_XVFB_OPENBOX(TestCuentasConsola)
#include "test_cuentas_consola.moc"
