#pragma once

#include <QByteArray>
#include <QProcess>
#include <QStandardPaths>
#include <QString>

// A private X display for window tests that want a real one: starts Xvfb and points Qt at it.
// Made before the QApplication; when Xvfb cannot run, Qt runs offscreen and falta() says why.
class XvfbPropio
{
public:
    explicit XvfbPropio(const QString &pantalla = QStringLiteral("1280x1024x24"))
    {
        if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty()) {
            m_falta = QStringLiteral("Xvfb is missing (xvfb)");
        } else {
            m_xvfb.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"),
                                                  QStringLiteral("-screen"), QStringLiteral("0"), pantalla,
                                                  QStringLiteral("-nolisten"), QStringLiteral("tcp")});
            QByteArray numero;
            while (!numero.contains('\n') && m_xvfb.waitForReadyRead(15000))
                numero += m_xvfb.readAllStandardOutput();
            if (numero.trimmed().isEmpty()) {
                m_falta = QStringLiteral("Xvfb did not start");
            } else {
                qputenv("DISPLAY", ":" + numero.trimmed());
                qputenv("QT_QPA_PLATFORM", "xcb");
            }
        }
        if (!m_falta.isEmpty())
            qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    ~XvfbPropio()
    {
        if (m_xvfb.state() != QProcess::NotRunning) {
            m_xvfb.terminate();
            m_xvfb.waitForFinished(5000);
        }
    }
    XvfbPropio(const XvfbPropio &) = delete;
    XvfbPropio &operator=(const XvfbPropio &) = delete;

    QString falta() const { return m_falta; }

private:
    QProcess m_xvfb;
    QString m_falta;
};
