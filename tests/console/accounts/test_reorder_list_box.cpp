/*
 * Drives the reorderable list box's drag steps directly, without a real mouse drag. StartItemDrag
 * records the selected row and makes a drag image. MoveDraggedItem or ScrollWhileDragging is then
 * called with the widget the drag came from and a point in the viewport. Lists are filled so that
 * each item's user data is its text in lower case, which lets a test see that moved items keep
 * their data. A drag from another widget must neither move nor scroll, and a handler set in
 * OnDragDrop takes the place of the reordering.
 */
#include "UReorderListBox.h"

#include <QApplication>
#include <QLabel>
#include <QMimeData>
#include <QScrollBar>
#include <QTest>

namespace {
QStringList sl(std::initializer_list<const char *> items)
{
    QStringList out;
    for (const char *i : items)
        out << QLatin1String(i);
    return out;
}
// The protected drop handler, reached directly: a real drop needs a drag in progress.
struct Probe : TPBReorderListBox {
    using TPBReorderListBox::dropEvent;
};
} // namespace

class TestReorderListBox : public QObject
{
    Q_OBJECT
private:
    static QStringList texts(const QListWidget &l)
    {
        QStringList out;
        for (int i = 0; i < l.count(); ++i)
            out << l.item(i)->text();
        return out;
    }

    // Clears first, so the list holds only the given texts.
    static void fill(TPBReorderListBox &l, const QStringList &items)
    {
        l.clear();
        for (const QString &t : items) {
            auto *item = new QListWidgetItem(t, &l);
            item->setData(Qt::UserRole, t.toLower());
        }
    }

    // The point of an item, or below the last one.
    static QPoint at(TPBReorderListBox &l, int row)
    {
        // Two pixels above the viewport's bottom. This is below the last item only while the items
        // do not fill the viewport, as with four items in 200 pixels.
        if (row < 0)
            return QPoint(5, l.viewport()->height() - 2);
        return l.visualItemRect(l.item(row)).center();
    }

private slots:
    void dropsBeforeTheTargetOrAtTheEnd_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("onto");   // -1: below the last item
        QTest::addColumn<QStringList>("expected");
        // The dragged item goes in front of the item it is dropped on: A, taken from row 0 and
        // dropped onto C, ends just before C, in row 1.
        QTest::newRow("A onto C") << 0 << 2 << sl({"B", "A", "C", "D"});
        QTest::newRow("D onto B") << 3 << 1 << sl({"A", "D", "B", "C"});
        QTest::newRow("B below the last") << 1 << -1 << sl({"A", "C", "D", "B"});
        // Dropping an item on itself or on the next item, or dropping the last item below the end,
        // leaves the order unchanged.
        QTest::newRow("C on itself") << 2 << 2 << sl({"A", "B", "C", "D"});
        QTest::newRow("A onto B") << 0 << 1 << sl({"A", "B", "C", "D"});
        QTest::newRow("D below the last") << 3 << -1 << sl({"A", "B", "C", "D"});
    }

    void dropsBeforeTheTargetOrAtTheEnd()
    {
        QFETCH(int, from);
        QFETCH(int, onto);
        QFETCH(QStringList, expected);
        TPBReorderListBox l;
        l.resize(160, 200);
        l.show();
        fill(l, sl({"A", "B", "C", "D"}));
        l.setCurrentRow(from);
        QVERIFY(l.StartItemDrag());
        QCOMPARE(l.dragged_index(), from);
        QVERIFY(!l.drag_image().isNull());
        l.MoveDraggedItem(&l, at(l, onto));
        QCOMPARE(texts(l), expected);
        // Each item keeps its data.
        for (int i = 0; i < l.count(); ++i)
            QCOMPARE(l.item(i)->data(Qt::UserRole).toString(), l.item(i)->text().toLower());
    }

    void startsAndAcceptsOnlyItsOwnDrags()
    {
        TPBReorderListBox l;
        l.resize(160, 200);
        l.show();
        fill(l, sl({"A", "B", "C", "D"}));
        // setCurrentRow(-1) together with clearSelection leaves no row selected.
        l.setCurrentRow(-1);
        l.clearSelection();
        QVERIFY(!l.StartItemDrag());   // nothing selected: cancelled
        QCOMPARE(l.dragged_index(), -1);

        QLabel other;
        l.setCurrentRow(0);
        QVERIFY(l.StartItemDrag());
        // Even with this list's own drag started, a drag reported from another widget neither
        // scrolls nor moves anything.
        QVERIFY(!l.ScrollWhileDragging(&other, 2));
        l.MoveDraggedItem(&other, at(l, 3));
        QCOMPARE(texts(l), sl({"A", "B", "C", "D"}));
    }

    void scrollsNearTheEdgesOnly_data()
    {
        QTest::addColumn<int>("y");   // from the top; negative: from the bottom
        QTest::addColumn<int>("step");
        // Scrolls one step up at y 4 from the top but not at 5, and one step down at 5 from the
        // bottom but not at 6.
        QTest::newRow("4 from the top") << 4 << -1;
        QTest::newRow("5 from the top") << 5 << 0;
        QTest::newRow("middle") << 40 << 0;
        QTest::newRow("5 from the bottom") << -5 << 1;
        QTest::newRow("6 from the bottom") << -6 << 0;
    }

    void scrollsNearTheEdgesOnly()
    {
        QFETCH(int, y);
        QFETCH(int, step);
        TPBReorderListBox l;
        l.resize(160, 100);
        l.show();
        QStringList many;
        for (int i = 0; i < 40; ++i)
            many << QStringLiteral("item %1").arg(i);
        fill(l, many);
        // Waits until the list is shown, so the viewport has its real height for the offsets from
        // the bottom.
        QVERIFY(QTest::qWaitForWindowExposed(&l));
        // 40 items in 100 pixels can scroll. The value 10 leaves room both ways, and it is read
        // back in case the bar adjusted it.
        l.verticalScrollBar()->setValue(10);
        const int before = l.verticalScrollBar()->value();
        const int pos = y >= 0 ? y : l.viewport()->height() + y;
        QVERIFY(l.ScrollWhileDragging(&l, pos));
        QCOMPARE(l.verticalScrollBar()->value(), before + step);
        // Another control's drag never scrolls.
        QLabel other;
        QVERIFY(!l.ScrollWhileDragging(&other, pos));
        QCOMPARE(l.verticalScrollBar()->value(), before + step);
    }

    void keepsTheFirstVisibleItem()
    {
        TPBReorderListBox l;
        l.resize(160, 100);
        l.show();
        QStringList many;
        for (int i = 0; i < 40; ++i)
            many << QStringLiteral("item %1").arg(i);
        fill(l, many);
        QVERIFY(QTest::qWaitForWindowExposed(&l));
        // Moving row 14 in front of row 13 while the bar is at 12 must leave the bar at 12.
        l.verticalScrollBar()->setValue(12);
        l.setCurrentRow(14);
        QVERIFY(l.StartItemDrag());
        l.MoveDraggedItem(&l, at(l, 13));
        QCOMPARE(l.verticalScrollBar()->value(), 12);
        QCOMPARE(l.item(13)->text(), QStringLiteral("item 14"));
    }

    void ownHandlersGiveThePlainList()
    {
        Probe l;
        l.resize(160, 200);
        l.show();
        fill(l, sl({"A", "B", "C"}));
        int drops = 0;
        l.OnDragDrop = [&](QDropEvent *) { ++drops; };
        l.setCurrentRow(0);
        QVERIFY(l.StartItemDrag());
        auto *mime = new QMimeData;
        // QDropEvent does not own its mime data, so the test deletes it after the call.
        QDropEvent drop(QPointF(at(l, 2)), Qt::MoveAction, mime, Qt::LeftButton, Qt::NoModifier);
        l.dropEvent(&drop);
        delete mime;
        // The handler ran once and the list stayed as it was: the assigned handler replaces the
        // move.
        QCOMPARE(drops, 1);
        QCOMPARE(texts(l), sl({"A", "B", "C"}));
    }
};

QTEST_MAIN(TestReorderListBox)
#include "test_reorder_list_box.moc"
