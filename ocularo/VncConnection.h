#pragma once

#include <QImage>
#include <QMutex>
#include <QObject>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QWaitCondition>

#include <atomic>
#include <cstdint>
#include <vector>

struct _rfbClient;
class QSocketNotifier;

// One session with a remote-framebuffer server over LibVNCClient. The object lives on a thread
// of its own: connecting, the handshake, every read and write run there, and the window thread
// hears of them by queued signals. open(), sendPointer(), sendKey() and setBitsPerPixel() run
// on the object's thread (invoke them queued); abort() and answerPassword() may be called from
// any thread. The password is a secret: it is never logged.
class VncConnection : public QObject
{
    Q_OBJECT
public:
    enum ErrorNumber { ConnectFailed = 1, HandshakeFailed = 2, PasswordIncorrect = 3 };
    enum WarningNumber { LibraryWarning = 1 };

    // The message of the PasswordIncorrect error.
    static QString passwordIncorrectMessage();

    VncConnection();
    ~VncConnection() override;

    // Ends the session soon, wherever it is (connecting, waiting for a password, reading);
    // no further signals are sent.
    void abort();
    // The answer to passwordRequested(); also the password of any later request.
    void answerPassword(const QString &password);

    void open(const QString &host, int port, const QString &password, int bitsPerPixel);
    void sendPointer(int x, int y, int buttonMask);
    void sendKey(quint32 keysym, bool down);
    // Takes effect once the update in progress has arrived (see the .cpp).
    void setBitsPerPixel(int bitsPerPixel);

signals:
    void connected(const QSize &size);
    void frameUpdated(const QImage &frame, const QRect &changed);
    // Only for a session that was connected and that the server (or the network) ended.
    void disconnected();
    // The server wants a password and none is known: answerPassword() continues the handshake.
    void passwordRequested();
    void error(int number, const QString &message);
    void warning(int number, const QString &message);

private:
    friend struct VncCallbacks;

    char *passwordForServer();
    bool allocateFrameBuffer();
    void rectChanged(const QRect &rect);
    void updateFinished();
    void applyPendingDepth();
    void readMessages();
    void endSession(bool remoteEnded);
    void reportFailure();
    void flushWarnings();
    void closeSocket();
    void logged(bool isError, const QString &line);

    _rfbClient *m_client = nullptr;
    QSocketNotifier *m_notifier = nullptr;
    std::vector<uint8_t> m_frameBuffer;
    QImage m_image;
    QRect m_changed;
    int m_bitsPerPixel = 16;
    int m_pendingBits = 0;
    bool m_connected = false;
    bool m_passwordSent = false;
    QStringList m_log;
    QStringList m_errors;

    std::atomic_bool m_aborted{false};
    QMutex m_mutex;   // guards what abort() and answerPassword() touch
    QWaitCondition m_answered;
    QString m_password;
    bool m_waitingForPassword = false;
    int m_socket = -1;   // our own descriptor of the session's socket
};
