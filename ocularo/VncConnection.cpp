/*
 * Runs one remote-framebuffer client session on the object's own thread. open() connects the TCP
 * socket itself, gives the library a duplicate descriptor as if the connection had been accepted,
 * and runs the handshake, which may block in passwordForServer() until another thread answers or
 * aborts. Once connected, a socket notifier drives readMessages(), and the library's callbacks
 * reach this object through VncCallbacks and the client-data tag: they fill m_frameBuffer, collect
 * changed rectangles, and at the end of each update copy them into m_image and emit
 * frameUpdated(). abort() and answerPassword() share m_mutex, m_password and m_socket with the
 * session thread, and the library's log hooks are routed by thread to the session.
 */
#include "VncConnection.h"

#include "Cp1252.h"
#include "PixelFormats.h"
#include "TcpConnect.h"

#include <QMetaObject>
#include <QSocketNotifier>

#include <rfb/rfbclient.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <utility>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int kConnectTimeoutMs = 60000;
// Caps the messages handled in one readMessages() call so that queued calls such as sendPointer()
// and sendKey() get turns between batches; a queued call continues the rest.
constexpr int kMessagesPerTurn = 32;
// Largest accepted screen, 8192 by 8192 = 67,108,864 pixels; allocateFrameBuffer() refuses
// anything larger.
constexpr qsizetype kMaxPixels = qsizetype(8192) * 8192;
// m_log and m_errors each keep at most this many lines, dropping the oldest first.
constexpr qsizetype kMaxLogLines = 20;
// The value itself is never read.
int clientTag;   // its address tags our data in the library's client

// The library logs through two global hooks; each session runs on its own thread, so the
// lines go to the session of the calling thread.
thread_local VncConnection *t_session = nullptr;

} // namespace

// Static functions handed to the C library; each finds the VncConnection stored under clientTag
// and forwards to its private members, which is why it is a friend.
struct VncCallbacks {
    static VncConnection *session(rfbClient *client)
    {
        // Reads back the pointer that open() stores with rfbClientSetClientData before any
        // callback is installed.
        return static_cast<VncConnection *>(rfbClientGetClientData(client, &clientTag));
    }
    static char *getPassword(rfbClient *client) { return session(client)->passwordForServer(); }
    static rfbBool mallocFrameBuffer(rfbClient *client)
    {
        // FALSE reports the failure to the library; the reason has already been put in m_errors.
        return session(client)->allocateFrameBuffer() ? TRUE : FALSE;
    }
    static void gotUpdate(rfbClient *client, int x, int y, int w, int h)
    {
        // Rectangles only accumulate here; pixels are copied once the whole update has finished.
        session(client)->rectChanged(QRect(x, y, w, h));
    }
    static void finishedUpdate(rfbClient *client) { session(client)->updateFinished(); }

    static void capture(bool isError, const char *format, va_list args)
    {
        // Lines from a thread that has no open session are dropped.
        if (!t_session)
            return;
        char line[512];
        // A longer line is cut to 511 characters plus its terminating zero.
        std::vsnprintf(line, sizeof line, format, args);
        // trimmed() strips any trailing newline; logged() ignores a line that is blank after this.
        t_session->logged(isError, QString::fromLocal8Bit(line).trimmed());
    }
    static void log(const char *format, ...)
    {
        va_list args;
        va_start(args, format);
        capture(false, format, args);
        va_end(args);
    }
    static void logError(const char *format, ...)
    {
        va_list args;
        va_start(args, format);
        capture(true, format, args);
        va_end(args);
    }
};

QString VncConnection::passwordIncorrectMessage()
{
    return QStringLiteral("The password was incorrect.");
}

VncConnection::VncConnection()
{
    // The hooks are process-wide globals, so they are installed once however many sessions are
    // created; t_session picks the target for each line.
    static std::once_flag hooks;
    std::call_once(hooks, [] {
        rfbClientLog = &VncCallbacks::log;
        rfbClientErr = &VncCallbacks::logError;
    });
}

VncConnection::~VncConnection()
{
    // false: destruction never emits disconnected().
    endSession(false);
    // The log hooks on this thread must stop calling into a destroyed object.
    if (t_session == this)
        t_session = nullptr;
}

void VncConnection::abort()
{
    // Set before the lock is taken, so tcpConnect() and the password wait see it at once.
    m_aborted = true;
    QMutexLocker lock(&m_mutex);
    m_waitingForPassword = false;
    m_answered.wakeAll();
    if (m_socket >= 0)
        ::shutdown(m_socket, SHUT_RDWR);
}

void VncConnection::answerPassword(const QString &password)
{
    QMutexLocker lock(&m_mutex);
    // Kept for later requests as well, since passwordForServer() waits only while m_password is
    // empty; an empty answer ends the wait and fails the handshake.
    m_password = password;
    m_waitingForPassword = false;
    m_answered.wakeAll();
}

void VncConnection::open(const QString &host, int port, const QString &password, int bitsPerPixel)
{
    // From here on the log hooks on this thread feed this session.
    t_session = this;
    // An unsupported depth falls back to 16 bits.
    m_bitsPerPixel = PixelFormats::isSupportedDepth(bitsPerPixel) ? bitsPerPixel : 16;
    {
        QMutexLocker lock(&m_mutex);
        m_password = password;
    }
    QString failure;
    // tcpConnect() watches m_aborted; fd < 0 covers both failure and abort, and an abort emits
    // nothing.
    const int fd = tcpConnect(host, port, m_aborted, kConnectTimeoutMs, &failure);
    if (fd < 0) {
        if (!m_aborted)
            emit error(ConnectFailed, failure);
        return;
    }
    {
        // Published under the lock: an abort() racing with this step either finds the socket and
        // shuts it down, or has already set m_aborted and is caught just below.
        QMutexLocker lock(&m_mutex);
        m_socket = fd;
        if (m_aborted)
            ::shutdown(fd, SHUT_RDWR);
    }
    // The library closes the descriptor it is given; ours stays valid for abort().
    const int libraryFd = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (libraryFd < 0) {
        // Read before closeSocket(), whose close() could change errno.
        const QString why = qt_error_string(errno);
        closeSocket();
        if (!m_aborted)
            emit error(ConnectFailed, why);
        return;
    }

    // The format set up here is replaced by PixelFormats::forDepth() below.
    m_client = rfbGetClient(8, 3, 4);
    // Must come before rfbInitClient(), because every callback reads this pointer back.
    rfbClientSetClientData(m_client, &clientTag, this);
    m_client->GetPassword = &VncCallbacks::getPassword;
    m_client->MallocFrameBuffer = &VncCallbacks::mallocFrameBuffer;
    m_client->GotFrameBufferUpdate = &VncCallbacks::gotUpdate;
    m_client->FinishedFrameBufferUpdate = &VncCallbacks::finishedUpdate;
    // A new screen size then arrives through MallocFrameBuffer, that is allocateFrameBuffer(),
    // which reallocates and resizes m_image.
    m_client->canHandleNewFBSize = TRUE;
    m_client->appData.shareDesktop = TRUE;
    m_client->appData.enableJPEG = FALSE;   // the picture stays exact
    m_client->format = PixelFormats::forDepth(m_bitsPerPixel);
    m_client->serverPort = port;
    // An accepted connection in the library's terms: it skips its own connect.
    m_client->sock = libraryFd;
    m_client->listenSpecified = TRUE;
    // reportFailure() must read only the lines of this handshake.
    m_log.clear();
    m_errors.clear();
    // Lets reportFailure() blame a refusal on the password only if one was actually offered.
    m_passwordSent = false;

    // Blocks for the whole handshake and may call passwordForServer() and allocateFrameBuffer().
    if (!rfbInitClient(m_client, nullptr, nullptr)) {
        m_client = nullptr;   // freed by the library, with its descriptor
        m_frameBuffer = {};
        closeSocket();
        if (!m_aborted)
            reportFailure();
        return;
    }
    m_connected = true;
    // The handshake's lines are dropped so that the first flushWarnings() does not report them as
    // warnings.
    m_log.clear();
    m_errors.clear();
    // Watches the library's duplicate descriptor, which is the one it reads from.
    m_notifier = new QSocketNotifier(m_client->sock, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &VncConnection::readMessages);
    emit connected(QSize(m_client->width, m_client->height));
    // Data that arrived together with the handshake may already be buffered and would not wake the
    // notifier.
    readMessages();
}

void VncConnection::sendPointer(int x, int y, int buttonMask)
{
    // Before a connection or after endSession() m_client may be null, so input is dropped.
    if (m_connected)
        SendPointerEvent(m_client, x, y, buttonMask);
}

void VncConnection::sendKey(quint32 keysym, bool down)
{
    if (m_connected)
        SendKeyEvent(m_client, keysym, down ? TRUE : FALSE);
}

// A pixel format may change only when no update in the old format can still be on its way.
// The library asks for the next update as soon as one has arrived, so a change waits: from now
// on those requests cover no area (0x0, which gets no pixels back), and when the update that
// was outstanding has arrived the new format is sent with a full request (applyPendingDepth).
// On a screen that does not change, the new depth shows with the next change.
void VncConnection::setBitsPerPixel(int bitsPerPixel)
{
    if (!PixelFormats::isSupportedDepth(bitsPerPixel))
        return;
    // Without a connection only the value is kept.
    if (!m_connected) {
        m_bitsPerPixel = bitsPerPixel;
        return;
    }
    // Returning to the current depth cancels a pending change, e.g. 16 → 8 → 16 before the
    // outstanding update arrives: m_pendingBits becomes 0 and requests cover the full w×h again.
    if (bitsPerPixel == m_bitsPerPixel) {
        m_pendingBits = 0;
        m_client->updateRect = {0, 0, m_client->width, m_client->height};
        return;
    }
    m_pendingBits = bitsPerPixel;
    m_client->updateRect = {0, 0, 0, 0};
}

void VncConnection::applyPendingDepth()
{
    // Runs only from updateFinished(), once the outstanding update has arrived and requests are
    // empty.
    m_bitsPerPixel = m_pendingBits;
    m_pendingBits = 0;
    m_client->format = PixelFormats::forDepth(m_bitsPerPixel);
    // The buffer is resized to the new bytes per pixel before the server can send pixels in that
    // format; m_image keeps its size, so it is not reset.
    allocateFrameBuffer();
    m_client->updateRect = {0, 0, m_client->width, m_client->height};
    // A failed write ends the session at the next read.
    if (SetFormatAndEncodings(m_client))
        SendFramebufferUpdateRequest(m_client, 0, 0, m_client->width, m_client->height, FALSE);
}

char *VncConnection::passwordForServer()
{
    // Set before any wait, so that a refusal seen by reportFailure() counts as a wrong password.
    m_passwordSent = true;
    QMutexLocker lock(&m_mutex);
    if (m_password.isEmpty() && !m_aborted) {
        m_waitingForPassword = true;
        // The lock is dropped around the emit so that a slot connected directly and calling
        // answerPassword() does not deadlock; the loop below also absorbs spurious wakeups.
        lock.unlock();
        emit passwordRequested();
        lock.relock();
        while (m_waitingForPassword && !m_aborted)
            m_answered.wait(&m_mutex);
    }
    if (m_aborted || m_password.isEmpty())
        return nullptr;
    // The library frees what it is given.
    const QByteArray bytes = Cp1252::fromUnicode(m_password);
    // size + 1 also copies the terminating zero that QByteArray keeps after its data.
    char *copy = static_cast<char *>(std::malloc(size_t(bytes.size()) + 1));
    if (copy)
        std::memcpy(copy, bytes.constData(), size_t(bytes.size()) + 1);
    return copy;
}

// Called by the library for the first screen size and for each new one, and by applyPendingDepth()
// for a new depth. Size example: 1024×768 at 16 bits gives 786,432 pixels × 2 = 1,572,864 bytes.
bool VncConnection::allocateFrameBuffer()
{
    const int width = m_client->width;
    const int height = m_client->height;
    // Multiplied in qsizetype, so e.g. 70000×70000 cannot overflow int before the comparison.
    const qsizetype pixels = qsizetype(width) * height;
    if (width <= 0 || height <= 0 || pixels > kMaxPixels) {
        m_errors.append(QStringLiteral("Unusable screen size %1x%2").arg(width).arg(height));
        return false;
    }
    m_frameBuffer.assign(size_t(pixels) * size_t(m_client->format.bitsPerPixel / 8), 0);
    // Reassigning may move the storage, so the library's pointer is refreshed on every call.
    m_client->frameBuffer = m_frameBuffer.data();
    if (m_image.size() != QSize(width, height)) {
        m_image = QImage(width, height, QImage::Format_RGB32);
        m_image.fill(Qt::black);
        // The whole new picture counts as changed, so the next finished update copies all of it.
        m_changed = m_image.rect();
    }
    return true;
}

void VncConnection::rectChanged(const QRect &rect)
{
    // Grows to the bounding box of all rectangles, e.g. (0,0,10,10) and (100,100,10,10) give
    // (0,0,110,110), so the unchanged pixels in between are copied too.
    m_changed |= rect;
}

void VncConnection::updateFinished()
{
    // Clipped to the image, which covers only the current screen size.
    const QRect changed = m_changed & m_image.rect();
    m_changed = QRect();
    if (!changed.isEmpty()) {
        PixelFormats::copyToImage(m_frameBuffer.data(), m_client->width, m_client->format, changed,
                                  m_image);
        emit frameUpdated(m_image, changed);
    }
    // A 0x0 request rect marks a depth change waiting in setBitsPerPixel(); the update just
    // finished was the last one requested in the old format.
    const bool requestsEmpty = m_client->updateRect.w == 0 && m_client->updateRect.h == 0;
    if (m_pendingBits && requestsEmpty)
        applyPendingDepth();
}

void VncConnection::readMessages()
{
    // After endSession() a queued call can still arrive; it finds no client.
    if (!m_client)
        return;
    for (int i = 0; i < kMessagesPerTurn; ++i) {
        // With bytes already in the library's buffer, no wait on the socket is needed.
        if (m_client->buffered == 0) {
            // A zero timeout: 0 means nothing ready, so the turn ends; a negative value is a
            // socket error and ends the session as ended remotely.
            const int ready = WaitForMessage(m_client, 0);
            if (ready == 0)
                return;
            if (ready < 0) {
                endSession(true);
                return;
            }
        }
        if (!HandleRFBServerMessage(m_client)) {
            endSession(true);
            return;
        }
        // Errors the library logged while handling this message go out as warnings, one batch per
        // message.
        flushWarnings();
    }
    // Data left in the library's buffer does not wake the socket notifier.
    QMetaObject::invokeMethod(this, &VncConnection::readMessages, Qt::QueuedConnection);
}

void VncConnection::endSession(bool remoteEnded)
{
    // remoteEnded is true only from readMessages(); disconnected() is emitted only for a session
    // that had connected and was not aborted. A second call finds everything already cleared and
    // emits nothing.
    const bool wasConnected = m_connected;
    m_connected = false;
    m_pendingBits = 0;
    // The notifier goes before the client, whose cleanup closes the descriptor the notifier
    // watches.
    delete m_notifier;
    m_notifier = nullptr;
    if (m_client) {
        rfbClientCleanup(m_client);
        m_client = nullptr;
    }
    m_frameBuffer = {};
    // Closes our own descriptor; the library's duplicate went with rfbClientCleanup().
    closeSocket();
    if (remoteEnded && wasConnected && !m_aborted)
        emit disconnected();
}

// Picks the message: PasswordIncorrect only if a password was sent and a log line shows a refusal;
// otherwise the latest error line, then the latest log line, then a generic text.
void VncConnection::reportFailure()
{
    bool refused = false;
    for (const QString &line : std::as_const(m_log)) {
        refused = refused || line.contains(QLatin1String("authentication failed"), Qt::CaseInsensitive)
                  || line.startsWith(QLatin1String("VNC connection failed"));
    }
    if (m_passwordSent && refused) {
        emit error(PasswordIncorrect, passwordIncorrectMessage());
        return;
    }
    QString message = !m_errors.isEmpty() ? m_errors.last()
                      : !m_log.isEmpty()  ? m_log.last()
                                          : QString();
    if (message.isEmpty())
        message = QStringLiteral("The connection to the server failed.");
    emit error(HandshakeFailed, message);
}

void VncConnection::flushWarnings()
{
    // exchange() empties m_errors before the signals go out.
    const QStringList lines = std::exchange(m_errors, {});
    for (const QString &line : lines)
        emit warning(LibraryWarning, line);
}

void VncConnection::closeSocket()
{
    // Under the lock, so abort() never shuts down a descriptor number that was already closed.
    QMutexLocker lock(&m_mutex);
    if (m_socket >= 0)
        ::close(m_socket);
    m_socket = -1;
}

// Every line goes to m_log, error lines to m_errors too; each list keeps only the newest
// kMaxLogLines.
void VncConnection::logged(bool isError, const QString &line)
{
    if (line.isEmpty())
        return;
    const auto keep = [&line](QStringList &lines) {
        lines.append(line);
        if (lines.size() > kMaxLogLines)
            lines.removeFirst();
    };
    keep(m_log);
    if (isError)
        keep(m_errors);
}
