#pragma once

#include <QApplication>
#include <QDialog>
#include <QTest>
#include <QTimer>

#include <functional>

// Answers the next modal dialog of type T: as soon as one is the active modal widget and takes
// input, handler runs with it (and should accept or reject it). Used by window tests that run a
// real exec().
template<class T>
void answerNextModal(std::function<void(T *)> handler)
{
    auto *timer = new QTimer(qApp);
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, handler] {
        auto *dialog = qobject_cast<T *>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isEnabled())
            return;
        timer->stop();
        // Run from the event queue, not from inside a timer's dispatch: the window's own
        // timers must still fire while the handler waits for them.
        QMetaObject::invokeMethod(dialog, [timer, dialog, handler] {
            // A window busy with work that it waits for off its thread (its input off) is
            // answered after: a handler waiting inside that wait would hold it.
            if (!dialog->isEnabled()) {
                timer->start();
                return;
            }
            timer->deleteLater();
            handler(dialog);
            // A failed check inside the handler must not leave the test waiting on the dialog.
            if (QTest::currentTestFailed() && dialog->isVisible())
                dialog->reject();
        }, Qt::QueuedConnection);
    });
    timer->start();
}

// Runs the application's event loop until it quits; the result is exec()'s (99 when it did not
// quit within the guard time).
inline int runUntilQuit(int guardMs = 60000)
{
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    guard.start(guardMs);
    return QCoreApplication::exec();
}
