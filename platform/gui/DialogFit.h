#pragma once

#include <QObject>

class QApplication;
class QWidget;

// Every dialog and message box of the application, each time it is shown: wide enough for its
// title (which the window manager's title bar cuts otherwise) and for its tabs, no larger than
// the free area of its screen, in the middle of the window it belongs to (the active window for
// one without a parent).
class DialogFit : public QObject
{
public:
    // Watches the whole application; called once by the application object.
    static void install(QApplication &app);
    // The width a window needs to show its title and its tab bars whole.
    static int neededWidth(const QWidget *window);
    // Widens the window to neededWidth() and shrinks it to its screen's free area.
    static void fit(QWidget *window);
    // The dialog stands in the middle of its screen, whatever window it belongs to (one shown
    // before its owner has its place).
    static void centreOnScreen(QWidget *dialog);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    using QObject::QObject;
};
