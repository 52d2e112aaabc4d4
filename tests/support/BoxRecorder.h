#pragma once

#include "MessageBox.h"

#include <QList>
#include <QStringList>

#include <functional>

// While it lives, message boxes are not shown: each is recorded and answered with OK.
class BoxRecorder
{
public:
    BoxRecorder()
    {
        MessageBox::setAnswerer([this](const MessageBox::Shown &shown) {
            boxes << shown;
            if (probe)
                where << probe();
            if (whileShown)
                whileShown();
            return QMessageBox::Ok;
        });
    }
    ~BoxRecorder() { MessageBox::setAnswerer({}); }
    BoxRecorder(const BoxRecorder &) = delete;
    BoxRecorder &operator=(const BoxRecorder &) = delete;

    QList<MessageBox::Shown> boxes;
    // Where each box was called from, as the probe tells it at that moment (for instance
    // whether the station list was locked): one entry per box, in order.
    std::function<QString()> probe;
    QStringList where;
    // Runs while a box is up, as the event loop would run under a real one.
    std::function<void()> whileShown;
};
