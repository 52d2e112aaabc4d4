/*
 * Checks the main window's keyboard handling at two levels. The table-driven slots call
 * TecladoPanel::mover and TecladoPanel::destino_tab directly with plain data, so the cursor and
 * Tab rules are checked without any widgets. Each of the other slots builds a Ventana, a main
 * window whose panes carry the object names the keyboard looks for, attaches a TTecladoPrincipal
 * to it and to its actions panel, activates it and presses keys through QTest at whatever widget
 * has the focus. Results are read back from the keyboard object, from the JvMarcoFoco outline
 * children of each bar, from the handler names the registry recorded and from the headers'
 * color_cabecera property.
 */
#include "PanelAcciones.h"
#include "RegistroAcciones.h"
#include "TecladoPrincipal.h"
#include "VistaContenido.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QListWidget>
#include <QMainWindow>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QToolBox>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

using Lineas = QList<LineaPanel>;
using Teclas = QList<int>;

// Lets QTest::addColumn and QFETCH carry ControlTab values in the tabulador rows.
Q_DECLARE_METATYPE(ControlTab)

namespace {

using namespace Qt::StringLiterals;

// Bars 0 and 1 visible and expanded, bar 0 with two visible items, bar 1 with one.
const Lineas kLineas{{0, -1, -1}, {0, 0, 0}, {0, 1, 2}, {1, -1, -1}, {1, 0, 0}};

// Barra0 holds items a0, a1 and a2 bound to handlers h0, h1 and h2, and Barra1 holds b0 bound to
// h3. These are the handler names Ventana registers, so running an item appends its handler name
// to ejecutadas, and Enter on a2 yields "h2".
ConjuntoAcciones conjunto()
{
    ConjuntoAcciones c;
    c.barras = {{QStringLiteral("Barra0"),
                 {{QStringLiteral("a0"), -1, QStringLiteral("h0")},
                  {QStringLiteral("a1"), -1, QStringLiteral("h1")},
                  {QStringLiteral("a2"), -1, QStringLiteral("h2")}}},
                {QStringLiteral("Barra1"), {{QStringLiteral("b0"), -1, QStringLiteral("h3")}}}};
    return c;
}

} // namespace

// The main window's keyboard: the bars' outline, Enter, Tab between the panes, the wheel and
// the panes' header colours. The window here is a frame with the main window's named panes.
class TestTeclado : public QObject
{
    Q_OBJECT

    struct Ventana {
        // Declared before main, so it is destroyed after the window whose actions panel is built
        // over it.
        TRegistroAcciones registro;
        // Handler names in the order they ran, appended by the lambdas registered in the
        // constructor; tests compare it after Enter.
        QStringList ejecutadas;
        // Owns every widget the constructor makes, through setCentralWidget; the raw pointers
        // below point into it and go with it.
        QMainWindow main;
        QToolBox *nav;
        QStackedWidget *pila;
        QWidget *panelLista, *panelRejilla, *panelCuentas;
        TVistaContenido *lista;
        QTableView *rejilla, *cuentas;
        // Five rows and two columns for the grid, enough for the wheel to move the current row
        // from 0 to 2 and back.
        QStandardItemModel modelo{5, 2};
        TPanelAcciones *panel;
        // Top-level windows outside main; the keyboard reaches monitor and mensajes only through
        // the getters set at the end of the constructor, and tabUnPasoPorPulsacion shows both so
        // Tab can land on them.
        QTreeWidget monitor;
        QListWidget mensajes;
        TTecladoPrincipal *teclado;

        // Registers the handlers, lays out navigation, content and actions side by side, fills and
        // shows the panel's bars, and only then attaches the keyboard to the finished window and
        // panel.
        Ventana()
        {
            // Each lambda keeps the pointer h to a string literal, which lives for the whole
            // program, and records the name when the handler runs.
            for (const char *h : {"h0", "h1", "h2", "h3"})
                registro.registrar(QLatin1String(h), [this, h] { ejecutadas << QLatin1String(h); });
            auto *centro = new QWidget;
            auto *capa = new QHBoxLayout(centro);
            nav = new QToolBox;
            nav->setObjectName(QStringLiteral("JvNavegacion"));
            // Four navigation pages, each a header label over a tree named JvNavegacionTreeView
            // plus the page index, so a test can focus the tree of a given page.
            for (int i = 0; i < 4; ++i) {
                auto *pagina = new QWidget;
                auto *c = new QVBoxLayout(pagina);
                auto *cab = new QLabel(QStringLiteral("nav"));
                // Page 1's header alone is named JvNavegacionHeader with no index; the last slot
                // finds it by that name after focusing tree 1.
                cab->setObjectName(i == 1 ? QStringLiteral("JvNavegacionHeader") : QStringLiteral("JvNavegacionHeader%1").arg(i));
                c->addWidget(cab);
                auto *arbol = new QTreeWidget;
                arbol->setObjectName(QStringLiteral("JvNavegacionTreeView%1").arg(i));
                c->addWidget(arbol);
                nav->addItem(pagina, QString::number(i));
            }
            capa->addWidget(nav);
            auto *contenido = new QWidget;
            auto *cc = new QVBoxLayout(contenido);
            auto *cab = new QLabel(QStringLiteral("contenido"));
            cab->setObjectName(QStringLiteral("JvContenidoHeader"));
            cc->addWidget(cab);
            pila = new QStackedWidget;
            panelLista = new QWidget;
            panelLista->setObjectName(QStringLiteral("JvContenidoPanelListView"));
            // The list view is parented to its pane and added to the pane's layout;
            // lista->vistaActiva() is what tests focus to start from the content.
            lista = new TVistaContenido(panelLista);
            (new QVBoxLayout(panelLista))->addWidget(lista);
            // Fills the list in operators' mode with one row, so the content pane starts with a
            // populated view.
            lista->mostrar(ModoContenido::Operadores, false, {{QStringLiteral("Nombre"), 100}}, true,
                           {{{QStringLiteral("a")}, QIcon(), QVariant()}});
            panelRejilla = new QWidget;
            panelRejilla->setObjectName(QStringLiteral("JvContenidoPanelStringGrid"));
            rejilla = new QTableView(panelRejilla);
            rejilla->setObjectName(QStringLiteral("JvContenidoStringGrid"));
            rejilla->setModel(&modelo);
            (new QVBoxLayout(panelRejilla))->addWidget(rejilla);
            panelCuentas = new QWidget;
            panelCuentas->setObjectName(QStringLiteral("JvContenidoPanelDBGrid"));
            cuentas = new QTableView(panelCuentas);
            cuentas->setObjectName(QStringLiteral("JvContenidoDBGridCuentas"));
            (new QVBoxLayout(panelCuentas))->addWidget(cuentas);
            // The list pane is added first, so it is the stack's current page until a test
            // switches to the grid.
            pila->addWidget(panelLista);
            pila->addWidget(panelRejilla);
            pila->addWidget(panelCuentas);
            cc->addWidget(pila);
            capa->addWidget(contenido);
            auto *lado = new QWidget;
            auto *cl = new QVBoxLayout(lado);
            auto *cabAcc = new QLabel(QStringLiteral("acciones"));
            cabAcc->setObjectName(QStringLiteral("JvAccionesHeader"));
            cl->addWidget(cabAcc);
            // Built over registro, so the panel's items run the handlers registered above.
            panel = new TPanelAcciones(registro);
            cl->addWidget(panel);
            capa->addWidget(lado);
            main.setCentralWidget(centro);
            main.resize(800, 500);
            panel->construir(conjunto(), [](const QString &k) { return k; }, [](int) { return QIcon(); }, nullptr);
            // Shows the two bars, the layout kLineas and the arrow checks describe.
            panel->mostrar_barras(2);
            panel->tag = TPanelAcciones::Disposicion::Final;
            panel->JvAccionesResize();
            monitor.setObjectName(QStringLiteral("TreeMonitor"));
            mensajes.setObjectName(QStringLiteral("JvListViewMensajes"));
            // Attached only once the panel is built and its bars shown.
            teclado = new TTecladoPrincipal(main, *panel);
            // The lambdas capture this, so each call hands the keyboard the fixture's own monitor
            // and message list.
            teclado->setMonitor([this] { return &monitor; });
            teclado->setMensajes([this] { return &mensajes; });
        }
    };

    // Sends the key to the focused widget, where a real key would go; with nothing focused it
    // falls back to the active window so keyClick still has a target.
    static void pulsar(int key)
    {
        QWidget *foco = QApplication::focusWidget();
        QTest::keyClick(foco ? foco : QApplication::activeWindow(), Qt::Key(key));
    }

    // Shows the window, makes it active and waits; returns false when activation does not happen
    // within qWaitForWindowActive's default timeout, which fails the caller at once through
    // QVERIFY.
    static bool activar(QWidget &w)
    {
        w.show();
        QApplication::setActiveWindow(&w);
        w.activateWindow();
        return QTest::qWaitForWindowActive(&w);
    }

    // Geometries of the bar's children named JvMarcoFoco; the list's size is how many outlines the
    // bar carries, 0 or 1 in every check here.
    static QList<QRect> marcos(TBarraXP *b)
    {
        QList<QRect> r;
        for (QWidget *m : b->findChildren<QWidget *>(QStringLiteral("JvMarcoFoco")))
            r << m->geometry();
        return r;
    }

private slots:
    // Each row gives the keys pressed and, per press, the line expected to be outlined; igual, a
    // default LineaPanel, marks a press that must report no change.
    void cursor_data()
    {
        QTest::addColumn<Teclas>("teclas");   // 1 Down, 0 Up
        QTest::addColumn<Lineas>("marcadas"); // outlined after each press; barra -1: unchanged
        const LineaPanel igual{};
        QTest::newRow("six Downs wrap to the first header")
            << Teclas{1, 1, 1, 1, 1, 1} << Lineas{kLineas[0], kLineas[1], kLineas[2], kLineas[3], kLineas[4], kLineas[0]};
        QTest::newRow("Up after the last Down outlines the last line again")
            << Teclas{1, 1, 1, 1, 1, 0} << Lineas{kLineas[0], kLineas[1], kLineas[2], kLineas[3], kLineas[4], kLineas[4]};
        QTest::newRow("Up from line 1 keeps it, the next Up goes to the last")
            << Teclas{1, 0, 0} << Lineas{kLineas[0], igual, kLineas[4]};
        // From a fresh cursor, Up starts at the last line, 4, and the next Up goes to 3.
        QTest::newRow("Up first goes to the last line") << Teclas{0, 0} << Lineas{kLineas[4], kLineas[3]};
    }
    // Each row starts from a default CursorPanel; mover's result must be true exactly when the
    // expected entry's barra is not -1, and the outlined line is compared only on those presses.
    void cursor()
    {
        QFETCH(Teclas, teclas);
        QFETCH(Lineas, marcadas);
        CursorPanel c;
        for (qsizetype i = 0; i < teclas.size(); ++i) {
            const bool nueva = TecladoPanel::mover(c, kLineas, teclas.at(i) == 1);
            QCOMPARE(nueva, marcadas.at(i).barra != -1);
            if (nueva)
                QCOMPARE(c.marcada, marcadas.at(i));
        }
    }

    // From a tree Tab goes only to a content pane: the supervision tree to the grid or list, other
    // trees to the list or accounts. With "cpn" and "rpn" respectively neither is there, and the
    // result is Ninguno even though the panel and navigation are visible.
    void tabulador_data()
    {
        QTest::addColumn<ControlTab>("desde");
        QTest::addColumn<QString>("visibles");   // r l c p m x n: grid, list, accounts, panel, monitor, messages, nav
        QTest::addColumn<ControlTab>("hacia");
        using C = ControlTab;
        QTest::newRow("supervision tree to grid") << C::ArbolSupervision << u"rpn"_s << C::Rejilla;
        QTest::newRow("supervision tree to list") << C::ArbolSupervision << u"lpn"_s << C::Lista;
        QTest::newRow("supervision tree, accounts only") << C::ArbolSupervision << u"cpn"_s << C::Ninguno;
        QTest::newRow("other tree to list") << C::OtroArbol << u"lpn"_s << C::Lista;
        QTest::newRow("other tree to accounts") << C::OtroArbol << u"cpn"_s << C::Cuentas;
        QTest::newRow("other tree, grid only") << C::OtroArbol << u"rpn"_s << C::Ninguno;
        // Past the content the order is panel, monitor, messages, then the tree, each control
        // skipping to the next visible one: the list with the panel hidden goes to the monitor.
        // With no tree visible, the panel, monitor and messages wrap back to whichever content
        // pane is shown.
        QTest::newRow("list to panel") << C::Lista << u"lpmxn"_s << C::Panel;
        QTest::newRow("list, panel hidden, monitor floating") << C::Lista << u"lmxn"_s << C::Monitor;
        QTest::newRow("grid to messages") << C::Rejilla << u"rxn"_s << C::Mensajes;
        QTest::newRow("accounts to the tree") << C::Cuentas << u"cn"_s << C::OtroArbol;
        QTest::newRow("accounts, nothing else") << C::Cuentas << u"c"_s << C::Ninguno;
        QTest::newRow("panel to monitor") << C::Panel << u"lpmxn"_s << C::Monitor;
        QTest::newRow("panel to tree") << C::Panel << u"lpn"_s << C::OtroArbol;
        QTest::newRow("panel to content, nav hidden") << C::Panel << u"cp"_s << C::Cuentas;
        QTest::newRow("monitor to messages") << C::Monitor << u"lmx"_s << C::Mensajes;
        QTest::newRow("monitor to content") << C::Monitor << u"rm"_s << C::Rejilla;
        QTest::newRow("messages to tree") << C::Mensajes << u"lxn"_s << C::OtroArbol;
        QTest::newRow("messages to content") << C::Mensajes << u"lx"_s << C::Lista;
        QTest::newRow("anything else") << C::Ninguno << u"rlcpmxn"_s << C::Ninguno;
    }
    // Maps each letter to one VisiblesTab flag; OtroArbol is passed as the third argument, and
    // every row that ends in the navigation expects that same value.
    void tabulador()
    {
        QFETCH(ControlTab, desde);
        QFETCH(QString, visibles);
        QFETCH(ControlTab, hacia);
        VisiblesTab v;
        v.rejilla = visibles.contains(u'r');
        v.lista = visibles.contains(u'l');
        v.cuentas = visibles.contains(u'c');
        v.panel = visibles.contains(u'p');
        v.monitor = visibles.contains(u'm');
        v.mensajes = visibles.contains(u'x');
        v.navegacion = visibles.contains(u'n');
        QCOMPARE(TecladoPanel::destino_tab(desde, v, ControlTab::OtroArbol), hacia);
    }

    // Tab from the list puts the focus on the panel's bar widget, and the keyboard outlines bar
    // 0's header on entry.
    void lasFlechasMarcanLasLineas()
    {
        Ventana v;
        QVERIFY(activar(v.main));
        v.lista->vistaActiva()->setFocus();
        pulsar(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("JvAccionesPanelXPBar"));
        // Entering from the content outlines bar 0's header.
        TBarraXP *b0 = v.panel->barra(0);
        TBarraXP *b1 = v.panel->barra(1);
        QCOMPARE(v.teclado->barra_marcada(), b0);
        QCOMPARE(v.teclado->elemento_marcado(), -1);
        QCOMPARE(marcos(b0).size(), 1);
        // With MV_PAUSA set to a number of milliseconds, the window stays up that long so the
        // entry outline can be looked at.
        if (const int ms = qEnvironmentVariableIntValue("MV_PAUSA"); ms > 0)
            QTest::qWait(ms);
        // With a1 hidden, bar 0's visible items are a0 and a2, so elemento_marcado counts visible
        // positions (a2 is 1) while indice_marcado gives the position in the collection (2).
        v.panel->setItemVisible(0, QStringLiteral("a1"), false);
        // Header, item 0, item 2 (the second visible one), bar 1's header, its item, header.
        const QList<QPair<TBarraXP *, int>> esperado{{b0, -1}, {b0, 0}, {b0, 1}, {b1, -1}, {b1, 0}, {b0, -1}};
        for (const auto &e : esperado) {
            pulsar(Qt::Key_Down);
            QCOMPARE(v.teclado->barra_marcada(), e.first);
            QCOMPARE(v.teclado->elemento_marcado(), e.second);
            // One outline in all, on the line's bar.
            QCOMPARE(marcos(b0).size() + marcos(b1).size(), 1);
            QCOMPARE(marcos(e.first).size(), 1);
        }
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("JvAccionesPanelXPBar"));
        // Enter on the second item of bar 0 runs h2 (its collection position is 2).
        pulsar(Qt::Key_Down);
        pulsar(Qt::Key_Down);
        QCOMPARE(v.teclado->indice_marcado(), 2);
        pulsar(Qt::Key_Return);
        QCOMPARE(v.ejecutadas, QStringList{QStringLiteral("h2")});
        // Hidden after it was outlined: Enter does nothing.
        v.panel->setItemVisible(0, QStringLiteral("a2"), false);
        pulsar(Qt::Key_Return);
        QCOMPARE(v.ejecutadas.size(), 1);
        // Lines now h0, a0, h1, b0: Down lands on b0, the last; Up stays there, Up again h1.
        pulsar(Qt::Key_Down);
        QCOMPARE(v.teclado->barra_marcada(), b1);
        QCOMPARE(v.teclado->elemento_marcado(), 0);
        // The outline of the item hidden meanwhile went with the move.
        QCOMPARE(marcos(b0).size() + marcos(b1).size(), 1);
        // As in cursor_data's second row, Up right after reaching the last line keeps that line
        // outlined.
        pulsar(Qt::Key_Up);
        QCOMPARE(v.teclado->elemento_marcado(), 0);
        pulsar(Qt::Key_Up);
        QCOMPARE(v.teclado->barra_marcada(), b1);
        QCOMPARE(v.teclado->elemento_marcado(), -1);
        // Enter on a header folds its bar, again unfolds it.
        pulsar(Qt::Key_Return);
        QVERIFY(b1->plegada());
        pulsar(Qt::Key_Return);
        QVERIFY(!b1->plegada());
        // Leaving the panel erases the outline.
        v.lista->vistaActiva()->setFocus();
        QVERIFY(!v.teclado->barra_marcada());
        QVERIFY(marcos(b0).isEmpty() && marcos(b1).isEmpty());
    }

    // Tab enters the panel, the first Down outlines bar 0's header and the second outlines a0, so
    // elemento_marcado reads 0 before the panel is rebuilt with the same set and its bars shown
    // again.
    void unaReconstruccionOlvidaLaMarca()
    {
        Ventana v;
        QVERIFY(activar(v.main));
        v.lista->vistaActiva()->setFocus();
        pulsar(Qt::Key_Tab);
        pulsar(Qt::Key_Down);
        pulsar(Qt::Key_Down);
        QCOMPARE(v.teclado->elemento_marcado(), 0);
        v.panel->construir(conjunto(), [](const QString &k) { return k; }, [](int) { return QIcon(); }, nullptr);
        v.panel->mostrar_barras(2);
        // After the rebuild, Enter runs no handler and no bar is marked.
        pulsar(Qt::Key_Return);
        QVERIFY(v.ejecutadas.isEmpty());
        QVERIFY(!v.teclado->barra_marcada());
        // The cursor starts again at the first line.
        pulsar(Qt::Key_Down);
        QCOMPARE(v.teclado->barra_marcada(), v.panel->barra(0));
        QCOMPARE(v.teclado->elemento_marcado(), -1);
    }

    // monitor and mensajes are shown so they count as visible, and navigation page 2 is current,
    // so its tree is where Tab returns. Each press must move exactly one step: panel, monitor,
    // messages, then the tree, as the destino_tab rows give.
    void tabUnPasoPorPulsacion()
    {
        Ventana v;
        v.monitor.show();
        v.mensajes.show();
        QVERIFY(activar(v.main));
        v.nav->setCurrentIndex(2);
        v.lista->vistaActiva()->setFocus();
        const QStringList esperado{QStringLiteral("JvAccionesPanelXPBar"), QStringLiteral("TreeMonitor"),
                                   QStringLiteral("JvListViewMensajes"), QStringLiteral("JvNavegacionTreeView2")};
        for (const QString &e : esperado) {
            pulsar(Qt::Key_Tab);
            // A null focus widget compares as an empty name, so a lost focus fails the check
            // instead of crashing it.
            QCOMPARE(QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(), e);
        }
    }

    // The dialog parented to main is shown and becomes the active window; a Tab sent straight to
    // the list view must then not enter the panel or outline anything.
    void nadaConUnDialogoDelante()
    {
        Ventana v;
        QVERIFY(activar(v.main));
        v.lista->vistaActiva()->setFocus();
        QDialog dialogo(&v.main);
        QVERIFY(activar(dialogo));
        QTest::keyClick(v.lista->vistaActiva(), Qt::Key_Tab);
        QVERIFY(!v.teclado->barra_marcada());
    }

    // The grid is the current content page and holds the focus with row 0 current, so the content
    // header reads kColorFoco.
    void laRuedaMueveLaFilaYLasCabecerasCambianDeColor()
    {
        Ventana v;
        v.pila->setCurrentWidget(v.panelRejilla);
        QVERIFY(activar(v.main));
        v.rejilla->setFocus();
        v.rejilla->setCurrentIndex(v.modelo.index(0, 0));
        auto *cab = v.main.findChild<QLabel *>(QStringLiteral("JvContenidoHeader"));
        QCOMPARE(cab->property("color_cabecera").value<QColor>(), TTecladoPrincipal::kColorFoco);
        const QPoint centro = v.rejilla->viewport()->rect().center();
        // Each wheel notch of -120 moves the current row down one (0 to 1, then 2), and +120 moves
        // it back up to 1.
        for (const auto &[delta, fila] : QList<std::pair<int, int>>{{-120, 1}, {-120, 2}, {120, 1}}) {
            // Empty pixel delta and an angle delta of one notch on the vertical axis, aimed at the
            // viewport's centre.
            QWheelEvent rueda(centro, v.rejilla->viewport()->mapToGlobal(centro), {}, {0, delta}, Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            // sendEvent delivers synchronously, so the current row can be read straight after.
            QApplication::sendEvent(v.rejilla->viewport(), &rueda);
            QCOMPARE(v.rejilla->currentIndex().row(), fila);
        }
        // Tab from the grid: the panel's header takes the focused colour, the content's the other.
        pulsar(Qt::Key_Tab);
        QCOMPARE(cab->property("color_cabecera").value<QColor>(), TTecladoPrincipal::kColorSinFoco);
        auto *acc = v.main.findChild<QLabel *>(QStringLiteral("JvAccionesHeader"));
        QCOMPARE(acc->property("color_cabecera").value<QColor>(), TTecladoPrincipal::kColorFoco);
        // Grabs the actions header and reads pixel (1,1), checking that the colour is painted and
        // not only stored in the property.
        const QImage img = acc->grab().toImage();
        QCOMPARE(QColor(img.pixel(1, 1)), TTecladoPrincipal::kColorFoco);
        // The trees colour their own page headers.
        v.nav->setCurrentIndex(1);
        v.main.findChild<QWidget *>(QStringLiteral("JvNavegacionTreeView1"))->setFocus();
        QCOMPARE(v.main.findChild<QLabel *>(QStringLiteral("JvNavegacionHeader"))->property("color_cabecera").value<QColor>(),
                 TTecladoPrincipal::kColorFoco);
        QCOMPARE(acc->property("color_cabecera").value<QColor>(), TTecladoPrincipal::kColorSinFoco);
    }
};

// Builds the QApplication the widgets need and runs every private slot in order.
QTEST_MAIN(TestTeclado)
#include "test_teclado.moc"
