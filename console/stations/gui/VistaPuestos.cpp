/*
 * Table view whose cursor moves only when the owner allows it. Item selection and editing are off.
 * Clicks and cursor keys are turned into a target index and passed to seleccionar, and the current
 * index changes only if it returns true. Left and Right never scroll; they move m_primera and emit
 * desplazamientoHorizontal so the owner can collapse columns. scrollTo keeps the horizontal scroll
 * at 0, and dataChanged repaints only the visible part of a change.
 */
#include "VistaPuestos.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>

TVistaPuestos::TVistaPuestos(QWidget *parent) : QTableView(parent)
{
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTabKeyNavigation(false);
    setShowGrid(false);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

void TVistaPuestos::ir_a(const QModelIndex &index, bool mayusculas)
{
    // With no seleccionar set, clicks and keys never move the cursor. Model row 0 is passed as row
    // 1.
    if (!index.isValid() || !seleccionar)
        return;
    if (seleccionar(index.row() + 1, mayusculas))
        setCurrentIndex(index);
}

void TVistaPuestos::mousePressEvent(QMouseEvent *event)
{
    // The right button only opens the popup menu; the cursor stays.
    if (event->button() != Qt::LeftButton) {
        event->accept();
        return;
    }
    ir_a(indexAt(event->position().toPoint()), event->modifiers().testFlag(Qt::ShiftModifier));
    event->accept();
}

void TVistaPuestos::keyPressEvent(QKeyEvent *event)
{
    CursorAction accion;
    switch (event->key()) {
    case Qt::Key_Up: accion = MoveUp; break;
    case Qt::Key_Down: accion = MoveDown; break;
    case Qt::Key_PageUp: accion = MovePageUp; break;
    case Qt::Key_PageDown: accion = MovePageDown; break;
    case Qt::Key_Home: accion = MoveHome; break;
    case Qt::Key_End: accion = MoveEnd; break;
    case Qt::Key_Left:
    case Qt::Key_Right: {
        // m_primera stays within 0 to columnCount - 1: with five columns, Right at 4 leaves it at
        // 4 and emits nothing; with no model it stays 0.
        const int primera = qBound(0, m_primera + (event->key() == Qt::Key_Right ? 1 : -1),
                                   qMax(0, model() ? model()->columnCount() - 1 : 0));
        if (primera != m_primera) {
            m_primera = primera;
            emit desplazamientoHorizontal(primera);
        }
        event->accept();
        return;
    }
    default:
        QTableView::keyPressEvent(event);
        return;
    }
    const QModelIndex destino = moveCursor(accion, event->modifiers());
    // Moves that land on the current row, such as Home on the first row, do not ask the owner
    // again.
    if (destino.isValid() && destino.row() != currentIndex().row())
        ir_a(destino, event->modifiers().testFlag(Qt::ShiftModifier));
    event->accept();
}

void TVistaPuestos::scrollTo(const QModelIndex &index, ScrollHint hint)
{
    QTableView::scrollTo(index, hint);
    // Any sideways scroll from showing a cell is undone, since column moves are made through
    // m_primera instead.
    horizontalScrollBar()->setValue(0);
}

void TVistaPuestos::dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                                const QList<int> &)
{
    if (!isVisible() || !topLeft.isValid() || !bottomRight.isValid())
        return;
    QWidget *vp = viewport();
    // The changed rows are cut to those in view: a change of rows 2 to 40 with rows 10 to 30
    // visible repaints 10 to 30. rowAt returns -1 past the rows, and the changed range itself is
    // kept then.
    const int primera = qMax(topLeft.row(), rowAt(0) < 0 ? topLeft.row() : rowAt(0));
    const int fondo = rowAt(vp->height() - 1);
    const int ultima = qMin(bottomRight.row(), fondo < 0 ? bottomRight.row() : fondo);
    if (primera > ultima)
        return;
    const QRect desde = visualRect(model()->index(primera, topLeft.column()));
    const QRect hasta = visualRect(model()->index(ultima, bottomRight.column()));
    QRect zona = desde | hasta;
    // An empty cell rectangle, as for a collapsed column, falls back to the full width of the
    // rows.
    if (desde.isEmpty() || hasta.isEmpty())
        zona = QRect(0, rowViewportPosition(primera), vp->width(),
                     rowViewportPosition(ultima) + rowHeight(ultima) - rowViewportPosition(primera));
    zona &= vp->rect();
    if (!zona.isEmpty())
        vp->update(zona);
}

void TVistaPuestos::focusOutEvent(QFocusEvent *event)
{
    QTableView::focusOutEvent(event);
    // A popup focus change, such as the context menu, does not count as leaving the grid.
    if (event->reason() != Qt::PopupFocusReason)
        emit salida();
}

void TVistaPuestos::resizeEvent(QResizeEvent *event)
{
    QTableView::resizeEvent(event);
    emit redimensionada();
}
