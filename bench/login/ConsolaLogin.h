#pragma once

#include <QString>
#include <QThread>

#include <vector>

// The console's side on a thread of its own, brought up as the console brings it up. The
// stations numbered up to loginPuestos take the logins: their workers are paused; instead each
// message's answer is composed and sent as soon as the message is handled, and a station that
// a login put into use is freed again, so that every login meets a free station and the time
// measured is that of the handling, not of the ping period. The other stations are pinged once
// a second meanwhile.
class ConsolaLogin : public QThread
{
    Q_OBJECT
public:
    ConsolaLogin(const QString &fichero, const QString &clave, int loginPuestos)
        : m_fichero(fichero), m_clave(clave), m_loginPuestos(loginPuestos)
    {
    }

    // Nanoseconds spent in each login check (validar_login), in arrival order.
    const std::vector<qint64> &checks() const { return m_checks; }

signals:
    // The server listens (puerto > 0), or could not start (error).
    void lista(quint16 puerto, const QString &error);

protected:
    void run() override;

private:
    QString m_fichero;
    QString m_clave;
    int m_loginPuestos;
    std::vector<qint64> m_checks;
};
