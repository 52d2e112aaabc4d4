#pragma once

#include "PantallaXvfb.h"

#include <QColor>
#include <QProcess>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A station's screen for tests: the window tests' Xvfb (ServidorXvfb) on a display it finds
// free, our probe client covering that display (it paints what it is told and reports the
// input that reaches it) and x11vnc serving the display with a password on loopback, on a port
// it finds free. Everything that start() started is stopped by the destructor.
class ServedDisplay
{
public:
    ServedDisplay() = default;
    ~ServedDisplay();
    ServedDisplay(const ServedDisplay &) = delete;
    ServedDisplay &operator=(const ServedDisplay &) = delete;

    // The programs that are not installed, by name; empty when all are there.
    static QStringList missingTools();

    bool start(const QString &password, QString *error);
    int port() const { return m_port; }
    QSize size() const { return {640, 480}; }

    // Paints a rectangle on the served screen and waits until it is drawn.
    bool paint(const QRect &rect, QColor colour, QString *error);
    // The next input event the probe reports ("press 1 400 320", "keydown Delete c" ...),
    // waiting up to timeoutMs; empty when none came.
    QString nextInput(int timeoutMs);
    // Ends x11vnc, and with it every session it serves.
    void stopServer();

private:
    bool startXvfb(QString *error);
    bool startProbe(QString *error);
    bool startServer(const QString &password, QString *error);
    QString serverLog() const;

    QTemporaryDir m_dir;
    ServidorXvfb m_xvfb;
    QProcess m_probe;
    QProcess m_server;
    QString m_display;
    int m_port = -1;
    QStringList m_inputs;   // input lines read while waiting for something else
};
