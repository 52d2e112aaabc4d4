#include "CenterOnScreen.h"

#include <QMargins>
#include <QScreen>
#include <QWidget>

void centerOnScreen(QWidget *window)
{
    if (QScreen *screen = window->screen())
        window->move(screen->availableGeometry().center() - window->rect().center());
}

void centerOnOwner(QWidget *window, const QWidget *owner)
{
    const QWidget *reference = owner ? owner->window() : nullptr;
    QScreen *screen = reference ? reference->screen() : window->screen();
    if (!screen)
        return;
    const QRect free = screen->availableGeometry();
    const QPoint center = reference ? reference->frameGeometry().center() : free.center();
    // A window the window manager has not framed yet is taken to get a frame like its owner's.
    const bool framed = window->frameGeometry() != window->geometry();
    const QWidget *model = framed || !reference ? window : reference;
    const QRect outer = model->frameGeometry();
    const QRect inner = model->geometry();
    const QMargins frame(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                         outer.bottom() - inner.bottom());
    const QSize size = window->size().grownBy(frame);
    QPoint corner = center - QPoint(size.width() / 2, size.height() / 2);
    corner.setX(qBound(free.left(), corner.x(), qMax(free.left(), free.left() + free.width() - size.width())));
    corner.setY(qBound(free.top(), corner.y(), qMax(free.top(), free.top() + free.height() - size.height())));
    // Until it has a frame, a window is placed by its inside.
    window->move(framed ? corner : corner + QPoint(frame.left(), frame.top()));
}
