#include "ArchivoSeguro.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool fail(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

QString reason()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

bool syncPath(const QString &path, int flags)
{
    const int fd = ::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

} // namespace

namespace ArchivoSeguro {

bool crear_vacio(const QString &ruta, QString *error)
{
    const int fd = ::open(QFile::encodeName(ruta).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return fail(error, QStringLiteral("cannot create %1: %2").arg(ruta, reason()));
    const bool ok = ::fchmod(fd, 0600) == 0;
    ::close(fd);
    if (!ok) {
        QFile::remove(ruta);
        return fail(error, QStringLiteral("cannot restrict the permissions of %1").arg(ruta));
    }
    return true;
}

bool sincronizar(const QString &ruta, QString *error)
{
    if (!syncPath(ruta, O_RDONLY))
        return fail(error, QStringLiteral("cannot write %1 to the disk: %2").arg(ruta, reason()));
    return true;
}

bool reemplazar(const QString &origen, const QString &destino, QString *error)
{
    if (!sincronizar(origen, error))
        return false;
    if (std::rename(QFile::encodeName(origen).constData(), QFile::encodeName(destino).constData()) != 0)
        return fail(error, QStringLiteral("cannot rename %1 to %2: %3").arg(origen, destino, reason()));
    syncPath(QFileInfo(destino).absolutePath(), O_RDONLY | O_DIRECTORY);
    return true;
}

bool copiar(const QString &origen, const QString &destino, QString *error)
{
    QFile in(origen);
    if (!in.open(QIODevice::ReadOnly))
        return fail(error, QStringLiteral("cannot read %1: %2").arg(origen, in.errorString()));
    const QString temporal = destino + QStringLiteral(".copia~");
    QFile::remove(temporal);
    if (!crear_vacio(temporal, error))
        return false;
    QFile out(temporal);
    bool ok = out.open(QIODevice::WriteOnly | QIODevice::Truncate);
    while (ok && !in.atEnd()) {
        const QByteArray block = in.read(1 << 20);
        ok = !block.isEmpty() && out.write(block) == block.size();
    }
    ok = ok && out.flush() && in.error() == QFileDevice::NoError;
    const QString outError = out.errorString();
    out.close();
    if (!ok) {
        QFile::remove(temporal);
        return fail(error, QStringLiteral("cannot copy %1 to %2: %3").arg(origen, destino, outError));
    }
    if (!reemplazar(temporal, destino, error)) {
        QFile::remove(temporal);
        return false;
    }
    return true;
}

} // namespace ArchivoSeguro
