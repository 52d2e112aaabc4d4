#pragma once

#include "MessageBox.h"

#include <QList>

// While it lives, message boxes are not shown: each is recorded and answered with OK.
class BoxRecorder
{
public:
    BoxRecorder()
    {
        MessageBox::setAnswerer([this](const MessageBox::Shown &shown) {
            boxes << shown;
            return QMessageBox::Ok;
        });
    }
    ~BoxRecorder() { MessageBox::setAnswerer({}); }
    BoxRecorder(const BoxRecorder &) = delete;
    BoxRecorder &operator=(const BoxRecorder &) = delete;

    QList<MessageBox::Shown> boxes;
};
