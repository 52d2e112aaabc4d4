/*
 * Keeps secret files owner-only through two static calls and one shared instance that remembers
 * which paths have already failed. restrict only narrows the mode of a file that is already there,
 * while prepare opens or creates the file itself before it is written. Only restrict announces its
 * failures through the signal.
 */
#include "SecretFile.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

SecretFile &SecretFile::instance()
{
    static SecretFile secretFile;
    return secretFile;
}

bool SecretFile::restrict(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    // An absent file counts as protected; any other stat error returns false without a signal.
    if (::stat(name.constData(), &st) != 0)
        return errno == ENOENT;
    if ((st.st_mode & 077) == 0)
        return true;
    // The mask keeps the owner's bits and the setuid, setgid and sticky bits: 0644 becomes 0600.
    if (::chmod(name.constData(), st.st_mode & 07700) == 0)
        return true;
    const QString reason = qt_error_string(errno);
    const QString canonical = QFileInfo(path).absoluteFilePath();
    // Keyed by absolute path, so a relative name is reported once for the file it names.
    if (instance().firstFailure(canonical))
        emit instance().notProtected(canonical, reason);
    return false;
}

bool SecretFile::prepare(const QString &path, QString *reason)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (reason)
            *reason = qt_error_string(errno);
        return false;
    }
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0;
    // Only a regular file is narrowed; any other kind of node at path is left as it is.
    if (ok && S_ISREG(st.st_mode) && (st.st_mode & 077) != 0)
        ok = ::fchmod(fd, st.st_mode & 07700) == 0;
    if (!ok && reason)
        *reason = qt_error_string(errno);
    ::close(fd);
    return ok;
}

bool SecretFile::firstFailure(const QString &path)
{
    // The mutex makes the test and the insert one step, so two callers failing on one path at once
    // emit the signal only once.
    const QMutexLocker lock(&m_mutex);
    if (m_reported.contains(path))
        return false;
    m_reported.insert(path);
    return true;
}
