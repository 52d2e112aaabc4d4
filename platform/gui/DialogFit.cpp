#include "DialogFit.h"

#include "CenterOnScreen.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QFontMetrics>
#include <QLayout>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>

namespace {

// What a title bar holds besides the caption: the window's icon, its buttons and the padding
// around them.
constexpr int kTitleBarExtras = 120;
// Room for a frame around a window that has none yet.
constexpr int kFrameWidth = 10;
constexpr int kFrameHeight = 40;
// The property of a dialog that stands in the middle of its screen.
const char *const kOnScreen = "dialogFitOnScreen";

} // namespace

void DialogFit::install(QApplication &app)
{
    app.installEventFilter(new DialogFit(&app));
}

int DialogFit::neededWidth(const QWidget *window)
{
    // Title bars draw their caption in bold.
    QFont font = QApplication::font(window);
    font.setBold(true);
    int needed = window->windowTitle().isEmpty()
                     ? 0
                     : QFontMetrics(font).horizontalAdvance(window->windowTitle()) + kTitleBarExtras;
    for (const QTabWidget *tabs : window->findChildren<QTabWidget *>()) {
        const QTabBar *bar = tabs->tabBar();
        if (!tabs->isVisibleTo(window) || bar->count() == 0)
            continue;
        // The bar's tabs at their full width; the rest of the row as it is.
        needed = qMax(needed, window->width() - bar->width() + bar->sizeHint().width());
    }
    return needed;
}

void DialogFit::centreOnScreen(QWidget *dialog)
{
    dialog->setProperty(kOnScreen, true);
}

void DialogFit::fit(QWidget *window)
{
    QSize size = window->size();
    size.setWidth(qMax(size.width(), qMin(neededWidth(window), window->maximumWidth())));
    if (const QScreen *screen = window->screen()) {
        const QRect free = screen->availableGeometry();
        size = size.boundedTo(QSize(free.width() - kFrameWidth, free.height() - kFrameHeight));
    }
    if (size != window->size())
        window->resize(size.expandedTo(window->minimumSize()));
}

bool DialogFit::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::Show || event->spontaneous() || !watched->isWidgetType())
        return false;
    auto *dialog = qobject_cast<QDialog *>(watched);
    if (!dialog || !dialog->isWindow())
        return false;
    // The dialog shows first (message boxes and some editors size themselves then), and is
    // placed before the window manager gets it.
    static_cast<QObject *>(dialog)->event(event);
    // What the dialog changed as it showed is laid out before it is measured.
    if (QLayout *layout = dialog->layout())
        layout->activate();
    fit(dialog);
    QWidget *owner = dialog->parentWidget();
    if (!owner && QApplication::activeWindow() != dialog)
        owner = QApplication::activeWindow();
    centerOnOwner(dialog, dialog->property(kOnScreen).toBool() ? nullptr : owner);
    return true;
}
