/*
 * Drives the console's real main window end to end. init makes a fresh program folder whose
 * database holds group 1, "Sala A", with stations 3 and 4, plus station 5 in no group. It then
 * starts the program through ProgramEntry, answers the admin login and waits for cargaTerminada
 * with true; cleanup closes the window if it still exists and drops the program before its folder.
 * The slots find widgets by object name, click and type at them with QTest, connect FakeAgents to
 * the console's server port as stations, and register or remove named handlers in the window's
 * action registry to check that the bars and the popup menu follow. Message boxes are answered by
 * MessageBox's answerer, and tests that replace it set it back to always Ok.
 */
#include "Acercade.h"
#include "BoxRecorder.h"
#include "BuscarHijo.h"
#include "EstadoPuesto.h"
#include "FakeAgent.h"
#include "IniFile.h"
#include "MessageBox.h"
#include "Navegacion.h"
#include "LoginAdmin.h"
#include "ModalAnswer.h"
#include "PanelAcciones.h"
#include "ProgramEntry.h"
#include "ProgramFolderFixture.h"
#include "ConsolaSala.h"
#include "RejillaSupervision.h"
#include "Sala.h"
#include "ServidorPuestos.h"
#include "UAcceso.h"
#include "UColaMensajes.h"
#include "UMain.h"
#include "Uclient.h"
#include "Uclient2.h"
#include "Umdatos.h"
#include "VistaContenido.h"
#include "VistaPuestos.h"
#include "VistaSupervision.h"

#include "PanelEstado.h"
#include "Paths.h"
#include "TestPaths.h"
#include "TextosConsola.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QStatusBar>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QProcess>
#include <QTest>
#include <QToolBox>
#include <QToolButton>
#include <QTreeWidget>

#include <map>
#include <memory>

// The main window as an operator uses it: log in, pick stations in the grid, act on them
// through the bars, the wizard's keypad and the popup menu.
// Takes the place of the desktop's opener of local files.
class AbridorUrl : public QObject
{
    Q_OBJECT
public:
    // Every URL passed to this object for the file scheme; the help test expects it to stay empty.
    QList<QUrl> abiertas;
public slots:
    // Declared as a slot so QDesktopServices can call it by the name "abrir" given to
    // setUrlHandler.
    void abrir(const QUrl &url) { abiertas << url; }
};

class TestVentanaPrincipal : public QObject
{
    Q_OBJECT

    std::unique_ptr<ProgramFolderFixture> folder;
    // The running program; cleanup resets it before folder.
    std::unique_ptr<ProgramEntry> entry;
    // A QPointer, so it becomes null when the window is deleted; the closing tests wait for that
    // and cleanup checks it.
    QPointer<TFrmMain> main;

    // Finds a widget of type T under the main window by object name through buscar_hijo; the
    // helpers below are its named uses.
    template <typename T>
    T *w(const char *nombre) const
    {
        return buscar_hijo<T>(main, nombre);
    }
    TPanelAcciones *acciones() const { return w<TPanelAcciones>("JvAcciones"); }
    TVistaContenido *lista() const { return w<TVistaContenido>("JvContenidoListView"); }
    // Each navigation page's tree is named JvNavegacionTreeView plus the page index. As the slots
    // below use them, page 0 lists stations and groups, 1 is supervision, 2 holds parameters,
    // operators and accounts, and 3 holds reports.
    QTreeWidget *arbol(int i) const
    {
        return main->findChild<QTreeWidget *>(QStringLiteral("JvNavegacionTreeView%1").arg(i));
    }
    QToolBox *navegacion() const { return w<QToolBox>("JvNavegacion"); }

    // Clicks the wizard's button with the given object name; the wizard answers below use T_Intro
    // to go on.
    static void pulsar(TFrmOpen *w, const char *boton)
    {
        QTest::mouseClick(w->findChild<QPushButton *>(QLatin1String(boton)), Qt::LeftButton);
    }

    // fila counts from 1 (row fila - 1 of the grid's model), and the click lands at the centre of
    // its first cell. Shift extends the selection, so clicFila(1) followed by clicFila(2,
    // Qt::ShiftModifier) selects two stations.
    void clicFila(int fila, Qt::KeyboardModifiers mods = {})
    {
        auto *vista = w<TVistaPuestos>("JvContenidoStringGrid");
        const QRect r = vista->visualRect(vista->model()->index(fila - 1, 0));
        QTest::mouseClick(vista->viewport(), Qt::LeftButton, mods, r.center());
    }

private slots:
    // The tests always connect to the port the server reports, never to a fixed one. The
    // registration lets Qt carry TTareaCliente pointers in signal and variant arguments, and the
    // answerer returns Ok for every box until a test replaces it.
    void initTestCase()
    {
        qputenv("MENHIRVISTA_PORT", "0");
        qRegisterMetaType<TTareaCliente *>();
        MessageBox::setAnswerer([](const MessageBox::Shown &) { return QMessageBox::Ok; });
    }

    // The seed goes in through a separate TDatos connection before the program starts, so the
    // program loads stations 3 and 4 in group 1 and station 5 with group 0.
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
        // The spy exists before the login is answered, so a cargaTerminada emitted right after the
        // login is caught; loading may take up to 60 s.
        QSignalSpy cargado(main.data(), &TFrmMain::cargaTerminada);
        contestar_login_admin();
        QVERIFY(cargado.wait(60000));
        QCOMPARE(cargado.first().first().toBool(), true);
    }

    // A closing test may already have deleted the window, hence the check; the program goes before
    // the folder it runs from.
    void cleanup()
    {
        if (main)
            main->close();
        entry.reset();
        folder.reset();
    }

    // Both agents connect to the server's actual port and send a first message; as
    // theRoomSummaryFollowsTheConnections shows, a station that sends counts as connected.
    void openTwoStationsPrepaidThroughTheBarsAndTheKeypad()
    {
        FakeAgent a3(FakeAgent::address(3)), a4(FakeAgent::address(4));
        const quint16 puerto = main->consola()->servidor().puerto();
        QVERIFY(a3.connectTo(puerto) && a4.connectTo(puerto));
        QVERIFY(a3.sendPayload("MSG\t") && a4.sendPayload("MSG\t"));
        // After loading, navigation shows page 1, supervision.
        QCOMPARE(navegacion()->currentIndex(), 1);

        // Nothing selected: only the room actions are offered.
        QVERIFY(!acciones()->itemVisible(0, QStringLiteral("AbrirPuesto")));
        QVERIFY(acciones()->itemVisible(2, QStringLiteral("ApagarEquipos")));
        clicFila(1);
        clicFila(2, Qt::ShiftModifier);
        // Row 1 and a Shift click on row 2 select stations 3 and 4.
        QCOMPARE(main->findChild<TVistaSupervision *>()->indices_seleccionados().size(), 2);
        QVERIFY(acciones()->itemVisible(0, QStringLiteral("AbrirPuesto")));
        QVERIFY(!acciones()->itemVisible(0, QStringLiteral("CerrarPuesto")));

        // Armed before the click that opens the wizard. The typed 45 comes back as 0:45:00 in the
        // ping both agents must receive.
        answerNextModal<TFrmOpen>([](TFrmOpen *w) {
            QTest::keyClick(w, Qt::Key_Down);      // prepaid
            pulsar(w, "T_Intro");                  // the stations are right
            QTest::keyClick(w, Qt::Key_Return);
            QTest::keyClicks(w, QStringLiteral("45"));
            pulsar(w, "T_Intro");
            pulsar(w, "T_Intro");                  // confirm the table
        });
        QTest::mouseClick(acciones()->item(0, QStringLiteral("AbrirPuesto")), Qt::LeftButton);
        const QByteArray ping = "PING\tPREPAGO\t0\t0:45:00\t0\t\t\t0\t0123456789\t0";
        // Clears what arrived so far; each QTRY then waits up to 30 s until the agent's latest
        // text is exactly the prepaid ping.
        a3.clearTexts();
        a4.clearTexts();
        // A station's ping sent before the opening may still come first.
        QTRY_COMPARE_WITH_TIMEOUT(a3.lastText(), ping, 30000);
        QTRY_COMPARE_WITH_TIMEOUT(a4.lastText(), ping, 30000);
        QVERIFY(acciones()->itemVisible(0, QStringLiteral("CerrarPuesto")));

        if (qEnvironmentVariableIsSet("MV_SCREENSHOT_DIR"))
            main->grab().save(qEnvironmentVariable("MV_SCREENSHOT_DIR") + QStringLiteral("/main-window.png"));

        // Close station 3 from the popup menu.
        clicFila(1);
        QAction *cerrar = w<QMenu>("JvContenidoPopupMenu")->findChild<QAction *>(QStringLiteral("CerrarPuesto"));
        QVERIFY(cerrar && cerrar->isEnabled());
        answerNextModal<TFrmOpen>([](TFrmOpen *w) {
            // Presses T_Intro up to four times, stopping as soon as the wizard has closed.
            for (int i = 0; i < 4 && w->isVisible(); ++i)
                pulsar(w, "T_Intro");
        });
        cerrar->trigger();
        TTareaCliente *p3 = main->consola()->sala().lista_puestos.buscar(3);
        // Station 3 is LIBRE as soon as trigger returns.
        QCOMPARE(p3->estado_puesto, quint8(LIBRE));
        a3.clearTexts();
        // After clearing, the agent must receive two texts within 30 s, the last being the free
        // ping; station 4 stays PREPAGO.
        QVERIFY(a3.waitForTexts(2, 30000));
        QCOMPARE(a3.lastText(), QByteArray("PING\tLIBRE\t"));
        QCOMPARE(main->consola()->sala().lista_puestos.buscar(4)->estado_puesto, quint8(PREPAGO));
    }

    // textos collects a menu title, the first supervision tree item and the supervision page's
    // title. As the compared strings show, index 2 switches to English and index 1 back to
    // Spanish.
    void languageSwitchRelabelsAtOnce()
    {
        auto textos = [this] {
            return QStringList{main->menuBar()->findChild<QMenu *>(QStringLiteral("Archivo"))->title(),
                               arbol(1)->topLevelItem(0)->text(0),
                               navegacion()->itemText(1)};
        };
        const QStringList espanol = textos();
        QCOMPARE(espanol.at(1), QStringLiteral("Todos los grupos"));
        main->cambiar_idioma(2);
        const QStringList ingles = textos();
        QCOMPARE(ingles, (QStringList{QStringLiteral("&File"), QStringLiteral("All groups"), QStringLiteral("Supervision")}));
        QVERIFY(acciones()->barra(0));
        // The bar header follows the translator's "acciones" text in the language now in force, so
        // the bars are relabelled too.
        QCOMPARE(acciones()->barra(0)->cabecera()->text(), main->traductor().text(QStringLiteral("acciones")));
        main->cambiar_idioma(1);
        QCOMPARE(textos(), espanol);
    }

    // An action nobody registered stays disabled on the bar and in the popup alike, even
    // where the rule shows it; once registered it runs from both.
    void unregisteredActionsAreDisabledEverywhere()
    {
        // The chat action, taken out for the test; the bars are built again.
        main->registro_acciones().quitar(QStringLiteral("IniciarConversacionClick"));
        // Moving to tree item 1 and back rebuilds the bars, which reads the registry again;
        // clicking row 1 then selects a station so the station actions show.
        arbol(1)->setCurrentItem(arbol(1)->topLevelItem(1));
        arbol(1)->setCurrentItem(arbol(1)->topLevelItem(0));
        clicFila(1);
        QToolButton *conversacion = acciones()->item(0, QStringLiteral("IniciarConversacion"));
        QAction *entrada = w<QMenu>("JvContenidoPopupMenu")->findChild<QAction *>(QStringLiteral("IniciarConversacion"));
        QVERIFY(acciones()->itemVisible(0, QStringLiteral("IniciarConversacion")));
        QVERIFY(!conversacion->isEnabled());
        QVERIFY(!entrada->isEnabled());
        QVERIFY(acciones()->item(0, QStringLiteral("AbrirPuesto"))->isEnabled());

        int veces = 0;
        main->registro_acciones().registrar(QStringLiteral("IniciarConversacionClick"), [&] { ++veces; });
        arbol(1)->setCurrentItem(arbol(1)->topLevelItem(1));   // the movements, and back
        arbol(1)->setCurrentItem(arbol(1)->topLevelItem(0));
        clicFila(1);
        // The bars were built again, so the button and the menu action are looked up afresh.
        conversacion = acciones()->item(0, QStringLiteral("IniciarConversacion"));
        entrada = w<QMenu>("JvContenidoPopupMenu")->findChild<QAction *>(QStringLiteral("IniciarConversacion"));
        QVERIFY(conversacion->isEnabled() && entrada->isEnabled());
        QTest::mouseClick(conversacion, Qt::LeftButton);
        entrada->trigger();
        // One run came from the bar button and one from the popup entry.
        QCOMPARE(veces, 2);
    }

    void stationsRuleAndGroupLink()
    {
        // Popup entries use keys such as addpuesto, not the registry names registered below.
        auto entrada = [this](const char *clave) {
            return w<QMenu>("JvContenidoPopupMenu")->findChild<QAction *>(QLatin1String(clave));
        };
        auto *enlace = w<QLabel>("JvLabelCrearGrupo");
        // Page 0's link for a new group is enabled even before its handler is registered.
        navegacion()->setCurrentIndex(0);
        QCOMPARE(enlace->text(), QStringLiteral("Crear nuevo grupo ..."));
        QVERIFY(enlace->isEnabled());

        QStringList hechas;
        // Recording handlers for the six station and group actions; switching to page 1 and back
        // rebuilds page 0 so it picks them up.
        for (const char *a : {"nuevo_puesto", "modificar_puesto", "eliminar_puesto", "nuevo_grupo",
                              "modificar_grupo", "eliminar_grupo"}) {
            const QString nombre = QLatin1String(a);
            main->registro_acciones().registrar(nombre, [&hechas, nombre] { hechas << nombre; });
        }
        navegacion()->setCurrentIndex(1);
        navegacion()->setCurrentIndex(0);
        QVERIFY(enlace->isEnabled());
        // A click on the link runs nuevo_grupo and nothing else.
        QTest::mouseClick(enlace, Qt::LeftButton);
        QCOMPARE(hechas, QStringList{QStringLiteral("nuevo_grupo")});
        // The root with three stations listed.
        for (const char *k : {"addpuesto", "modpuesto", "erasepuesto", "addgrupo"})
            QVERIFY2(entrada(k)->isEnabled(), k);
        // On the root no group is selected, so editing or erasing a group stays disabled;
        // selecting Sala A enables both and shows mod on bar 1.
        for (const char *k : {"modgrupo", "erasegrupo"})
            QVERIFY2(!entrada(k)->isEnabled(), k);
        arbol(0)->setCurrentItem(arbol(0)->topLevelItem(0)->child(0));
        QVERIFY(entrada("modgrupo")->isEnabled() && entrada("erasegrupo")->isEnabled());
        QVERIFY(acciones()->itemVisible(1, QStringLiteral("mod")));

        // Enter on a selected station opens its editor; the list's action runs by name.
        lista()->seleccionar(0);
        QTest::keyClick(lista()->vistaActiva(), Qt::Key_Return);
        // Enter ran the station editor's action under its registered name.
        QCOMPARE(hechas.last(), QStringLiteral("modificar_puesto"));
    }

    void movementsAndAccountsRules()
    {
        // Empty handlers for these three names, so their bar items have a handler to run.
        for (const char *a : {"contabilizar_todos", "ordenar_movimientos_asc", "ordenar_movimientos_desc"})
            main->registro_acciones().registrar(QLatin1String(a), [] {});
        TPanelAcciones *panel = acciones();
        TBarraXP *supervision0 = panel->barra(0);
        // Selecting a group keeps the same bar 0 object, so the bars were not rebuilt.
        arbol(1)->setCurrentItem(arbol(1)->topLevelItem(0)->child(0));   // a group: same bars
        QCOMPARE(panel->barra(0), supervision0);

        // Tree item 1 switches the content to movements, which builds four bars and shows the
        // first two.
        arbol(1)->setCurrentItem(arbol(1)->topLevelItem(1));
        QCOMPARE(lista()->modo(), ModoContenido::Movimientos);
        QVERIFY(panel->barra(3));   // four bars made, two shown
        QVERIFY(panel->barra(1)->isVisibleTo(panel) && !panel->barra(2)->isVisibleTo(panel));
        QVERIFY(panel->item(1, QStringLiteral("ordasc"))->isEnabled());
        QVERIFY(!panel->item(1, QStringLiteral("orddes"))->isEnabled());
        QVERIFY(!panel->item(0, QStringLiteral("guardartodos"))->isEnabled());   // nothing listed
        QVERIFY(!panel->item(0, QStringLiteral("imprimirComp"))->isEnabled());   // nothing selected
        // Back on item 0 the supervision bars are rebuilt, and bar 0 again holds seven items.
        arbol(1)->setCurrentItem(arbol(1)->topLevelItem(0));   // back: the bars are built again
        QCOMPARE(panel->barra(0)->items().size(), 7);

        navegacion()->setCurrentIndex(2);
        // Tree 2 item 2 is the accounts view; with no account listed, add is visible and mod is
        // not.
        arbol(2)->setCurrentItem(arbol(2)->topLevelItem(2));
        QVERIFY(panel->itemVisible(0, QStringLiteral("add")));
        QVERIFY(!panel->itemVisible(0, QStringLiteral("mod")));
        QVERIFY(panel->itemVisible(3, QStringLiteral("ordnombre")));
        QVERIFY(!panel->itemVisible(3, QStringLiteral("ordlogin")));
        // The account is written through a second connection; leaving item 2 and coming back
        // reloads the view, after which mod and buscar show.
        TDatos datos;
        QCOMPARE(datos.conectar(QStringLiteral("Orvel.mdb"), QString()), Database::OpenResult::Ok);
        QVERIFY(datos.db().exec(QStringLiteral("INSERT INTO cuentas (Login, Tipo) VALUES ('ana', '0')")));
        arbol(2)->setCurrentItem(arbol(2)->topLevelItem(0));
        arbol(2)->setCurrentItem(arbol(2)->topLevelItem(2));
        QVERIFY(panel->itemVisible(0, QStringLiteral("mod")));
        QVERIFY(panel->itemVisible(2, QStringLiteral("buscar")));
        // The count label reflects the one account inserted.
        QCOMPARE(w<QLabel>("LabelCuentasActuales")->text(), QStringLiteral("Cuentas existentes: 1"));
        QVERIFY(w<QMenu>("JvContenidoPopupMenu")->findChild<QAction *>(QStringLiteral("mod"))->isEnabled());
        QVERIFY(w<QMenu>("JvContenidoPopupMenu")->findChild<QAction *>(QStringLiteral("implogin"))->isEnabled());
    }

    // The fourth text is a key: textoPanelEstado returns the key itself, while the panel shows its
    // translation and follows a language switch.
    void statusPanelThreeShowsTheTextOfItsKey()
    {
        auto *panel = w<TPanelEstado>("JvStatusBarPanel3");
        main->poner_textos_estado(QString(), QString(), QString(), QStringLiteral("DetReiniciar"), 0);
        QCOMPARE(panel->tag(), 0);
        QCOMPARE(main->textoPanelEstado(3), QStringLiteral("DetReiniciar"));
        QCOMPARE(panel->textoMostrado(), QStringLiteral("Reinicie Menhirvista para aplicar el cambio."));
        main->cambiar_idioma(2);
        QCOMPARE(panel->textoMostrado(), QStringLiteral("Restart Menhirvista to apply the change."));
        main->cambiar_idioma(1);
        // Empty texts leave their panels as they are.
        main->poner_textos_estado(QString(), QString(), QString(), QString(), 1);
        QCOMPARE(panel->tag(), 0);
    }

    // With a 16×16 icon the rows place it at the panel's x + 1 and y + (height - 16) / 2: y 0 with
    // height 21 gives 2, and y 4 with height 18 gives 5. A panel narrower or lower than 18 gets no
    // icon, and its text starts at x 1.
    void statusPanelLayout_data()
    {
        QTest::addColumn<QRect>("panel");
        QTest::addColumn<bool>("conIcono");
        QTest::addColumn<QRect>("icono");
        QTest::addColumn<int>("xTexto");
        QTest::newRow("room") << QRect(10, 0, 100, 21) << true << QRect(11, 2, 16, 16) << 18;
        QTest::newRow("just wide and tall enough") << QRect(0, 4, 18, 18) << true << QRect(1, 5, 16, 16) << 18;
        QTest::newRow("too narrow") << QRect(0, 0, 17, 21) << false << QRect() << 1;
        QTest::newRow("too low") << QRect(0, 0, 100, 17) << false << QRect() << 1;
    }

    // The icon rectangle is compared only when an icon is expected.
    void statusPanelLayout()
    {
        QFETCH(QRect, panel);
        QFETCH(bool, conIcono);
        QFETCH(QRect, icono);
        QFETCH(int, xTexto);
        const DisposicionPanel d = disponer_panel_estado(panel, QSize(16, 16));
        QCOMPARE(d.con_icono, conIcono);
        if (conIcono)
            QCOMPARE(d.icono, icono);
        QCOMPARE(d.x_texto, xTexto);
    }

    // aplicar_fuente copies the window's font to the bar items and to the named headers, links and
    // navigation.
    void fontGoesToBarsHeadersAndLinks()
    {
        main->setFont(QFont(QStringLiteral("Courier"), 13));
        main->aplicar_fuente();
        QToolButton *abrir = acciones()->item(0, QStringLiteral("AbrirPuesto"));
        QCOMPARE(abrir->font().family(), QStringLiteral("Courier"));
        QCOMPARE(abrir->font().pointSize(), 13);
        for (const char *n : {"JvLabelCrearGrupo", "JvLabelCambioOperador", "JvDetalleHeader", "JvNavegacion"})
            QCOMPARE(w<QWidget>(n)->font().family(), QStringLiteral("Courier"));
        // Bars built later take their own font again.
        navegacion()->setCurrentIndex(3);
        // Page 3's bars are built after the call, so they carry Tahoma 8, not the window's Courier
        // 13.
        QCOMPARE(acciones()->item(0, QStringLiteral("abrir"))->font().family(), QStringLiteral("Tahoma"));
        QCOMPARE(acciones()->item(0, QStringLiteral("abrir"))->font().pointSize(), 8);
    }

    // menu and item find menus and actions by object name anywhere under the menu bar; each view
    // item toggles its pane, and a second trigger shows the pane again.
    void viewAndHelpMenus()
    {
        auto menu = [this](const char *n) { return main->menuBar()->findChild<QMenu *>(QLatin1String(n)); };
        auto item = [this](const char *n) { return main->menuBar()->findChild<QAction *>(QLatin1String(n)); };
        QCOMPARE(menu("Ver")->title(), QStringLiteral("&Ver"));
        item("PanelDeNavegacion")->trigger();
        QVERIFY(!navegacion()->isVisible());
        item("PanelDeNavegacion")->trigger();
        QVERIFY(navegacion()->isVisible());
        item("Acciones")->trigger();
        QVERIFY(!acciones()->isVisible());
        item("BarraDeEstado")->trigger();
        QVERIFY(!main->statusBar()->isVisible());
        // The actions and the conversations hidden: the whole side column goes.
        QVERIFY(!w<QWidget>("JvAccionesMensajes")->isHidden());
        // With the actions already hidden, hiding the conversations hides the whole
        // JvAccionesMensajes column; showing them brings the column back while the actions stay
        // hidden.
        item("Mensajes")->trigger();
        QVERIFY(w<QWidget>("JvAccionesMensajes")->isHidden());
        QCOMPARE(item("Mensajes")->property("imagen").toInt(), 8);
        item("Mensajes")->trigger();
        QVERIFY(!w<QWidget>("JvAccionesMensajes")->isHidden());
        QVERIFY(acciones()->isHidden() || !acciones()->isVisible());

        // The about box, with the version in its caption.
        QString titulo;
        // Records the about box's caption and rejects the box so trigger returns.
        answerNextModal<TFrmAcercade>([&](TFrmAcercade *a) {
            titulo = a->windowTitle();
            a->reject();
        });
        // The window is made active and tree 1 focused, so the next check starts from a known
        // focus.
        main->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(main));
        arbol(1)->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(arbol(1)));
        // aboutToShow is emitted directly, without opening the menu, and must still take the focus
        // off the tree.
        emit menu("Ayuda")->aboutToShow();
        QVERIFY(QApplication::focusWidget() != arbol(1));
        QVERIFY(item("AcercaDe")->isEnabled());
        item("AcercaDe")->trigger();
        QCOMPARE(titulo, QStringLiteral("Acerca de Menhirvista (01.00.0001) "));
    }

    // "abrir" does something only once the mode's own window is there.
    void listOpensThroughTheModesAction()
    {
        // The handler is there at start-up; once it is removed, page 3's abrir is disabled.
        QVERIFY(main->registro_acciones().registrada(QStringLiteral("mostrar_listados")));
        main->registro_acciones().quitar(QStringLiteral("mostrar_listados"));
        navegacion()->setCurrentIndex(3);
        QVERIFY(!acciones()->item(0, QStringLiteral("abrir"))->isEnabled());
        int listados = 0;
        // The new handler takes effect once page 3 is built again by leaving and re-entering it.
        main->registro_acciones().registrar(QStringLiteral("mostrar_listados"), [&] { ++listados; });
        navegacion()->setCurrentIndex(0);
        navegacion()->setCurrentIndex(3);
        QToolButton *abrir = acciones()->item(0, QStringLiteral("abrir"));
        QVERIFY(abrir->isEnabled());
        QTest::mouseClick(abrir, Qt::LeftButton);
        QCOMPARE(listados, 1);   // the first report is selected on entry
        // The parameters open the settings dialog once it is registered.
        QVERIFY(main->registro_acciones().registrada(QStringLiteral("mostrar_opciones")));
        // The same holds for mostrar_opciones on page 2: without it, abrir is disabled on the bar
        // and in the popup.
        main->registro_acciones().quitar(QStringLiteral("mostrar_opciones"));
        navegacion()->setCurrentIndex(2);
        QVERIFY(!acciones()->item(0, QStringLiteral("abrir"))->isEnabled());
        QVERIFY(!w<QMenu>("JvContenidoPopupMenu")->findChild<QAction *>(QStringLiteral("abrir"))->isEnabled());
    }

    // In the operators' view a double click or Enter edits the selected operator, and adds
    // one when none is selected (a double click on the empty part of the list clears it).
    void operatorsOpenByDoubleClickAndEnter()
    {
        QStringList hechas;
        // Each action's existing handler is removed first, then replaced by one that records the
        // action's name.
        for (const char *a : {"editar_permisos_operador", "nuevo_operador"}) {
            const QString nombre = QLatin1String(a);
            main->registro_acciones().quitar(nombre);
            main->registro_acciones().registrar(nombre, [&hechas, nombre] { hechas << nombre; });
        }
        navegacion()->setCurrentIndex(2);
        // Tree 2 item 1 is the operators' list, whose first row is selected on entry; QTRY waits
        // for that selection.
        arbol(2)->setCurrentItem(arbol(2)->topLevelItem(1));
        QTRY_VERIFY(lista()->seleccionado() == 0);
        auto *vista = qobject_cast<QAbstractItemView *>(lista()->vistaActiva());
        QVERIFY(vista);
        const QRect fila = vista->visualRect(vista->model()->index(0, 0));
        // The press of the double click comes first, as from a mouse.
        QTest::mouseClick(vista->viewport(), Qt::LeftButton, {}, fila.center());
        QTest::mouseDClick(vista->viewport(), Qt::LeftButton, {}, fila.center());
        // The double click on row 0 edits the selected operator once, and Return edits it again.
        QCOMPARE(hechas.size(), 1);
        QTest::keyClick(vista, Qt::Key_Return);
        QCOMPARE(hechas.size(), 2);
        // A double click 5 pixels above the bottom of the viewport clears the selection and, with
        // nothing selected, adds an operator, so hechas holds edit, edit, new; keypad Enter then
        // adds once more.
        QTest::mouseDClick(vista->viewport(), Qt::LeftButton, {}, QPoint(5, vista->viewport()->height() - 5));
        QCOMPARE(lista()->seleccionado(), -1);
        QTest::keyClick(vista, Qt::Key_Enter);
        const QString editar = QStringLiteral("editar_permisos_operador");
        const QString nuevo = QStringLiteral("nuevo_operador");
        QCOMPARE(hechas.join(QLatin1Char(' ')), QStringList({editar, editar, nuevo, nuevo}).join(QLatin1Char(' ')));
    }

    // Dropping a station of the list on a group moves it there, in the table and in its record;
    // it needs the stations right.
    void dropAStationOnAGroup()
    {
        // A separate connection reads each station's group as stored.
        TDatos datos;
        QCOMPARE(datos.conectar(QStringLiteral("Orvel.mdb"), QString()), Database::OpenResult::Ok);
        navegacion()->setCurrentIndex(0);
        QTreeWidgetItem *salaA = arbol(0)->topLevelItem(0)->child(0);
        auto *nav = w<TNavegacion>("JvNavegacion");
        // Drag-over accepts a drag whose source is the station list and refuses one from the tree
        // itself.
        QVERIFY(nav->JvNavegacionTreeView0DragOver(lista()->vistaActiva()));
        QVERIFY(!nav->JvNavegacionTreeView0DragOver(arbol(0)));
        auto soltar = [&](QTreeWidgetItem *nodo) { nav->JvNavegacionTreeView0DragDrop(nodo); };
        lista()->seleccionar(2);   // station 5, no group
        // With the operators' CONFPUE at 0 the drop changes nothing. At 1 the drop moves station 5
        // to group 1, both in the table and in the room's station list, selects Sala A and lists
        // its three stations.
        QVERIFY(datos.db().exec(QStringLiteral("UPDATE operadores SET CONFPUE = 0")));
        soltar(salaA);
        QCOMPARE(datos.db().scalar(QStringLiteral("SELECT grupo FROM puestos WHERE npuesto = 5")).toInt(), 0);
        QVERIFY(datos.db().exec(QStringLiteral("UPDATE operadores SET CONFPUE = 1")));
        soltar(salaA);
        QCOMPARE(datos.db().scalar(QStringLiteral("SELECT grupo FROM puestos WHERE npuesto = 5")).toInt(), 1);
        QCOMPARE(main->consola()->sala().lista_puestos.buscar(5)->grupo_nombre, QStringLiteral("Sala A"));
        QCOMPARE(arbol(0)->currentItem(), salaA);
        QCOMPARE(lista()->count(), 3);
        // On the root: out of its group.
        lista()->seleccionar(2);
        // Dropping on the root puts the station back in group 0 with no group name.
        soltar(arbol(0)->topLevelItem(0));
        QCOMPARE(datos.db().scalar(QStringLiteral("SELECT grupo FROM puestos WHERE npuesto = 5")).toInt(), 0);
        QCOMPARE(main->consola()->sala().lista_puestos.buscar(5)->grupo_nombre, QString());
    }

    // A drop while another program holds the database: the error box comes once the drop has
    // returned, with the station list free, and a second drop that meets the same error shows
    // it again. The station keeps its group.
    void aFailedDropShowsItsErrorWithTheListFree()
    {
        // A 50 ms busy timeout makes the program's write fail quickly while the second
        // connection's BEGIN IMMEDIATE holds the write lock.
        entry->datos()->db().setBusyTimeout(50);
        TDatos otro;
        QCOMPARE(otro.conectar(QStringLiteral("Orvel.mdb"), QString()), Database::OpenResult::Ok);
        navegacion()->setCurrentIndex(0);
        QTreeWidgetItem *salaA = arbol(0)->topLevelItem(0)->child(0);
        lista()->seleccionar(2);   // station 5, no group
        QVERIFY(otro.db().exec(QStringLiteral("BEGIN IMMEDIATE")));
        {
            BoxRecorder cajas;
            // The probe runs as each box appears and records whether the room's station list was
            // locked at that moment.
            cajas.probe = [this] {
                return main->consola()->sala().lista_puestos.bloqueada() ? QStringLiteral("list locked")
                                                                         : QStringLiteral("free");
            };
            // A drop reaches the handler only from a drag the platform runs (its source is the
            // list); the test calls the handler the drop calls.
            auto *nav = w<TNavegacion>("JvNavegacion");
            // i is the number of boxes expected so far, so each drop, the second one included,
            // must add exactly one box.
            for (int i = 1; i <= 2; ++i) {
                nav->JvNavegacionTreeView0DragDrop(salaA);
                QTRY_COMPARE(cajas.boxes.size(), i);
            }
            // Both boxes came with the list free, and the first box's text starts with the
            // BDBloqueada text.
            QCOMPARE(cajas.where, (QStringList{QStringLiteral("free"), QStringLiteral("free")}));
            QVERIFY2(cajas.boxes.first().text.startsWith(texto_datos("BDBloqueada")),
                     qPrintable(cajas.boxes.first().text));
        }
        // The answerer is set back to Ok after the recorder's scope; ROLLBACK frees the database,
        // and station 5 still has group 0.
        MessageBox::setAnswerer([](const MessageBox::Shown &) { return QMessageBox::Ok; });
        QVERIFY(otro.db().exec(QStringLiteral("ROLLBACK")));
        QCOMPARE(otro.db().scalar(QStringLiteral("SELECT grupo FROM puestos WHERE npuesto = 5")).toInt(), 0);
        QCOMPARE(main->consola()->sala().lista_puestos.buscar(5)->grupo_nombre, QString());
    }

    // The room summary under the grid counts the connections again whenever one changes: the
    // stations whose agents are not back go offline after the start, and one that comes back
    // is counted at once, with no other change on the screen.
    void theRoomSummaryFollowsTheConnections()
    {
        // resumen builds the expected label from the translator's texts for three stations,
        // sin_conexion of them offline and the rest online; resumen(2), for example, gives 2
        // offline and 1 online.
        const auto t = [this](const char *clave) -> QString { return main->traductor().text(QLatin1String(clave)); };
        const auto resumen = [&](int sin_conexion) -> QString {
            return t("str_1") + QStringLiteral("3   ") + t("str_2") + QStringLiteral(": 3   ") + t("str_3") +
                   QStringLiteral(": 0\n") + t("str_5") + QString::number(sin_conexion) + QStringLiteral("   ") +
                   t("str_4") + QString::number(3 - sin_conexion);
        };
        auto *texto = w<QLabel>("JvPanelDetalleSupervisionLabel");
        TListaPuestos &lista = main->consola()->sala().lista_puestos;
        // At start every station counts as connected.
        QCOMPARE(texto->text(), resumen(0));
        // The first sends find no agent.
        QTRY_VERIFY_WITH_TIMEOUT(lista.buscar(3)->desconectado && lista.buscar(4)->desconectado
                                     && lista.buscar(5)->desconectado, 10000);
        QCOMPARE(texto->text(), resumen(3));
        // Once agent 4 connects and sends, station 4 is connected again and the label drops to two
        // offline with no other action.
        FakeAgent a4(FakeAgent::address(4));
        QVERIFY(a4.connectTo(main->consola()->servidor().puerto()));
        QVERIFY(a4.sendPayload("MSG\t"));
        QTRY_VERIFY(!lista.buscar(4)->desconectado);
        QCOMPARE(texto->text(), resumen(2));
    }

    // A station that guesses logins is named on one line of the status bar.
    void aGuessingStationIsNamedInTheStatusBar()
    {
        // Station 3 sends five login attempts for the unknown account nadie, each with a different
        // password; the spy waits for each message to be read before the next one goes.
        FakeAgent a3(FakeAgent::address(3));
        QVERIFY(a3.connectTo(main->consola()->servidor().puerto()));
        QSignalSpy leidos(&main->consola()->servidor(), &TServidorPuestos::mensajeLeido);
        for (int i = 1; i <= 5; ++i) {
            QVERIFY(a3.sendPayload("CLI\tnadie\tx" + QByteArray::number(i)));
            QTRY_COMPARE(leidos.count(), i);
        }
        QCOMPARE(main->textoPanelEstado(2),
                 QStringLiteral("Puesto 3: demasiados inicios de sesión rechazados; los siguientes se rechazan sin "
                                "comprobarlos durante 0:00:10."));
    }

    // An account that collects refusals from several stations is named, with the station of
    // its last refusal, on the same line of the status bar.
    void aGuessedAccountIsNamedInTheStatusBar()
    {
        // Account ana exists with the password buena; wrong passwords come from stations 3, 4, 5,
        // 3 and 4, so the last refusal is at station 4, which the status text names.
        TDatos datos;
        QCOMPARE(datos.conectar(QStringLiteral("Orvel.mdb"), QString()), Database::OpenResult::Ok);
        QVERIFY(datos.db().exec(QStringLiteral("INSERT INTO cuentas (Login, Pass, Tipo) VALUES ('ana', 'buena', '0')")));
        std::map<int, std::unique_ptr<FakeAgent>> agentes;
        for (int n : {3, 4, 5}) {
            agentes[n] = std::make_unique<FakeAgent>(FakeAgent::address(n));
            QVERIFY(agentes[n]->connectTo(main->consola()->servidor().puerto()));
        }
        QSignalSpy leidos(&main->consola()->servidor(), &TServidorPuestos::mensajeLeido);
        const int puestos[] = {3, 4, 5, 3, 4};
        for (int i = 0; i < 5; ++i) {
            QVERIFY(agentes[puestos[i]]->sendPayload("CLI\tana\tmala" + QByteArray::number(i)));
            QTRY_COMPARE(leidos.count(), i + 1);
        }
        QCOMPARE(main->textoPanelEstado(2),
                 QStringLiteral("Cuenta ana: demasiados inicios de sesión rechazados (el último en el puesto 4); "
                                "los siguientes se rechazan sin comprobarlos durante 0:00:10."));
    }

    // Archivo -> Salir with customers at two stations asks first, naming how many; No keeps the
    // console open, Yes closes it. With none in use it closes without a question.
    void closingWithStationsInUseAsks()
    {
        {
            // bloqueo holds the station list's lock until the end of the block, while the states
            // are changed.
            auto bloqueo = main->consola()->sala().lista_puestos.bloquear();
            main->consola()->sala().lista_puestos.buscar(3)->estado_puesto = OCUPADO;
            // Station 5's customer stays beneath the administrator mode.
            main->consola()->sala().lista_puestos.buscar(5)->estado_puesto = OCUPADO;
            // Station 5 in administrator mode still counts as in use, so the question names two
            // stations.
            QVERIFY(main->consola()->sala().lista_puestos.buscar(5)->entrar_administrador());
        }
        QList<MessageBox::Shown> cajas;
        QMessageBox::StandardButton respuesta = QMessageBox::No;
        // Every box is recorded and answered with respuesta, which starts as No.
        MessageBox::setAnswerer([&](const MessageBox::Shown &c) {
            cajas << c;
            return respuesta;
        });
        QAction *salir = main->menuBar()->findChild<QAction *>(QStringLiteral("Salir"));
        QVERIFY(salir);
        // Answering No keeps the window open after one question.
        salir->trigger();
        QVERIFY(main && main->isVisible());
        QCOMPARE(cajas.size(), 1);
        QCOMPARE(cajas.first().caption, QStringLiteral("Atención"));
        QCOMPARE(cajas.first().text, QStringLiteral("Hay 2 puestos en uso. ¿Cerrar Menhirvista de todos modos?"));
        QCOMPARE(cajas.first().icon, MessageBox::Icon::Question);
        // The window's close box (Alt+F4) asks the same.
        QVERIFY(!main->close());
        QCOMPARE(cajas.size(), 2);
        // With Yes the window closes and is deleted, which makes main null; that was the third
        // question.
        respuesta = QMessageBox::Yes;
        salir->trigger();
        QTRY_VERIFY(!main);
        QCOMPARE(cajas.size(), 3);
        // Restores the default answerer for the remaining slots.
        MessageBox::setAnswerer([](const MessageBox::Shown &) { return QMessageBox::Ok; });
    }

    void closingWithNoStationInUseAsksNothing()
    {
        QList<MessageBox::Shown> cajas;
        MessageBox::setAnswerer([&](const MessageBox::Shown &c) {
            cajas << c;
            return QMessageBox::No;
        });
        // With no station in use, close returns true, the window is deleted and no box is shown,
        // even though this answerer would have said No.
        QVERIFY(main->close());
        QTRY_VERIFY(!main);
        QVERIFY(cajas.isEmpty());
        MessageBox::setAnswerer([](const MessageBox::Shown &) { return QMessageBox::Ok; });
    }

    void pagesAndTreesSwitchTheContent()
    {
        // The tester checks the list model's consistency through every page switch below and
        // reports failures as QTest failures.
        QAbstractItemModelTester tester(lista()->modelo(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        navegacion()->setCurrentIndex(0);
        QCOMPARE(lista()->modo(), ModoContenido::PuestosIP);
        QCOMPARE(lista()->count(), 3);
        auto celda = [this](int fila, int columna) {
            return lista()->modelo()->index(fila, columna).data().toString();
        };
        // The station number is padded to three characters; empty host and group cells hold a
        // single blank.
        QCOMPARE(celda(0, 0), QStringLiteral("  3"));
        QCOMPARE(celda(0, 1), QStringLiteral("127.0.0.3"));
        QCOMPARE(celda(0, 2), QStringLiteral(" "));            // no host name
        QCOMPARE(celda(0, 4), QStringLiteral("Sala A"));
        QCOMPARE(celda(2, 4), QStringLiteral(" "));            // no group
        // dato gives the station number of a row: row 2 is station 5.
        QCOMPARE(lista()->dato(2).toInt(), 5);
        // The blank after the colon is the language file's too.
        QCOMPARE(w<QLabel>("JvPanelDetalleLabel2")->text(), QStringLiteral("Puestos: 3"));
        // Sala A lists its two stations.
        arbol(0)->setCurrentItem(arbol(0)->topLevelItem(0)->child(0));
        QCOMPARE(lista()->count(), 2);
        navegacion()->setCurrentIndex(2);
        QCOMPARE(lista()->modo(), ModoContenido::Parametros);
        // Page 2 shows nine parameters and page 3 six reports.
        QCOMPARE(lista()->count(), 9);
        arbol(2)->setCurrentItem(arbol(2)->topLevelItem(1));
        QCOMPARE(lista()->modo(), ModoContenido::Operadores);
        navegacion()->setCurrentIndex(3);
        QCOMPARE(lista()->modo(), ModoContenido::Informes);
        QCOMPARE(lista()->count(), 6);
        navegacion()->setCurrentIndex(1);
        // Back on supervision, the station grid is shown again.
        QVERIFY(w<TVistaPuestos>("JvContenidoStringGrid")->isVisibleTo(main));
    }

    // The conversations' column widths, dragged by the operator, are written at the close with
    // every other column.
    void conversationColumnWidthsKeptAtTheClose()
    {
        // The conversations list must be on screen for the header drag to reach it.
        QVERIFY(QTest::qWaitForWindowExposed(main));
        QHeaderView *cabecera = main->frm_cola()->lista()->header();
        QVERIFY(cabecera->isVisible());
        const int antes = cabecera->sectionSize(0);
        // borde is the last pixel of section 0, where a press grabs the resize edge; dragging 37
        // px to the right widens the column by 37.
        const int borde = cabecera->sectionViewportPosition(0) + antes - 1;
        const int y = cabecera->height() / 2;
        QTest::mousePress(cabecera->viewport(), Qt::LeftButton, {}, QPoint(borde, y));
        QTest::mouseMove(cabecera->viewport(), QPoint(borde + 37, y));
        QTest::mouseRelease(cabecera->viewport(), Qt::LeftButton, {}, QPoint(borde + 37, y));
        QCOMPARE(cabecera->sectionSize(0), antes + 37);
        // Closing writes the width to the configuration file under section JvListViewMensajes0,
        // key Width0; the 0 passed is what readInteger returns when nothing was written.
        main->close();
        QCOMPARE(IniFile(Paths::configIni()).readInteger(QStringLiteral("JvListViewMensajes0"), QStringLiteral("Width0"), 0),
                 antes + 37);
    }
    // "Ayuda de Menhirvista", clicked in its menu, opens the help page laid beside the program;
    // without it the operator is told which page was looked for.
    void helpOpensTheProgramFoldersPage()
    {
        // abridor receives any file URL opened through QDesktopServices, and the checks below
        // expect none; the answerer records every box.
        AbridorUrl abridor;
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &abridor, "abrir");
        QList<MessageBox::Shown> cajas;
        MessageBox::setAnswerer([&cajas](const MessageBox::Shown &c) {
            cajas << c;
            return QMessageBox::Ok;
        });
        // Clicks the Ayuda title in the menu bar, waits for the menu, clicks the AyudaDeControl
        // entry and waits for the menu to close.
        const auto pulsar_ayuda = [this] {
            QMenuBar *barra = main->menuBar();
            QMenu *ayuda = barra->findChild<QMenu *>(QStringLiteral("Ayuda"));
            QAction *item = barra->findChild<QAction *>(QStringLiteral("AyudaDeControl"));
            QTest::mouseClick(barra, Qt::LeftButton, {}, barra->actionGeometry(ayuda->menuAction()).center());
            QTRY_VERIFY(ayuda->isVisible());
            QTest::mouseClick(ayuda, Qt::LeftButton, {}, ayuda->actionGeometry(item).center());
            QTRY_VERIFY(!ayuda->isVisible());
        };
        main->show();
        QVERIFY(QTest::qWaitForWindowExposed(main));
        const QString pagina = folder->path() + QStringLiteral("/help/help.html");

        // There is no help folder yet, so nothing is opened and one box names the page that was
        // looked for.
        pulsar_ayuda();
        QCOMPARE(abridor.abiertas.size(), 0);
        QCOMPARE(cajas.size(), 1);
        QVERIFY2(cajas.first().text.startsWith(QStringLiteral("No se puede abrir la ayuda: ")), qPrintable(cajas.first().text));
        QVERIFY(cajas.first().text.endsWith(QStringLiteral("help.html")));

        QVERIFY(QDir().mkpath(folder->path() + QStringLiteral("/help")));
        // Copies the page from the resources into the program folder's help directory.
        QVERIFY(QFile::copy(QStringLiteral(MV_RESOURCES_DIR "/help/help.html"), pagina));
        // The page goes to the desktop's opener, which says whether it opened it.
        QTemporaryDir camino;
        // A shell script named xdg-open, executable by its owner, that writes its first argument
        // to a file beside it with .abierto appended.
        QFile xdg(camino.filePath(QStringLiteral("xdg-open")));
        QVERIFY(xdg.open(QIODevice::WriteOnly));
        xdg.write("#!/bin/sh\necho \"$1\" > \"$0.abierto\"\n");
        xdg.close();
        QVERIFY(xdg.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        const QByteArray antes = qgetenv("PATH");
        // During the click PATH holds only the script's directory, so the opener found is the
        // script; the old PATH is restored right after.
        qputenv("PATH", camino.path().toLocal8Bit());
        pulsar_ayuda();
        qputenv("PATH", antes);
        QFile abierto(xdg.fileName() + QStringLiteral(".abierto"));
        // The opener's shell makes the file before it writes the page, in one write.
        QTRY_VERIFY(QFileInfo(abierto.fileName()).size() > 0);
        QVERIFY(abierto.open(QIODevice::ReadOnly));
        // The script received the page's file URL, and no new box or handler call came this time.
        QCOMPARE(QUrl(QString::fromLocal8Bit(abierto.readAll().trimmed())), QUrl::fromLocalFile(pagina));
        QCOMPARE(abridor.abiertas.size(), 0);
        QCOMPARE(cajas.size(), 1);
        // The opener has ended, and its process with it.
        QTRY_VERIFY(!main->findChild<QProcess *>());

        // The URL handler and the answerer are set back for the remaining slots.
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        MessageBox::setAnswerer([](const MessageBox::Shown &) { return QMessageBox::Ok; });
    }
};

// Creates the application and runs each private slot between init and cleanup.
QTEST_MAIN(TestVentanaPrincipal)
#include "test_ventana_principal.moc"
