/*
 * File helpers built on POSIX calls. They create new files with mode 0600, find unused names,
 * fsync and rename over a file, publish without replacing, and copy through a temporary that is
 * published only once it is complete. Candidate names come from the caller's function of n, tried
 * from 1 upward. A name counts as taken if it exists with any of the given companion suffixes,
 * such as SQLite's -journal, -wal and -shm files. Errors reach the caller's string through fail,
 * with texts from texto_datos.
 */
#include "ArchivoSeguro.h"
#include "ErrorOut.h"

#include "TextosConsola.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Names tried before a new file is given up.
constexpr int kIntentos = 1000;

// Whether a file (or a link, even a dangling one) holds the name plus any of the suffixes.
bool ocupado(const QString &ruta, const QStringList &sufijos)
{
    for (const QString &sufijo : sufijos) {
        const QFileInfo info(ruta + sufijo);
        // isSymLink is checked too, because exists() follows links and misses a dangling one.
        if (info.exists() || info.isSymLink())
            return true;
    }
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
    // O_EXCL fails when the name already exists. fchmod then sets 0600 exactly, since open's mode
    // is reduced by the umask.
    const int fd = ::open(QFile::encodeName(ruta).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return fail(error, texto_datos("NoCreaFichero").arg(ruta, reason()));
    const bool ok = ::fchmod(fd, 0600) == 0;
    ::close(fd);
    if (!ok) {
        QFile::remove(ruta);
        return fail(error, texto_datos("NoRestringeFichero").arg(ruta));
    }
    return true;
}

const QStringList &companeros_bd()
{
    static const QStringList sufijos = {QStringLiteral("-journal"), QStringLiteral("-wal"), QStringLiteral("-shm")};
    return sufijos;
}

QString crear_nuevo(const std::function<QString(int n)> &nombre, QString *error, const QStringList &companeros)
{
    for (int n = 1; n <= kIntentos; ++n) {
        const QString ruta = nombre(n);
        // Here only the suffixed companions are pre-checked; the bare name is left to O_EXCL
        // below.
        if (ocupado(ruta, companeros))
            continue;
        const int fd = ::open(QFile::encodeName(ruta).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            // The name was taken between the check and the open, so the next n is tried.
            if (errno == EEXIST)
                continue;
            fail(error, texto_datos("NoCreaFichero").arg(ruta, reason()));
            return {};
        }
        const bool ok = ::fchmod(fd, 0600) == 0;
        ::close(fd);
        if (!ok) {
            QFile::remove(ruta);
            fail(error, texto_datos("NoRestringeFichero").arg(ruta));
            return {};
        }
        return ruta;
    }
    // After 1000 taken names, the error reports the first candidate.
    fail(error, texto_datos("SinNombreLibre").arg(nombre(1)));
    return {};
}

QString nombre_libre(const std::function<QString(int n)> &nombre, const QStringList &companeros)
{
    // Checks the bare name (the empty suffix) and its companions for n below kIntentos. When all
    // of them are taken, nombre(kIntentos) is returned without a check.
    for (int n = 1; n < kIntentos; ++n) {
        const QString ruta = nombre(n);
        if (!ocupado(ruta, {QString()}) && !ocupado(ruta, companeros))
            return ruta;
    }
    return nombre(kIntentos);
}

bool sincronizar(const QString &ruta, QString *error)
{
    if (!syncPath(ruta, O_RDONLY))
        return fail(error, texto_datos("NoEscribeDisco").arg(ruta, reason()));
    return true;
}

bool reemplazar(const QString &origen, const QString &destino, QString *error)
{
    // The source is fsynced before the rename so its data is on disk before the name points at it.
    // The directory is then fsynced so the rename itself persists; the result of that sync is
    // ignored.
    if (!sincronizar(origen, error))
        return false;
    if (std::rename(QFile::encodeName(origen).constData(), QFile::encodeName(destino).constData()) != 0)
        return fail(error, texto_datos("NoRenombra").arg(origen, destino, reason()));
    syncPath(QFileInfo(destino).absolutePath(), O_RDONLY | O_DIRECTORY);
    return true;
}

bool publicar(const QString &origen, const QString &destino, QString *error)
{
    const QByteArray de = QFile::encodeName(origen);
    const QByteArray a = QFile::encodeName(destino);
    // RENAME_NOREPLACE fails with EEXIST when destino exists; EINVAL or ENOSYS mean the flag is
    // not supported.
    if (::renameat2(AT_FDCWD, de.constData(), AT_FDCWD, a.constData(), RENAME_NOREPLACE) != 0) {
        if (errno != EINVAL && errno != ENOSYS)
            return fail(error, texto_datos("NoRenombra").arg(origen, destino, reason()));
        // A file system without the exclusive rename: a new link fails as well when the name is taken.
        if (::link(de.constData(), a.constData()) != 0)
            return fail(error, texto_datos("NoRenombra").arg(origen, destino, reason()));
        ::unlink(de.constData());
    }
    syncPath(QFileInfo(destino).absolutePath(), O_RDONLY | O_DIRECTORY);
    return true;
}

bool copiar(const QString &origen, const QString &destino, QString *error)
{
    QFile in(origen);
    if (!in.open(QIODevice::ReadOnly))
        return fail(error, texto_datos("NoLeeFichero").arg(origen, in.errorString()));
    // An existing destination, or a dangling link at that name, is refused before anything is
    // written.
    if (QFileInfo::exists(destino) || QFileInfo(destino).isSymLink())
        return fail(error, texto_datos("FicheroYaExiste").arg(destino));
    const QFileInfo info(destino);
    const QDir carpeta = info.absoluteDir();
    // The hidden temporary ".name.copia~n" sits in the destination's folder, so the final rename
    // stays on one file system.
    const QString temporal = crear_nuevo(
        [&](int n) { return carpeta.filePath(QStringLiteral(".%1.copia~%2").arg(info.fileName()).arg(n)); }, error);
    if (temporal.isEmpty())
        return false;
    QFile out;
    // Reopened with O_NOFOLLOW so that a link put at that name is not followed.
    const int fd = ::open(QFile::encodeName(temporal).constData(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
    bool ok = fd >= 0 && out.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle);
    while (ok && !in.atEnd()) {
        // Copies in 1 MiB blocks; an empty read before atEnd counts as a failure.
        const QByteArray block = in.read(1 << 20);
        ok = !block.isEmpty() && out.write(block) == block.size();
    }
    ok = ok && out.flush() && in.error() == QFileDevice::NoError;
    // The error text is taken before close, which could change it.
    const QString outError = fd < 0 ? reason() : out.errorString();
    out.close();
    if (!ok) {
        QFile::remove(temporal);
        return fail(error, texto_datos("NoCopia").arg(origen, destino, outError));
    }
    if (!sincronizar(temporal, error) || !publicar(temporal, destino, error)) {
        QFile::remove(temporal);
        return false;
    }
    return true;
}

} // namespace ArchivoSeguro
