#include "UXPMenu.h"

#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QTest>

// The painted menus: the image column, the selection band and its lines, separators, the
// white background and the selected top-level item.
class TestMenus : public QObject
{
    Q_OBJECT

    static QIcon picture()
    {
        QPixmap p(16, 16);
        p.fill(QColor(200, 30, 30));
        return QIcon(p);
    }

private slots:
    void colores()
    {
        QMainWindow ventana;
        QMenu *ver = ventana.menuBar()->addMenu(QStringLiteral("Ver"));
        QAction *a = ver->addAction(picture(), QStringLiteral("Panel de navegación"));
        ver->addSeparator();
        QAction *b = ver->addAction(QStringLiteral("Barra de estado"));
        QMenu *sub = ver->addMenu(QStringLiteral("Más"));
        sub->addAction(QStringLiteral("Uno"));
        auto *pintor = new TXPMenuItemPainter(&ventana);
        pintor->aplicar(ventana.menuBar());
        QCOMPARE(sub->style(), pintor);
        ventana.resize(400, 300);
        ventana.show();
        QVERIFY(QTest::qWaitForWindowExposed(&ventana));

        ver->popup(ventana.mapToGlobal(QPoint(10, 30)));
        QVERIFY(QTest::qWaitForWindowExposed(ver));
        ver->setActiveAction(b);
        // Time to look at it on a real display.
        if (const int ms = qEnvironmentVariableIntValue("MV_PAUSA"); ms > 0)
            QTest::qWait(ms);
        const QImage img = ver->grab().toImage();
        const QRect ra = ver->actionGeometry(a);
        const QRect rb = ver->actionGeometry(b);
        const int col = pintor->ancho_columna();
        const auto px = [&](int x, int y) { return img.pixelColor(x, y); };
        // Unselected item: column tint left, white right of the text.
        QCOMPARE(px(ra.left() + 1, ra.top() + 1), TXPMenuItemPainter::kColumnaImagen);
        QCOMPARE(px(ra.right() - 2, ra.center().y()), QColor(Qt::white));
        // Its picture is drawn inside the column.
        QCOMPARE(px(ra.left() + 8, ra.center().y()), QColor(200, 30, 30));
        // Selected item: the band with its two lines, over the column too.
        QCOMPARE(px(rb.right() - 2, rb.center().y()), TXPMenuItemPainter::kBrochaSeleccion);
        QCOMPARE(px(rb.left() + 1, rb.center().y()), TXPMenuItemPainter::kBrochaSeleccion);
        QCOMPARE(px(rb.right() - 2, rb.top()), TXPMenuItemPainter::kLapizSeleccion);
        QCOMPARE(px(rb.right() - 2, rb.bottom() - 1), TXPMenuItemPainter::kLapizSeleccion);
        // The separator: three pixels high, its line one below its top, right of the column.
        const QRect rs = ver->actionGeometry(ver->actions().at(1));
        QCOMPARE(rs.height(), 3);
        QCOMPARE(px(col + 5, rs.top() + 1), TXPMenuItemPainter::kSeparador);
        QCOMPARE(px(col - 2, rs.top() + 1), TXPMenuItemPainter::kColumnaImagen);
        // Items two pixels higher than the toolkit's own.
        QVERIFY(ra.height() >= 22);
        ver->hide();

        // The menu bar: button face, the selected item grey with a darker frame.
        QMenuBar *barra = ventana.menuBar();
        barra->setActiveAction(ver->menuAction());
        QTRY_VERIFY(ver->isVisible());
        const QImage bar = barra->grab().toImage();
        const QRect ri = barra->actionGeometry(ver->menuAction());
        QCOMPARE(bar.pixelColor(ri.left() + 2, ri.top() + 2), TXPMenuItemPainter::kSeleccionBarra);
        QCOMPARE(bar.pixelColor(ri.left(), ri.center().y()), TXPMenuItemPainter::kMarcoSeleccionBarra);
        QCOMPARE(bar.pixelColor(barra->width() - 3, 2), barra->palette().color(QPalette::Button));
        ver->hide();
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

QTEST_MAIN(TestMenus)
#include "test_menus.moc"
