/*
 * Implements a list widget whose single selected item the user moves by dragging it inside the
 * same widget. startDrag records the row in m_dragged and paints the item's text into m_image.
 * dragMoveEvent accepts only drags from this widget and scrolls one step near the top or bottom
 * edge. dropEvent takes the item out and inserts it at the target row, then resets m_dragged to
 * -1. When the form sets OnStartDrag, OnDragOver or OnDragDrop, the matching override hands the
 * event to that function or to QListWidget instead.
 */
#include "UReorderListBox.h"

#include <QApplication>
#include <QDrag>
#include <QDragMoveEvent>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>

namespace {
// The payload carries the dragged row as text. The drop never reads it back: it relies on
// m_dragged and on the event's source being this widget.
const QString kMime = QStringLiteral("application/x-menhirvista-reorder");
// Distance in pixels from the viewport's top or bottom edge within which a drag scrolls the list.
constexpr int kEdge = 5;
} // namespace

TPBReorderListBox::TPBReorderListBox(QWidget *parent)
    : QListWidget(parent)
{
    setObjectName(QStringLiteral("PBReorderListBox"));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(false);
    // Our own move, not the view's.
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::MoveAction);
}

bool TPBReorderListBox::StartItemDrag()
{
    m_dragged = currentRow();
    // A current row that is not selected does not start a drag; m_dragged goes back to -1 so a
    // later drop does nothing.
    if (m_dragged < 0 || !currentItem() || !currentItem()->isSelected()) {
        m_dragged = -1;
        return false;
    }
    MakeDragImage(currentItem()->text());
    return true;
}

void TPBReorderListBox::MakeDragImage(const QString &text)
{
    const QFontMetrics fm(font());
    // Clamping each side to at least 1 keeps the pixmap non-empty when the item text is empty.
    const QSize size(std::max(1, fm.horizontalAdvance(text)), std::max(1, fm.height()));
    m_image = QPixmap(size);
    m_image.fill(palette().color(QPalette::Highlight));
    QPainter p(&m_image);
    p.setFont(font());
    p.setPen(palette().color(QPalette::Base));
    p.drawText(QRect(QPoint(0, 0), size), Qt::AlignLeft | Qt::AlignTop, text);
}

bool TPBReorderListBox::ScrollWhileDragging(QObject *source, int y)
{
    if (source != this)
        return false;
    QScrollBar *bar = verticalScrollBar();
    // With ScrollPerItem the scroll bar counts items, so y = 3 moves the view up one item on each
    // move event.
    if (y < kEdge)
        bar->setValue(bar->value() - 1);
    else if (viewport()->height() - y <= kEdge)
        bar->setValue(bar->value() + 1);
    return true;
}

void TPBReorderListBox::MoveDraggedItem(QObject *source, const QPoint &at)
{
    if (source != this || m_dragged < 0 || m_dragged >= count())
        return;
    QListWidgetItem *target = itemAt(at);
    // A drop below the last item hits no item, so drop stays -1 and the item is appended.
    int drop = target ? row(target) : -1;
    const int first = verticalScrollBar()->value();
    // The item goes with its text and its data.
    QListWidgetItem *moved = takeItem(m_dragged);
    // Taking the item shifts later rows up. For example, dragged row 2 dropped on row 5 is
    // reinserted at 4, so it lands just before the item it was dropped on.
    if (drop > m_dragged)
        --drop;
    if (drop < 0)
        addItem(moved);
    else
        insertItem(drop, moved);
    setCurrentItem(moved);
    // Restores the first visible row so the view does not jump after the take and insert.
    verticalScrollBar()->setValue(first);
    m_dragged = -1;
}

void TPBReorderListBox::startDrag(Qt::DropActions actions)
{
    if (OnStartDrag) {
        OnStartDrag();
        return;
    }
    Q_UNUSED(actions);
    if (!StartItemDrag())
        return;
    auto *drag = new QDrag(this);
    auto *mime = new QMimeData;
    mime->setData(kMime, QByteArray::number(m_dragged));
    drag->setMimeData(mime);
    drag->setPixmap(m_image);
    drag->setHotSpot(QPoint(0, 0));
    // exec blocks until the drop or cancel, so dropEvent has already run when startDrag returns.
    drag->exec(Qt::MoveAction);
}

void TPBReorderListBox::dragEnterEvent(QDragEnterEvent *event)
{
    if (OnDragOver) {
        QListWidget::dragEnterEvent(event);
        return;
    }
    if (event->source() == this)
        event->acceptProposedAction();
    else
        event->ignore();
}

void TPBReorderListBox::dragMoveEvent(QDragMoveEvent *event)
{
    if (OnDragOver) {
        OnDragOver(event);
        return;
    }
    if (ScrollWhileDragging(event->source(), event->position().toPoint().y()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TPBReorderListBox::dropEvent(QDropEvent *event)
{
    if (OnDragDrop) {
        OnDragDrop(event);
        return;
    }
    if (event->source() != this) {
        event->ignore();
        return;
    }
    MoveDraggedItem(event->source(), event->position().toPoint());
    // The move is done; the view must not remove the source row again.
    event->setDropAction(Qt::CopyAction);
    event->accept();
}
