#pragma once

#include <QByteArray>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

// A private X display for a window test: Xvfb on a display number it picks itself, set as
// DISPLAY for the program before its QApplication exists. Without Xvfb (or when it does not
// come up) the program runs offscreen and motivo() says why, for QSKIP.
class PantallaXvfb
{
public:
    explicit PantallaXvfb(const QString &pantalla = QStringLiteral("1280x1024x24"))
    {
        if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty()) {
            m_motivo = QStringLiteral("Xvfb is missing (xvfb)");
        } else {
            m_xvfb.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"),
                                                  QStringLiteral("-screen"), QStringLiteral("0"), pantalla,
                                                  QStringLiteral("-nolisten"), QStringLiteral("tcp")});
            QByteArray numero;
            while (!numero.contains('\n') && m_xvfb.waitForReadyRead(15000))
                numero += m_xvfb.readAllStandardOutput();
            if (numero.trimmed().isEmpty()) {
                m_motivo = QStringLiteral("Xvfb did not start");
            } else {
                qputenv("DISPLAY", ":" + numero.trimmed());
                qputenv("QT_QPA_PLATFORM", "xcb");
            }
        }
        if (!m_motivo.isEmpty())
            qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    ~PantallaXvfb()
    {
        if (m_xvfb.state() != QProcess::NotRunning) {
            m_xvfb.terminate();
            m_xvfb.waitForFinished(5000);
        }
    }
    PantallaXvfb(const PantallaXvfb &) = delete;
    PantallaXvfb &operator=(const PantallaXvfb &) = delete;

    // Empty when the display is up.
    const QString &motivo() const { return m_motivo; }

private:
    QProcess m_xvfb;
    QString m_motivo;
};
