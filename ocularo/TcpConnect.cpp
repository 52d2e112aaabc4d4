/*
 * Resolves the host, then tries each resolved address in turn with a non-blocking connect, and
 * returns the first socket that connects. waitConnected polls in slices of at most 100 ms, so the
 * shared abort flag is checked between slices. One deadline covers all addresses together.
 */
#include "TcpConnect.h"

#include <QDeadlineTimer>

#include <cerrno>

#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Longest single poll, and therefore the longest delay before an abort is noticed.
constexpr int kAbortCheckMs = 100;

// Waits until the non-blocking connect of fd completes; 0 or an errno value.
int waitConnected(int fd, const std::atomic_bool &aborted, const QDeadlineTimer &deadline)
{
    while (!aborted) {
        if (deadline.hasExpired())
            return ETIMEDOUT;
        pollfd p{fd, POLLOUT, 0};
        // Each slice is capped by the time left. With 250 ms left it waits 100 ms; with 40 ms left
        // it waits 40 ms.
        const int wait = int(qMin<qint64>(kAbortCheckMs, deadline.remainingTime()));
        const int n = ::poll(&p, 1, wait);
        // An interrupted poll is not an error; the loop simply polls again.
        if (n < 0 && errno != EINTR)
            return errno;
        if (n > 0) {
            int soError = 0;
            socklen_t len = sizeof soError;
            // Once the socket is writable, SO_ERROR holds the connect's outcome: 0 means
            // connected, otherwise the errno of the failure.
            if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &soError, &len) != 0)
                return errno;
            return soError;
        }
    }
    return ECANCELED;
}

} // namespace

int tcpConnect(const QString &host, int port, const std::atomic_bool &aborted, int timeoutMs,
               QString *error)
{
    // Created before the name lookup, so time spent resolving also counts against timeoutMs.
    const QDeadlineTimer deadline(timeoutMs);
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *found = nullptr;
    const QByteArray name = host.toUtf8();
    const QByteArray service = QByteArray::number(port);
    const int rc = ::getaddrinfo(name.constData(), service.constData(), &hints, &found);
    if (rc != 0) {
        *error = QStringLiteral("Unable to find %1: %2")
                     .arg(host, QString::fromLocal8Bit(::gai_strerror(rc)));
        return -1;
    }

    int lastError = 0;
    int fd = -1;
    // The loop ends at the first connected socket, at the end of the list, or on abort. lastError
    // keeps only the final failure.
    for (addrinfo *a = found; a && fd < 0 && !aborted; a = a->ai_next) {
        fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) {
            lastError = errno;
            continue;
        }
        // A connect that succeeds at once gives 0; EINPROGRESS means the result must be waited
        // for.
        int result = ::connect(fd, a->ai_addr, a->ai_addrlen) == 0 ? 0 : errno;
        if (result == EINPROGRESS)
            result = waitConnected(fd, aborted, deadline);
        if (result != 0) {
            lastError = result;
            ::close(fd);
            fd = -1;
        }
    }
    ::freeaddrinfo(found);

    // An abort wins even over a socket that did connect. The empty error lets callers tell an
    // abort from a failure.
    if (aborted) {
        if (fd >= 0)
            ::close(fd);
        error->clear();
        return -1;
    }
    if (fd < 0) {
        *error = QStringLiteral("Unable to connect to %1:%2: %3")
                     .arg(host)
                     .arg(port)
                     .arg(qt_error_string(lastError));
        return -1;
    }
    // TCP_NODELAY sends small protocol messages without waiting to batch them.
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return fd;
}
