/*
 * Plays a station agent over TCP for tests. connectTo binds the socket to the station's own
 * loopback address before connecting, so the console sees that address as the peer. Incoming bytes
 * are buffered and split on CR into texts, each stored and emitted; waitForTexts runs the event
 * loop until enough have arrived.
 */
#include "FakeAgent.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

FakeAgent::FakeAgent(const QHostAddress &local, QObject *parent) : QObject(parent), m_local(local)
{
    connect(&m_socket, &QTcpSocket::readyRead, this, &FakeAgent::readIncoming);
}

QHostAddress FakeAgent::address(int n)
{
    return QHostAddress(QStringLiteral("127.0.0.%1").arg(n));
}

bool FakeAgent::connectTo(quint16 port, int timeoutMs)
{
    // Port 0 lets the system pick the local port; only the address matters.
    if (!m_socket.bind(m_local, 0))
        return false;
    m_socket.connectToHost(QHostAddress::LocalHost, port);
    return m_socket.waitForConnected(timeoutMs);
}

void FakeAgent::disconnectFromConsole()
{
    m_socket.disconnectFromHost();
    if (m_socket.state() != QAbstractSocket::UnconnectedState)
        m_socket.waitForDisconnected(2000);
}

bool FakeAgent::isConnected() const
{
    return m_socket.state() == QAbstractSocket::ConnectedState;
}

bool FakeAgent::send(const QByteArray &message)
{
    if (m_socket.write(message) != message.size())
        return false;
    while (m_socket.bytesToWrite() > 0) {
        if (!m_socket.waitForBytesWritten(2000))
            return false;
    }
    return true;
}

bool FakeAgent::sendPayload(const QByteArray &payload)
{
    const QByteArray id = m_local.toString().toLatin1();
    return send(id + '\t' + id + '\t' + payload);
}

void FakeAgent::readIncoming()
{
    m_pending += m_socket.readAll();
    // Bytes after the last CR stay in m_pending until a later read completes them.
    for (qsizetype cr = m_pending.indexOf('\r'); cr >= 0; cr = m_pending.indexOf('\r')) {
        const QByteArray text = m_pending.left(cr);
        m_pending.remove(0, cr + 1);
        m_texts << text;
        emit textReceived(text);
    }
}

bool FakeAgent::waitForTexts(int count, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (m_texts.size() < count && !deadline.hasExpired()) {
        QEventLoop loop;
        // Sleeps at most 20 ms per pass and at least 1 ms, and leaves early when a text arrives,
        // so the deadline is rechecked often.
        QTimer::singleShot(qMax<qint64>(1, qMin<qint64>(deadline.remainingTime(), 20)), &loop,
                           &QEventLoop::quit);
        connect(this, &FakeAgent::textReceived, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return m_texts.size() >= count;
}
