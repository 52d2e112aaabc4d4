#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QTcpSocket>

// A station agent for tests: binds to its own loopback address (127.0.0.N), connects to the
// console, sends one message per write and collects the CR-terminated texts it receives, so
// that a test can assert their exact bytes.
class FakeAgent : public QObject
{
    Q_OBJECT
public:
    explicit FakeAgent(const QHostAddress &local, QObject *parent = nullptr);

    // The station identity 127.0.0.N for station N.
    static QHostAddress address(int n);

    bool connectTo(quint16 port, int timeoutMs = 5000);
    void disconnectFromConsole();
    bool isConnected() const;

    // Writes one message (no terminator) and waits until it has left.
    bool send(const QByteArray &message);
    // "id1 TAB id2 TAB payload", both identities the agent's own address.
    bool sendPayload(const QByteArray &payload);

    // Texts received so far, each without its CR.
    QList<QByteArray> texts() const { return m_texts; }
    QByteArray lastText() const { return m_texts.isEmpty() ? QByteArray() : m_texts.last(); }
    // Waits (running the event loop) until at least count texts have arrived.
    bool waitForTexts(int count, int timeoutMs = 5000);
    void clearTexts() { m_texts.clear(); }

signals:
    void textReceived(const QByteArray &text);

private:
    void readIncoming();

    QHostAddress m_local;
    QTcpSocket m_socket;
    QByteArray m_pending;
    QList<QByteArray> m_texts;
};
