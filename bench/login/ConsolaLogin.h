#pragma once

#include <QString>
#include <QThread>

#include <vector>

// The console's side on a thread of its own, wired as the main window wires it: data module,
// station list, server and login handler. Its station workers are not started; instead each
// message's answer is composed and sent as soon as the message is handled, and a station that
// a login put into use is freed again, so that every login meets a free station and the time
// measured is that of the handling, not of the ping period.
class ConsolaLogin : public QThread
{
    Q_OBJECT
public:
    ConsolaLogin(const QString &fichero, const QString &clave) : m_fichero(fichero), m_clave(clave) {}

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
    std::vector<qint64> m_checks;
};
