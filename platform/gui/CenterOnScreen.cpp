#include "CenterOnScreen.h"

#include <QScreen>
#include <QWidget>

void centerOnScreen(QWidget *window)
{
    if (QScreen *screen = window->screen())
        window->move(screen->availableGeometry().center() - window->rect().center());
}
