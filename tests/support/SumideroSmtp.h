#pragma once

#include "TestPaths.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>

// The SMTP sink of tests/fakes on loopback, as a child process; what it received, one JSON
// object per message.
class SumideroSmtp
{
public:
    static QString python() { return QStringLiteral("/usr/bin/python3"); }
    static bool disponible()
    {
        if (!QFile::exists(python()))
            return false;
        return QProcess::execute(python(), {QStringLiteral("-c"), QStringLiteral("import aiosmtpd")}) == 0;
    }

    // Under CI the sink must be there (the install script puts aiosmtpd in): a missing one fails.
    static const char *falta() { return "no /usr/bin/python3 with aiosmtpd"; }
    static bool exigido() { return qEnvironmentVariableIsSet("CI"); }

    explicit SumideroSmtp(const QStringList &opciones = {})
    {
        m_proceso.setProcessChannelMode(QProcess::SeparateChannels);
        m_proceso.start(python(), QStringList{QStringLiteral(MV_SOURCE_DIR "/tests/fakes/smtp_sink.py")} + opciones);
        if (!m_proceso.waitForStarted(10000))
            return;
        while (m_puerto == 0 && (m_proceso.canReadLine() || m_proceso.waitForReadyRead(20000)))
            if (m_proceso.canReadLine())
                m_puerto = m_proceso.readLine().trimmed().toInt();
    }
    ~SumideroSmtp()
    {
        m_proceso.closeWriteChannel();
        if (!m_proceso.waitForFinished(5000)) {
            m_proceso.kill();
            m_proceso.waitForFinished(5000);
        }
    }

    int puerto() const { return m_puerto; }

    // Waits until n messages have arrived (at most ms); all received so far.
    QList<QJsonObject> mensajes(int n = 1, int ms = 20000)
    {
        while (m_recibidos.size() < n) {
            leer();
            if (m_recibidos.size() >= n || !m_proceso.waitForReadyRead(ms))
                break;
        }
        leer();
        return m_recibidos;
    }

private:
    void leer()
    {
        while (m_proceso.canReadLine()) {
            const QJsonObject o = QJsonDocument::fromJson(m_proceso.readLine()).object();
            if (o.contains(QStringLiteral("data")))
                m_recibidos << o;
        }
    }

    QProcess m_proceso;
    int m_puerto = 0;
    QList<QJsonObject> m_recibidos;
};
