#pragma once

#include <QListWidget>
#include <QPixmap>

#include <functional>

// A list box whose items the user reorders by dragging them: the item's text follows the
// pointer, the list scrolls near its top and bottom edges, and a dropped item lands before
// the item it is dropped on, or at the end below the last. A form that sets its own drag
// handlers gets the plain list instead.
class TPBReorderListBox : public QListWidget
{
    Q_OBJECT
public:
    explicit TPBReorderListBox(QWidget *parent = nullptr);

    // The form's own handlers (none: the reordering).
    std::function<void()> OnStartDrag;
    std::function<void(QDragMoveEvent *)> OnDragOver;
    std::function<void(QDropEvent *)> OnDragDrop;

    int dragged_index() const { return m_dragged; }
    QPixmap drag_image() const { return m_image; }

    // False when no item is selected: the drag is cancelled.
    bool StartItemDrag();
    void MakeDragImage(const QString &text);
    // Whether a drag from source is accepted; scrolls one line near an edge.
    bool ScrollWhileDragging(QObject *source, int y);
    void MoveDraggedItem(QObject *source, const QPoint &at);

protected:
    void startDrag(Qt::DropActions actions) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    int m_dragged = -1;
    QPixmap m_image;
};
