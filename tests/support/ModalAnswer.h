#pragma once

#include <QApplication>
#include <QDialog>
#include <QTest>
#include <QTimer>

#include <functional>

// Answers the next modal dialog of type T: as soon as one is the active modal widget, handler
// runs with it (and should accept or reject it). Used by window tests that run a real exec().
template<class T>
void answerNextModal(std::function<void(T *)> handler)
{
    auto *timer = new QTimer(qApp);
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, handler] {
        if (auto *dialog = qobject_cast<T *>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            handler(dialog);
            // A failed check inside the handler must not leave the test waiting on the dialog.
            if (QTest::currentTestFailed() && dialog->isVisible())
                dialog->reject();
        }
    });
    timer->start();
}
