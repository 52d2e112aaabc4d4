#include "PanelAcciones.h"
#include "RegistroAcciones.h"
#include "TablasAcciones.h"

#include <QMenu>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

// The action panel on its own: the bars a view uses, and the scroll bar that steps over the
// lines when they do not fit.
class TestPanelAcciones : public QObject
{
    Q_OBJECT

    TRegistroAcciones registro;

    static TPanelAcciones::Texto texto()
    {
        return [](const QString &clave) { return clave; };
    }
    static TPanelAcciones::Icono icono()
    {
        return [](int) { return QIcon(); };
    }

private slots:
    void onlyTheBarsInUseAreLines()
    {
        QMenu popup;
        TPanelAcciones panel(registro);
        panel.setFixedSize(200, 100);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        panel.construir(TablasAcciones::informes(), texto(), icono(), &popup);
        QVERIFY(panel.barra(3));
        QVERIFY(!panel.barra(1)->isVisibleTo(&panel));
        panel.tag = TPanelAcciones::Disposicion::Final;
        panel.JvAccionesResize();
        // One header and one item fit; the three unused bars count for nothing.
        QVERIFY(!panel.findChild<QScrollBar *>(QStringLiteral("JvAccionesScrollBar"))->isVisibleTo(&panel));
        QCOMPARE(popup.actions().size(), 1);
    }

    void scrollingHidesTheLinesAbove()
    {
        QMenu popup;
        TPanelAcciones panel(registro);
        panel.setFixedSize(200, 150);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        panel.construir(TablasAcciones::supervision(), texto(), icono(), &popup);
        QCOMPARE(popup.actions().size(), 23);   // 20 items and 3 separators
        panel.tag = TPanelAcciones::Disposicion::Final;
        panel.JvAccionesResize();
        auto *barra = panel.findChild<QScrollBar *>(QStringLiteral("JvAccionesScrollBar"));
        QVERIFY(barra->isVisibleTo(&panel));
        QCOMPARE(barra->maximum(), 24);   // 4 headers and 20 items
        barra->setValue(2);
        QCOMPARE(panel.barra(0)->cabecera()->height(), 0);
        QVERIFY(panel.item(0, QStringLiteral("AbrirPuesto"))->isHidden());
        QVERIFY(!panel.item(0, QStringLiteral("CerrarPuesto"))->isHidden());
        barra->setValue(0);
        QCOMPARE(panel.barra(0)->cabecera()->height(), 20);
        QVERIFY(!panel.item(0, QStringLiteral("AbrirPuesto"))->isHidden());
        // Items hidden by a rule are no lines.
        for (const ItemAccion &i : TablasAcciones::supervision().barras.at(0).items)
            panel.setItemVisible(0, i.clave, false);
        panel.JvAccionesResize();
        QCOMPARE(barra->maximum(), 17);
    }
};

QTEST_MAIN(TestPanelAcciones)
#include "test_panel_acciones.moc"
