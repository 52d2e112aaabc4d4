/*
 * Keeps one console per lock file with flock on a file in the test folder, else the runtime
 * folder, else the temporary folder. acquire takes the lock without waiting. When it gets the lock
 * it rewrites the file with its own process id, host name and display; when another process holds
 * it, it reads those lines back into the holder. The descriptor stays open until destruction, and
 * the open descriptor is what holds the lock.
 */
#include "SingleInstance.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>
#include <QStringList>
#include <QSysInfo>
#include <QtGlobal>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// One line each: process, computer, display.
QByteArray describir()
{
    // The Wayland name is used only when no X display is set, so a session that has both shows the
    // X name.
    const QString display = qEnvironmentVariableIsSet("WAYLAND_DISPLAY") && !qEnvironmentVariableIsSet("DISPLAY")
                                ? qEnvironmentVariable("WAYLAND_DISPLAY")
                                : qEnvironmentVariable("DISPLAY");
    return QByteArray::number(QCoreApplication::applicationPid()) + '\n' + QSysInfo::machineHostName().toUtf8() +
           '\n' + display.toUtf8() + '\n';
}

SingleInstance::Holder leer(int fd)
{
    QByteArray texto(512, '\0');
    // pread reads from offset 0 whatever the file position is. A failed or empty read leaves no
    // text, so pid is 0 and both names are empty.
    const ssize_t n = ::pread(fd, texto.data(), size_t(texto.size()), 0);
    texto.truncate(n > 0 ? int(n) : 0);
    const QStringList lineas = QString::fromUtf8(texto).split(QLatin1Char('\n'));
    SingleInstance::Holder h;
    h.pid = lineas.value(0).toLongLong();
    h.host = lineas.value(1).trimmed();
    h.display = lineas.value(2).trimmed();
    return h;
}

} // namespace

SingleInstance::SingleInstance(const QString &name)
{
    QString folder = qEnvironmentVariable("MENHIRVISTA_DIR");
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    m_path = QDir(folder).filePath(QLatin1Char('.') + name + QStringLiteral(".lock"));
}

SingleInstance::~SingleInstance()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool SingleInstance::acquire()
{
    if (m_fd >= 0)
        return true;
    const QByteArray path = QFile::encodeName(m_path);
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    // A lock file that cannot be opened lets this process run as the first instance.
    if (fd < 0)
        return true;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Only EWOULDBLOCK means another holder; any other flock failure also lets the process go
        // on.
        const bool held = errno == EWOULDBLOCK;
        if (held)
            m_holder = leer(fd);
        ::close(fd);
        return !held;
    }
    m_fd = fd;
    const QByteArray yo = describir();
    // Truncating first drops a longer text left by an earlier holder. fsync runs only when the
    // whole text was written.
    if (::ftruncate(fd, 0) == 0 && ::pwrite(fd, yo.constData(), size_t(yo.size()), 0) == yo.size())
        ::fsync(fd);
    return true;
}
