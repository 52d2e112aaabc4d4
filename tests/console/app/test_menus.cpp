// The painted menus on a real X display, read back from the screen: the main window's "Ver"
// menu open with an item selected (the image column, the selection band and its lines, the
// separator, the white background, the selected top-level item) and the same style on the
// print monitor's and conversations' popups. The pictures go to MV_SCREENSHOT_DIR.
#include "Capturas.h"
#include "LoginAdmin.h"
#include "MessageBox.h"
#include "PantallaXvfb.h"
#include "ProgramEntry.h"
#include "ProgramFolderFixture.h"
#include "UColaMensajes.h"
#include "UMain.h"
#include "UMonitor.h"
#include "UXPMenu.h"

#include <QApplication>
#include <QCursor>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QScreen>
#include <QTest>

#include <algorithm>

namespace {


// A picture of the screen and where its top-left corner is.
struct Imagen {
    QImage img;
    QPoint origen;
    QColor en(const QWidget *w, const QPoint &p) const { return img.pixelColor(w->mapToGlobal(p) - origen); }
};

Imagen captura(QScreen *screen, const QRect &deseada, const QString &nombre)
{
    const QRect zona = deseada.intersected(screen->geometry());
    Imagen i{imagen_en_pantalla(screen, zona), zona.topLeft()};
    if (!guardar_captura(i.img, nombre))
        qWarning("the picture %s was not saved", qPrintable(nombre));
    return i;
}

} // namespace

class TestMenus : public QObject
{
    Q_OBJECT

    std::unique_ptr<ProgramFolderFixture> folder;
    std::unique_ptr<ProgramEntry> entry;
    QPointer<TFrmMain> main;

    TXPMenuItemPainter *pintor() const { return qobject_cast<TXPMenuItemPainter *>(main->menuBar()->style()); }

    // The style of an open popup with `elegida` selected, as the screen shows it: every other
    // item on white with the tinted image column, the band and its two lines over the selected
    // one (the column too), separators three pixels high with their line right of the column.
    void comprobar_popup(QMenu *menu, QAction *elegida, const Imagen &i)
    {
        const int col = pintor()->ancho_columna();
        int normales = 0;
        for (QAction *a : menu->actions()) {
            if (!a->isVisible())
                continue;
            const QRect r = menu->actionGeometry(a);
            if (a->isSeparator()) {
                QCOMPARE(r.height(), 3);
                QCOMPARE(i.en(menu, {col + 5, r.top() + 1}), TXPMenuItemPainter::kSeparador);
                QCOMPARE(i.en(menu, {col - 2, r.top() + 1}), TXPMenuItemPainter::kColumnaImagen);
                continue;
            }
            // Items two pixels higher than the toolkit's own.
            QVERIFY(r.height() >= 22);
            if (a == elegida) {
                QCOMPARE(i.en(menu, {r.right() - 2, r.center().y()}), TXPMenuItemPainter::kBrochaSeleccion);
                QCOMPARE(i.en(menu, {r.left() + 1, r.center().y()}), TXPMenuItemPainter::kBrochaSeleccion);
                QCOMPARE(i.en(menu, {r.right() - 2, r.top()}), TXPMenuItemPainter::kLapizSeleccion);
                QCOMPARE(i.en(menu, {r.right() - 2, r.bottom() - 1}), TXPMenuItemPainter::kLapizSeleccion);
                continue;
            }
            ++normales;
            QCOMPARE(i.en(menu, {r.left() + 1, r.top() + 1}), TXPMenuItemPainter::kColumnaImagen);
            QCOMPARE(i.en(menu, {col - 2, r.bottom() - 1}), TXPMenuItemPainter::kColumnaImagen);
            QCOMPARE(i.en(menu, {r.right() - 2, r.center().y()}), QColor(Qt::white));
        }
        QVERIFY(normales > 0);
    }

    // Opens one of the docked windows' popups at a point of that window, selects its first
    // enabled item (when `elegir`; else every item must be disabled) and checks what the screen
    // shows.
    void popup_de_ventana(QWidget *ventana, QMenu *popup, bool elegir, const QString &nombre)
    {
        QVERIFY(ventana && popup);
        QCOMPARE(popup->style(), main->menuBar()->style());
        popup->popup(ventana->mapToGlobal(QPoint(30, 30)));
        QVERIFY(QTest::qWaitForWindowExposed(popup));
        QAction *elegida = nullptr;
        for (QAction *a : popup->actions()) {
            if (a->isVisible() && a->isEnabled() && !a->isSeparator()) {
                elegida = a;
                break;
            }
        }
        QCOMPARE(elegida != nullptr, elegir);
        if (elegida) {
            popup->setActiveAction(elegida);
            QCOMPARE(popup->activeAction(), elegida);
        }
        popup->repaint();
        const Imagen i = captura(popup->screen(), popup->geometry().adjusted(-40, -40, 40, 40), nombre);
        comprobar_popup(popup, elegida, i);
        if (QTest::currentTestFailed())
            return;
        popup->hide();
        QTRY_VERIFY(!popup->isVisible());
    }

private slots:
    void initTestCase()
    {
        MV_REQUIERE_PANTALLA();
        qputenv("MENHIRVISTA_PORT", "0");
        MessageBox::setAnswerer([](const MessageBox::Shown &) { return QMessageBox::Ok; });
        folder = std::make_unique<ProgramFolderFixture>();
        folder->makeDatabase();
        entry = std::make_unique<ProgramEntry>();
        main = cargar_consola(*entry);
        QVERIFY(main);
        QVERIFY(QTest::qWaitForWindowExposed(main));
        QVERIFY(pintor());
        // The pointer away from the menus, so that no item is hovered.
        QCursor::setPos(main->screen()->geometry().bottomRight());
    }

    void cleanupTestCase()
    {
        if (main)
            main->close();
        entry.reset();
        folder.reset();
    }

    void theViewMenuOpenWithAnItemSelected()
    {
        QMenuBar *barra = main->menuBar();
        QMenu *ver = barra->findChild<QMenu *>(QStringLiteral("Ver"));
        QVERIFY(ver);
        QCOMPARE(ver->style(), barra->style());
        // Clicked open on the menu bar, then the second item chosen with the keyboard.
        const QRect ri = barra->actionGeometry(ver->menuAction());
        QTest::mouseClick(barra, Qt::LeftButton, {}, ri.center());
        QTRY_VERIFY(ver->isVisible());
        QVERIFY(QTest::qWaitForWindowExposed(ver));
        QTest::keyClick(ver, Qt::Key_Down);
        QTest::keyClick(ver, Qt::Key_Down);
        QAction *elegida = ver->actions().at(1);
        QTRY_COMPARE(ver->activeAction(), elegida);
        QVERIFY(ver->actions().at(0)->isEnabled());
        barra->repaint();
        ver->repaint();
        const Imagen i = captura(main->screen(), main->geometry().united(ver->geometry()), QStringLiteral("menu-ver"));

        comprobar_popup(ver, elegida, i);
        if (QTest::currentTestFailed())
            return;
        // The menu's separator is there.
        const QList<QAction *> items = ver->actions();
        QVERIFY(std::any_of(items.cbegin(), items.cend(), [](QAction *a) { return a->isSeparator(); }));
        // The menu bar: button face, the selected item grey with a darker frame.
        QCOMPARE(i.en(barra, {ri.left() + 2, ri.top() + 2}), TXPMenuItemPainter::kSeleccionBarra);
        QCOMPARE(i.en(barra, {ri.left(), ri.center().y()}), TXPMenuItemPainter::kMarcoSeleccionBarra);
        QCOMPARE(i.en(barra, {barra->width() - 3, 2}), barra->palette().color(QPalette::Button));
        QTest::keyClick(ver, Qt::Key_Escape);
        QTRY_VERIFY(!ver->isVisible());
    }

    void theDockedWindowsPopupsArePaintedTheSameWay()
    {
        TFrmMonitor *monitor = main->frm_monitor();
        TFrmColaMensajes *cola = main->frm_cola();
        QVERIFY(monitor && cola);
        // The print monitor has not started: its items are there, all disabled.
        popup_de_ventana(monitor, monitor->popup(), false, QStringLiteral("menu-monitor"));
        if (QTest::currentTestFailed())
            return;
        popup_de_ventana(cola, cola->popup(), true, QStringLiteral("menu-conversaciones"));
    }

    void popupsDeOtrasVentanas()
    {
        QWidget dueno;
        auto *pintor = new TXPMenuItemPainter(&dueno);
        QMenu popup;
        QMenu *sub = popup.addMenu(QStringLiteral("Sub"));
        pintor->aplicar(&popup);
        QCOMPARE(popup.style(), pintor);
        QCOMPARE(sub->style(), pintor);
    }
};

MV_MAIN_XVFB(TestMenus)

#include "test_menus.moc"
