#include "SecretFile.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>

#include <sys/stat.h>

SecretFile &SecretFile::instance()
{
    static SecretFile secretFile;
    return secretFile;
}

bool SecretFile::restrict(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    if (::stat(name.constData(), &st) != 0)
        return errno == ENOENT;
    if ((st.st_mode & 077) == 0)
        return true;
    if (::chmod(name.constData(), st.st_mode & 07700) == 0)
        return true;
    const QString reason = qt_error_string(errno);
    const QString canonical = QFileInfo(path).absoluteFilePath();
    if (instance().firstFailure(canonical))
        emit instance().notProtected(canonical, reason);
    return false;
}

bool SecretFile::firstFailure(const QString &path)
{
    const QMutexLocker lock(&m_mutex);
    if (m_reported.contains(path))
        return false;
    m_reported.insert(path);
    return true;
}
