#pragma once

#include "MessageBox.h"

#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QWindow>

// Presses Enter on the next message box as an operator would: the box is really shown (the
// message-box seam is put aside while this lives) and the key goes through its window to the
// widget that has the focus. Records the box's text and the button the key pressed.
class EnterEnCaja
{
public:
    EnterEnCaja()
    {
        MessageBox::setAnswerer({});
        m_vigia.setInterval(5);
        QObject::connect(&m_vigia, &QTimer::timeout, [this] {
            auto *caja = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!caja || !caja->isVisible() || !caja->windowHandle())
                return;
            m_vigia.stop();
            // From the event queue, as the box's own event loop runs it.
            QMetaObject::invokeMethod(caja, [this, caja] { pulsar(caja); }, Qt::QueuedConnection);
        });
        m_vigia.start();
    }
    ~EnterEnCaja() { m_vigia.stop(); }
    EnterEnCaja(const EnterEnCaja &) = delete;
    EnterEnCaja &operator=(const EnterEnCaja &) = delete;

    bool vista = false;
    QString texto;
    // The button Enter pressed (NoButton: it pressed none, and the box was then closed).
    QMessageBox::StandardButton pulsado = QMessageBox::NoButton;

private:
    void pulsar(QMessageBox *caja)
    {
        vista = true;
        texto = caja->text();
        QTest::keyClick(caja->windowHandle(), Qt::Key_Return);
        if (caja->clickedButton())
            pulsado = caja->standardButton(caja->clickedButton());
        // Enter that pressed nothing must not leave the test waiting on the box.
        if (caja->isVisible())
            caja->done(QMessageBox::NoButton);
    }

    QTimer m_vigia;
};
