#include "FakeAgent.h"
#include "IniFile.h"
#include "MessageBox.h"
#include "ModalAnswer.h"
#include "PanelAcciones.h"
#include "ProgramEntry.h"
#include "ProgramFolderFixture.h"
#include "ConsolaSala.h"
#include "RejillaSupervision.h"
#include "Sala.h"
#include "ServidorPuestos.h"
#include "UAcceso.h"
#include "UMain.h"
#include "Uclient.h"
#include "Uclient2.h"
#include "Umdatos.h"
#include "VistaContenido.h"
#include "VistaPuestos.h"

#include <QAction>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolBox>
#include <QToolButton>
#include <QTreeWidget>

// The main window as an operator uses it: log in, pick stations in the grid, act on them
// through the bars, the wizard's keypad and the popup menu.
class TestVentanaPrincipal : public QObject
{
    Q_OBJECT

    std::unique_ptr<ProgramFolderFixture> folder;
    std::unique_ptr<ProgramEntry> entry;
    QPointer<TFrmMain> main;

    static void pulsar(TFrmOpen *w, const char *boton)
    {
        QTest::mouseClick(w->findChild<QPushButton *>(QLatin1String(boton)), Qt::LeftButton);
    }

    void clicFila(int fila, Qt::KeyboardModifiers mods = {})
    {
        TVistaPuestos *vista = main->rejilla->vista();
        const QRect r = vista->visualRect(vista->model()->index(fila - 1, 0));
        QTest::mouseClick(vista->viewport(), Qt::LeftButton, mods, r.center());
    }

private slots:
    void initTestCase()
    {
        qputenv("MENHIRVISTA_PORT", "0");
        qRegisterMetaType<TTareaCliente *>();
        MessageBox::setAnswerer([](const MessageBox::Shown &) { return QMessageBox::Ok; });
    }

    void init()
    {
        folder = std::make_unique<ProgramFolderFixture>();
        folder->makeDatabase();
        TDatos datos;
        QCOMPARE(datos.conectar(QStringLiteral("Orvel.mdb"), QString()), Database::OpenResult::Ok);
        QVERIFY(datos.db().execScript(QStringLiteral(
            "UPDATE opciones SET ping = 1;"
            "INSERT INTO Grupos (ID, Nombre) VALUES (1, 'Sala A');"
            "INSERT INTO puestos (npuesto, ip, grupo) VALUES (3, '127.0.0.3', 1), (4, '127.0.0.4', 1), "
            "(5, '127.0.0.5', 0);")));
        entry = std::make_unique<ProgramEntry>();
        QVERIFY(entry->start());
        main = entry->main();
        main->resize(1100, 700);
        QSignalSpy cargado(main.data(), &TFrmMain::cargaTerminada);
        answerNextModal<TFrmAcceso>([](TFrmAcceso *acceso) {
            QTRY_COMPARE_WITH_TIMEOUT(acceso->panelVisible(), acceso->Panel2, 60000);
            acceso->Editpass->setText(QStringLiteral("admin"));
            acceso->btnOK->click();
            acceso->Btnsig->click();
        });
        QVERIFY(cargado.wait(60000));
        QCOMPARE(cargado.first().first().toBool(), true);
    }

    void cleanup()
    {
        if (main)
            main->close();
        entry.reset();
        folder.reset();
    }

    void openTwoStationsPrepaidThroughTheBarsAndTheKeypad()
    {
        FakeAgent a3(FakeAgent::address(3)), a4(FakeAgent::address(4));
        const quint16 puerto = main->consola()->servidor().puerto();
        QVERIFY(a3.connectTo(puerto) && a4.connectTo(puerto));
        QVERIFY(a3.sendPayload("MSG\t") && a4.sendPayload("MSG\t"));
        QCOMPARE(main->JvNavegacion->currentIndex(), 1);

        // Nothing selected: only the room actions are offered.
        QVERIFY(!main->JvAcciones->itemVisible(0, QStringLiteral("AbrirPuesto")));
        QVERIFY(main->JvAcciones->itemVisible(2, QStringLiteral("ApagarEquipos")));
        clicFila(1);
        clicFila(2, Qt::ShiftModifier);
        QCOMPARE(main->indices_seleccionados().size(), 2);
        QVERIFY(main->JvAcciones->itemVisible(0, QStringLiteral("AbrirPuesto")));
        QVERIFY(!main->JvAcciones->itemVisible(0, QStringLiteral("CerrarPuesto")));

        answerNextModal<TFrmOpen>([](TFrmOpen *w) {
            QTest::keyClick(w, Qt::Key_Down);      // prepaid
            pulsar(w, "T_Intro");                  // the stations are right
            QTest::keyClick(w, Qt::Key_Return);
            QTest::keyClicks(w, QStringLiteral("45"));
            pulsar(w, "T_Intro");
            pulsar(w, "T_Intro");                  // confirm the table
        });
        QTest::mouseClick(main->JvAcciones->item(0, QStringLiteral("AbrirPuesto")), Qt::LeftButton);
        const QByteArray ping = "PING\tPREPAGO\t0\t0:45:00\t0\t\t\t0\t0123456789\t0";
        a3.clearTexts();
        a4.clearTexts();
        QVERIFY(a3.waitForTexts(1, 30000) && a4.waitForTexts(1, 30000));
        QCOMPARE(a3.lastText(), ping);
        QCOMPARE(a4.lastText(), ping);
        QVERIFY(main->JvAcciones->itemVisible(0, QStringLiteral("CerrarPuesto")));

        if (qEnvironmentVariableIsSet("MV_SCREENSHOT_DIR"))
            main->grab().save(qEnvironmentVariable("MV_SCREENSHOT_DIR") + QStringLiteral("/main-window.png"));

        // Close station 3 from the popup menu.
        clicFila(1);
        QAction *cerrar = main->JvContenidoPopupMenu->findChild<QAction *>(QStringLiteral("CerrarPuesto"));
        QVERIFY(cerrar && cerrar->isEnabled());
        answerNextModal<TFrmOpen>([](TFrmOpen *w) {
            for (int i = 0; i < 4 && w->isVisible(); ++i)
                pulsar(w, "T_Intro");
        });
        cerrar->trigger();
        TTareaCliente *p3 = main->consola()->sala().lista_puestos.buscar(3);
        QCOMPARE(p3->estado_puesto, quint8(LIBRE));
        a3.clearTexts();
        QVERIFY(a3.waitForTexts(2, 30000));
        QCOMPARE(a3.lastText(), QByteArray("PING\tLIBRE\t"));
        QCOMPARE(main->consola()->sala().lista_puestos.buscar(4)->estado_puesto, quint8(PREPAGO));
    }

    void languageSwitchRelabelsAtOnce()
    {
        auto textos = [this] {
            return QStringList{main->menuBar()->findChild<QMenu *>(QStringLiteral("Archivo"))->title(),
                               main->arboles[1]->topLevelItem(0)->text(0),
                               main->JvNavegacion->itemText(1)};
        };
        const QStringList espanol = textos();
        QCOMPARE(espanol.at(1), QStringLiteral("Todos los grupos"));
        main->cambiar_idioma(2);
        const QStringList ingles = textos();
        QCOMPARE(ingles, (QStringList{QStringLiteral("&File"), QStringLiteral("All groups"), QStringLiteral("Supervision")}));
        QVERIFY(main->JvAcciones->barra(0));
        QCOMPARE(main->JvAcciones->barra(0)->cabecera()->text(), main->traductor.text(QStringLiteral("acciones")));
        main->cambiar_idioma(1);
        QCOMPARE(textos(), espanol);
    }

    void pagesAndTreesSwitchTheContent()
    {
        main->JvNavegacion->setCurrentIndex(0);
        QCOMPARE(main->JvContenidoListView->tag, 500);
        QCOMPARE(main->JvContenidoListView->count(), 3);
        main->arboles[0]->setCurrentItem(main->arboles[0]->topLevelItem(0)->child(0));
        QCOMPARE(main->JvContenidoListView->count(), 2);
        main->JvNavegacion->setCurrentIndex(2);
        QCOMPARE(main->JvContenidoListView->tag, 100);
        QCOMPARE(main->JvContenidoListView->count(), 9);
        main->arboles[2]->setCurrentItem(main->arboles[2]->topLevelItem(1));
        QCOMPARE(main->JvContenidoListView->tag, 200);
        main->JvNavegacion->setCurrentIndex(3);
        QCOMPARE(main->JvContenidoListView->tag, 300);
        QCOMPARE(main->JvContenidoListView->count(), 6);
        main->JvNavegacion->setCurrentIndex(1);
        QVERIFY(main->rejilla->vista()->isVisibleTo(main));
    }
};

QTEST_MAIN(TestVentanaPrincipal)
#include "test_ventana_principal.moc"
