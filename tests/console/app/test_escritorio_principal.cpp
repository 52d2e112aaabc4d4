// The main window's desktop class over stand-in panes, on a real X display with a window manager
// (openbox): layouts saved at close and restored at the next first showing, the default desktop,
// and a window undocked, docked back, closed and restored floating.
// Plain literals read best in the tables below.
#undef QT_NO_CAST_FROM_ASCII
#undef QT_NO_CAST_TO_ASCII
#include "ArrastreRaton.h"
#include "BuscarHijo.h"
#include "EscritorioPrincipal.h"
#include "GestorVentanas.h"
#include "IniFile.h"
#include "LanguageFile.h"
#include "Paths.h"
#include "ProgramFolderFixture.h"
#include "VentanaReal.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>
#include <QStatusBar>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

namespace {

// A main window laid out as the console's: plain panes where the console has its navigation
// pane, its content and its action bars, and two dockable windows in place of the print
// monitor and the conversation list.
struct Consola {
    LanguageFile traductor{QStringLiteral("FrmMain")};
    std::unique_ptr<QMainWindow> ventana = std::make_unique<QMainWindow>();
    TEscritorioPrincipal *escritorio = nullptr;
    QPointer<QWidget> monitor;
    QPointer<QWidget> mensajes;
    int columnas = 0;   // how often the default desktop asked for the default columns

    Consola()
    {
        ventana->setObjectName("FrmMain");
        const auto panel = [this](const char *nombre) {
            auto *w = new QWidget(ventana.get());
            w->setObjectName(nombre);
            return w;
        };
        std::array<QWidget *, 3> estado{};
        for (int i = 0; i < 4; ++i) {
            auto *l = new QLabel(ventana.get());
            l->setObjectName(QStringLiteral("JvStatusBarPanel%1").arg(i));
            ventana->statusBar()->addWidget(l, i == 3 ? 1 : 0);
            if (i < 3)
                estado[size_t(i)] = l;
        }
        ventana->statusBar()->setObjectName("JvStatusBar");
        escritorio = new TEscritorioPrincipal(*ventana, traductor,
                                              {panel("JvNavegacion"), panel("JvContenido"), panel("JvAcciones"), estado});
        escritorio->setColumnasPredeterminadas([this] { ++columnas; });
        escritorio->crear_ver(ventana->menuBar()->addMenu("Ver"));
        monitor = acoplable("FrmMonitor");
        new QWidget(monitor);
        monitor->findChild<QWidget *>()->setObjectName("JvAccionesMonitor");
        mensajes = acoplable("FrmColaMensajes");
        escritorio->acoplar_ventanas(monitor, mensajes);
    }

    static QWidget *acoplable(const char *nombre)
    {
        auto *v = new QWidget;
        v->setObjectName(nombre);
        v->setWindowTitle(nombre);
        v->setLayout(new QVBoxLayout);
        return v;
    }

    template <typename T = QWidget>
    T *w(const char *nombre) const
    {
        return buscar_hijo<T>(ventana.get(), nombre);
    }
    QAction *item(const char *nombre) const { return w<QAction>(nombre); }

    // The first showing: the window on the screen, then the layout of Config.ini.
    void mostrar()
    {
        ventana->show();
        QVERIFY(QTest::qWaitForWindowExposed(ventana.get()));
        escritorio->restaurar();
        // The window manager's maximize arrives when it arrives.
        if (ventana->isMaximized())
            QTRY_COMPARE_WITH_TIMEOUT(ventana_real(ventana.get()).marco, ventana->screen()->availableGeometry(), 20000);
    }

    // The panes an operator sizes.
    struct Paneles {
        int navegacion, lateral, mensajes, monitor;
        bool operator==(const Paneles &) const = default;
    };
    Paneles paneles() const
    {
        return {w("JvNavegacion")->width(), w("JvAccionesMensajes")->width(), w("JvMensajes")->height(),
                w("JvMonitor")->height()};
    }
    // Within 2 pixels; a pane of 0 in b is not compared (hidden, or laid out by another).
    static bool cerca(const Paneles &a, const Paneles &b)
    {
        const auto igual = [](int x, int y) { return y == 0 || qAbs(x - y) <= 2; };
        return igual(a.navegacion, b.navegacion) && igual(a.lateral, b.lateral) && igual(a.mensajes, b.mensajes) &&
               igual(a.monitor, b.monitor);
    }
    static QByteArray texto(const Paneles &p)
    {
        return "navegacion " + QByteArray::number(p.navegacion) + " lateral " + QByteArray::number(p.lateral) +
               " mensajes " + QByteArray::number(p.mensajes) + " monitor " + QByteArray::number(p.monitor);
    }

    // A splitter's handle dragged with the mouse by (dx, dy).
    void arrastrar_divisor(const char *nombre, int dx, int dy) const
    {
        QWidget *asa = w(nombre);
        const QPoint centro = asa->mapToGlobal(asa->rect().center());
        arrastrar_raton(asa, {centro, centro + QPoint(dx / 2, dy / 2), centro + QPoint(dx, dy)});
    }

    // A docked window's bar dragged out of its pane to global.
    static void arrastrar_fuera(QWidget *ventana, const QPoint &global)
    {
        auto *asa = ventana->findChild<QLabel *>(ventana->objectName() + "Asa");
        QVERIFY(asa);
        const QPoint desde = asa->mapToGlobal(QPoint(10, asa->height() / 2));
        arrastrar_raton(asa, {desde, desde + QPoint(1, 1), global + QPoint(-15, -15), global});
    }
};

// What a restart must show again.
struct Estado {
    bool maximizado = false;
    QRect geometria;
    QStringList ocultos;
    Consola::Paneles paneles{};
    QString flotante;
    QRect geometria_flotante;
};

const QStringList kPaneles = {"JvNavegacion", "JvAccionesPanel", "JvMensajes", "JvAccionesMensajes", "JvMonitor",
                              "JvStatusBar"};

Estado estado_de(const Consola &c, const QString &flotante)
{
    Estado e;
    e.maximizado = c.ventana->isMaximized();
    e.geometria = c.ventana->isMaximized() ? QRect() : c.ventana->geometry();
    for (const QString &p : kPaneles) {
        if (c.ventana->findChild<QWidget *>(p)->isHidden())
            e.ocultos << p;
    }
    // The sizes an operator sees: of the panes shown, docked, and the conversations beside the
    // actions.
    e.paneles = c.paneles();
    const auto oculto = [&](const char *p) { return e.ocultos.contains(QLatin1String(p)); };
    if (oculto("JvNavegacion"))
        e.paneles.navegacion = 0;
    if (oculto("JvAccionesMensajes"))
        e.paneles.lateral = 0;
    if (oculto("JvMensajes") || oculto("JvAccionesPanel") || flotante == QLatin1String("FrmColaMensajes"))
        e.paneles.mensajes = 0;
    if (oculto("JvMonitor") || flotante == QLatin1String("FrmMonitor"))
        e.paneles.monitor = 0;
    e.flotante = flotante;
    if (!flotante.isEmpty())
        e.geometria_flotante = c.ventana->findChild<QWidget *>(flotante)->geometry();
    return e;
}

} // namespace

class TestEscritorioPrincipal : public QObject
{
    Q_OBJECT

    std::unique_ptr<ProgramFolderFixture> folder;

private slots:
    void initTestCase() { MV_REQUIERE_GESTOR_VENTANAS(); }
    void init() { folder = std::make_unique<ProgramFolderFixture>(); }
    void cleanup() { folder.reset(); }

    // A layout saved as the console closes comes back whole at the next first showing: the
    // window, which panes are hidden, the panes' sizes, a floating window where it was. The
    // ten sections reach Config.ini in one write.
    void savedLayoutsAreRestored_data()
    {
        QTest::addColumn<bool>("maximizado");
        QTest::addColumn<QStringList>("items");     // "Ver" items clicked
        QTest::addColumn<QString>("flotante");      // the window pulled out of its pane
        QTest::newRow("maximized, every pane shown, sizes dragged") << true << QStringList{} << QString();
        QTest::newRow("normal, navigation and status bar hidden, print monitor floating")
            << false << QStringList{"PanelDeNavegacion", "BarraDeEstado"} << "FrmMonitor";
        QTest::newRow("normal, actions hidden, conversations floating")
            << false << QStringList{"Acciones"} << "FrmColaMensajes";
        QTest::newRow("maximized, print monitor and conversations hidden")
            << true << QStringList{"MonitorDeImpresiones", "Mensajes"} << QString();
    }
    void savedLayoutsAreRestored()
    {
        QFETCH(bool, maximizado);
        QFETCH(QStringList, items);
        QFETCH(QString, flotante);
        Estado guardado;
        {
            Consola c;
            c.mostrar();
            if (!maximizado) {
                c.ventana->showNormal();
                c.ventana->setGeometry(60, 50, 1000, 760);
                QTRY_COMPARE(c.ventana->size(), QSize(1000, 760));
            }
            const Consola::Paneles antes = c.paneles();
            c.arrastrar_divisor("SpNavegacion", 230 - antes.navegacion, 0);
            c.arrastrar_divisor("SpAccionesMensajes", antes.lateral - 280, 0);
            c.arrastrar_divisor("SpMensajes", 0, antes.mensajes - 220);
            c.arrastrar_divisor("SpMonitor", 0, antes.monitor - 170);
            QVERIFY2(Consola::cerca(c.paneles(), {230, 280, 220, 170}), Consola::texto(c.paneles()).constData());
            for (const QString &i : items)
                c.item(qPrintable(i))->trigger();
            if (!flotante.isEmpty()) {
                QWidget *v = c.w(qPrintable(flotante));
                Consola::arrastrar_fuera(v, c.ventana->geometry().center());
                QVERIFY(v->isWindow());
                QTRY_VERIFY(ventana_real(v).enmarcada);
            }
            guardado = estado_de(c, flotante);
            const quint64 lecturas = IniFile::parseCount();
            c.escritorio->guardar();
            QVERIFY2(IniFile::parseCount() - lecturas <= 2,
                     qPrintable(QStringLiteral("Config.ini read and written %1 times").arg(IniFile::parseCount() - lecturas)));
        }
        QVERIFY(IniFile(Paths::configIni()).sectionExists("FrmMain"));

        Consola c;
        c.mostrar();
        QCOMPARE(c.escritorio->primer_arranque(), false);
        QCOMPARE(c.columnas, 0);
        QCOMPARE(c.ventana->isMaximized(), maximizado);
        if (!maximizado)
            QTRY_COMPARE(c.ventana->geometry(), guardado.geometria);
        if (!flotante.isEmpty())
            QTRY_COMPARE(c.w(qPrintable(flotante))->geometry(), guardado.geometria_flotante);
        QTRY_VERIFY2(Consola::cerca(c.paneles(), guardado.paneles),
                     QByteArray(Consola::texto(c.paneles()) + " instead of " + Consola::texto(guardado.paneles)).constData());
        const Estado ahora = estado_de(c, flotante);
        QCOMPARE(ahora.ocultos, guardado.ocultos);
        for (const char *i : {"PanelDeNavegacion", "Acciones", "MonitorDeImpresiones", "Mensajes", "BarraDeEstado"}) {
            // The odd picture while the pane is shown.
            const bool oculto = c.item(i)->property("imagen").toInt() % 2 == 0;
            QCOMPARE(oculto, items.contains(QLatin1String(i)));
        }
        for (const char *v : {"FrmMonitor", "FrmColaMensajes"})
            QCOMPARE(c.w(v)->isWindow(), flotante == QLatin1String(v));
    }

    // The default desktop, at a first start and from a changed desktop by its "Ver" item:
    // maximized; the navigation a quarter of the width, the side column a fifth, the
    // conversations a third of the height, the print monitor a quarter; every pane and the
    // status bar shown, both windows docked, and the default columns asked for.
    void theDefaultDesktop_data()
    {
        QTest::addColumn<bool>("primer_arranque");
        QTest::newRow("first start, no layout saved") << true;
        QTest::newRow("from a changed desktop, by its item") << false;
    }
    void theDefaultDesktop()
    {
        QFETCH(bool, primer_arranque);
        if (!primer_arranque) {
            // A layout saved in a normal window.
            Consola c;
            c.mostrar();
            c.ventana->showNormal();
            c.ventana->setGeometry(60, 50, 900, 700);
            QTRY_COMPARE(c.ventana->size(), QSize(900, 700));
            c.escritorio->guardar();
        }
        Consola c;
        c.mostrar();
        QCOMPARE(c.escritorio->primer_arranque(), primer_arranque);
        if (!primer_arranque) {
            QVERIFY(!c.ventana->isMaximized());
            for (const char *i : {"PanelDeNavegacion", "Acciones", "BarraDeEstado"})
                c.item(i)->trigger();
            c.escritorio->JvMonitorUnDock(QRect(300, 200, 300, 200));
            c.escritorio->JvMensajesUnDock(QRect(100, 100, 300, 200));
            QVERIFY(c.monitor->isWindow() && c.mensajes->isWindow());
            QCOMPARE(c.columnas, 0);
            c.item("RestaurarEscritorioPredeterminado")->trigger();
            QTRY_COMPARE_WITH_TIMEOUT(ventana_real(c.ventana.get()).marco, c.ventana->screen()->availableGeometry(), 20000);
        }
        QVERIFY(c.ventana->isMaximized());
        QCOMPARE(c.columnas, 1);
        const int W = c.ventana->width(), H = c.ventana->height();
        const Consola::Paneles predeterminado{W / 4, W / 5, H / 3, H / 4};
        QTRY_VERIFY2(c.paneles() == predeterminado,
                     QByteArray(Consola::texto(c.paneles()) + " instead of " + Consola::texto(predeterminado)).constData());
        for (const QString &p : kPaneles)
            QVERIFY2(!c.ventana->findChild<QWidget *>(p)->isHidden(), qPrintable(p));
        QCOMPARE(c.monitor->parentWidget(), c.w("JvMonitor"));
        QCOMPARE(c.mensajes->parentWidget(), c.w("JvMensajes"));
        QVERIFY(c.monitor->isVisible() && c.mensajes->isVisible());
        QVERIFY(c.w("JvMonitorAnclaje")->isHidden() && c.w("JvMensajesAnclaje")->isHidden());
        QCOMPARE(c.w("JvAccionesMonitor")->width(), c.w("JvMonitor")->width() / 4);
        // Status panels from the panes.
        QCOMPARE(c.w("JvStatusBarPanel0")->width(), W / 4 + 1);
        const int medio = c.w("JvContenidoMonitor")->width() + 3;
        QCOMPARE(c.w("JvStatusBarPanel1")->width(), medio / 2);
        QCOMPARE(c.w("JvStatusBarPanel2")->width(), medio - medio / 2);
        const QList<QPair<const char *, int>> imagenes = {
            {"PanelDeNavegacion", 1}, {"Acciones", 3}, {"MonitorDeImpresiones", 5}, {"Mensajes", 7}, {"BarraDeEstado", 9}};
        for (const auto &[nombre, imagen] : imagenes)
            QCOMPARE(c.item(nombre)->property("imagen").toInt(), imagen);
    }

    // Each window pulled out of its pane floats, its pane at its minimum with the placeholder
    // shown; the placeholder's link docks it back. Closed by its title bar while floating it
    // hides its pane through the menu; its item shows both again, and a restart brings it back
    // floating where it was.
    void aWindowUndocksDocksBackAndIsRestored_data()
    {
        QTest::addColumn<QString>("ventana");
        QTest::addColumn<QString>("sitio");
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("divisor");
        QTest::addColumn<QString>("enlace");
        QTest::newRow("print monitor") << "FrmMonitor" << "JvMonitor" << "MonitorDeImpresiones" << "SpMonitor"
                                       << "Aquí puede anclar el monitor de impresiones";
        QTest::newRow("conversations") << "FrmColaMensajes" << "JvMensajes" << "Mensajes" << "SpMensajes"
                                       << "Aquí puede anclar el panel de mensajes";
    }
    void aWindowUndocksDocksBackAndIsRestored()
    {
        QFETCH(QString, ventana);
        QFETCH(QString, sitio);
        QFETCH(QString, item);
        QFETCH(QString, divisor);
        QFETCH(QString, enlace);
        const QString anclaje = sitio + "Anclaje";
        QRect flotando;
        {
            Consola c;
            c.mostrar();
            c.escritorio->aplicar_textos();
            QWidget *v = c.w(qPrintable(ventana));
            QWidget *pane = c.w(qPrintable(sitio));
            QCOMPARE(v->parentWidget(), pane);
            const int alto = pane->height();
            QVERIFY(alto > 50);

            Consola::arrastrar_fuera(v, c.w("JvContenido")->mapToGlobal(c.w("JvContenido")->rect().center()));
            QVERIFY(v->isWindow() && v->isVisible());
            QCOMPARE(pane->height(), 50);
            QVERIFY(c.w(qPrintable(anclaje))->isVisible());
            QVERIFY(!c.w(qPrintable(divisor))->isEnabled());
            auto *etiqueta = c.w<QLabel>(qPrintable(anclaje + "Label"));
            QCOMPARE(etiqueta->text(), enlace);

            QTest::mouseClick(etiqueta, Qt::LeftButton);
            QCOMPARE(v->parentWidget(), pane);
            QVERIFY(!v->isWindow());
            QVERIFY(c.w(qPrintable(anclaje))->isHidden());
            QVERIFY(c.w(qPrintable(divisor))->isEnabled());
            QTRY_COMPARE(v->height(), pane->height());

            Consola::arrastrar_fuera(v, c.w("JvContenido")->mapToGlobal(QPoint(40, 40)));
            QVERIFY(v->isWindow());
            QTRY_VERIFY(ventana_real(v).enmarcada);
            pedir_cierre(v);
            QTRY_VERIFY(pane->isHidden());
            QVERIFY(!v->isVisible());
            QCOMPARE(c.item(qPrintable(item))->property("imagen").toInt() % 2, 0);
            c.item(qPrintable(item))->trigger();
            QVERIFY(!pane->isHidden());
            QTRY_VERIFY(v->isVisible() && v->isWindow());
            QTRY_VERIFY(ventana_real(v).enmarcada);
            flotando = v->geometry();
            c.escritorio->guardar();
        }
        Consola c;
        c.mostrar();
        QWidget *v = c.w(qPrintable(ventana));
        QVERIFY(v->isWindow());
        QTRY_COMPARE(v->geometry(), flotando);
        QVERIFY(c.w(qPrintable(anclaje))->isVisible());
        QTest::mouseClick(c.w(qPrintable(anclaje + "Label")), Qt::LeftButton);
        QCOMPARE(v->parentWidget(), c.w(qPrintable(sitio)));
    }
};

MV_MAIN_XVFB_OPENBOX(TestEscritorioPrincipal)

#include "test_escritorio_principal.moc"
