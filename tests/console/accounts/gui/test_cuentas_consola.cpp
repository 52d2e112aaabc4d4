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
#include "Umovcuetiempo_a.h"

#include <QApplication>
#include <QCheckBox>
#include <QFocusEvent>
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
        MessageBox::setAnswerer([](const MessageBox::Shown &) { return QMessageBox::Ok; });
    }

    void init()
    {
        folder = std::make_unique<ProgramFolderFixture>();
        folder->makeDatabase();
        TDatos datos;
        QCOMPARE(datos.conectar(QStringLiteral("Orvel.mdb"), QString()), Database::OpenResult::Ok);
        QVERIFY(datos.db().execScript(QStringLiteral(
            "INSERT INTO bonos (CODIGO, DESCRIPCION, PRECIO, tiempo_bono) VALUES ('H60', 'Una hora', 20000, 60), "
            "('M30', 'Media hora', 10000, 30);"
            "UPDATE opciones SET op2_1 = 1, contador = 41, cmb_1_val = 4, op2_2 = 1, ini_time_act = 1, "
            "ini_time = 'H60';")));
        entry = std::make_unique<ProgramEntry>();
        main = cargar_consola(*entry);
        QVERIFY(main);
        QVERIFY(QTest::qWaitForWindowExposed(main));
    }

    void cleanup()
    {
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
        QTest::mouseClick(arbol->viewport(), Qt::LeftButton, {}, arbol->visualItemRect(arbol->topLevelItem(2)).center());
        QCOMPARE(arbol->currentItem(), arbol->topLevelItem(2));
        auto *panel = main->findChild<TPanelAcciones *>(QStringLiteral("JvAcciones"));
        QStringList visibles;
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
        answerNextModal<TFrmModusr>([&login](TFrmModusr *editor) {
            login = editor->EDITCUENTA->text();
            QCOMPARE(editor->Edittiempo->text(), QStringLiteral("1:00:00"));
            QVERIFY(editor->chk_bloquear->isChecked());
            QCOMPARE(editor->EditPass1->echoMode(), QLineEdit::Normal);
            QVERIFY(!editor->CheckBoxcamcon1->isChecked());
            QTest::keyClicks(editor->editnombre, QStringLiteral("Ana Prieto"));
            editor->PageControl->setCurrentIndex(1);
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
        QVERIFY2(QRegularExpression(QStringLiteral("^420\\d{3}$")).match(login).hasMatch(), qPrintable(login));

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
        QCOMPARE(filas, (QStringList{QStringLiteral("0>3600 Una hora"), QStringLiteral("3600>7200 Media hora")}));
        QCOMPARE(rejilla->filas(), 1);
        QCOMPARE(rejilla->login_actual(), login);
        QVERIFY(rejilla->LabelCuentasActuales()->text().endsWith(QStringLiteral("1")));
        QVERIFY(panel->itemVisible(0, QStringLiteral("mod")));
        QVERIFY(capturar(main, QStringLiteral("cuentas-una")));
    }
};

MV_MAIN_XVFB_OPENBOX(TestCuentasConsola)
#include "test_cuentas_consola.moc"
