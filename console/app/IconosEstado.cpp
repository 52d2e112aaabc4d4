/*
 * Keeps a status picture per slot, each taken either from a file named in Config.ini's
 * JvContenidoStringGrid section or from the built-in set. A file entry reads "name,index". An .ico
 * is split by hand into single-entry icons so any entry can be decoded; other formats go through
 * QImageReader. Whatever is read is scaled to 16 x 16, and a slot whose file gives no picture
 * falls back to the built-in one.
 */
#include "IconosEstado.h"

#include "Iconos.h"
#include "IconosProvisionales.h"
#include "IniFile.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QtEndian>

namespace {

// An .ico's directory: its entry count, 0 when the bytes are no icon file.
// The little-endian number of n bytes at d[at]; the caller has checked that they are there.
quint32 numero_le(const QByteArray &d, qsizetype at, int n)
{
    quint32 v = 0;
    for (int i = n - 1; i >= 0; --i)
        v = (v << 8) | quint32(uchar(d.at(at + i)));
    return v;
}

int entradas_ico(const QByteArray &d)
{
    // The reserved field must be 0 and the type 1, an icon rather than a cursor.
    if (d.size() < 6 || numero_le(d, 0, 2) != 0 || numero_le(d, 2, 2) != 1)
        return 0;
    return int(numero_le(d, 4, 2));
}

// Entry i of an .ico, read as an icon file of that one entry.
QImage imagen_ico(const QByteArray &d, int i)
{
    // The directory starts after the 6-byte header at 16 bytes per entry, so entry 2 is at 38.
    const qsizetype e = 6 + 16 * qsizetype(i);
    if (i < 0 || i >= entradas_ico(d) || e + 16 > d.size())
        return {};
    const quint32 tam = numero_le(d, e + 8, 4);
    const quint32 pos = numero_le(d, e + 12, 4);
    if (qint64(pos) + tam > d.size())
        return {};
    // A new header with a count of 1, then the entry with its data offset set to 22 (6 + 16, right
    // after itself), then that entry's bytes.
    QByteArray una = d.left(4);
    una.append(char(1)).append(char(0));
    QByteArray entrada = d.mid(e, 16);
    qToLittleEndian<quint32>(22, entrada.data() + 12);
    una.append(entrada).append(d.mid(pos, tam));
    return QImage::fromData(una, "ICO");
}

QByteArray leer(const QString &fichero)
{
    QFile f(fichero);
    // At most 16 MiB is read.
    return f.open(QIODevice::ReadOnly) ? f.read(16 * 1024 * 1024) : QByteArray();
}

} // namespace

TIconosEstado::TIconosEstado()
{
    for (int n = 0; n < kSlots; ++n) {
        iconos[size_t(n)] = integrado(n);
        fichero << QString();
    }
}

QIcon TIconosEstado::integrado(int n)
{
    // The main lists' StringGrid picture n + 4 wins; the provisional set is used only when that
    // one is missing.
    const QIcon propio = TIconos::principal().icono(TIconos::StringGrid, n + 4);
    if (!propio.isNull())
        return propio;
    return IconosProvisionales::iconos_estado().at(size_t(n));
}

int TIconosEstado::imagenes_en(const QString &fichero)
{
    if (fichero.isEmpty() || !QFileInfo(fichero).isFile())
        return 0;
    // Only the 6-byte header is needed to count .ico entries; any other readable file counts as at
    // least one picture even when QImageReader reports none.
    const int ico = entradas_ico(leer(fichero).left(6));
    if (ico > 0)
        return ico;
    QImageReader lector(fichero);
    if (!lector.canRead())
        return 0;
    return qMax(1, lector.imageCount());
}

QIcon TIconosEstado::extraer_icono(const QString &fichero, int indice)
{
    if (indice < 0 || indice >= imagenes_en(fichero))
        return {};
    QImage img;
    const QByteArray datos = leer(fichero);
    if (entradas_ico(datos) > 0) {
        img = imagen_ico(datos, indice);
    } else {
        QImageReader lector(fichero);
        if (indice > 0 && !lector.jumpToImage(indice))
            return {};
        img = lector.read();
    }
    if (img.isNull())
        return {};
    if (img.size() != QSize(16, 16))
        img = img.scaled(16, 16, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return QIcon(QPixmap::fromImage(img));
}

QString TIconosEstado::cargar_icono_estado(int n, const QString &texto)
{
    const qsizetype coma = texto.indexOf(QLatin1Char(','));
    const QString nombre = coma < 0 ? texto : texto.left(coma);
    // "a.ico, 3" gives the file "a.ico" and index 3; no comma gives index 0, and text after the
    // comma that is no number also gives 0.
    const int indice = coma < 0 ? 0 : texto.mid(coma + 1).trimmed().toInt();
    const QIcon icono = extraer_icono(nombre, indice);
    iconos[size_t(n)] = icono.isNull() ? integrado(n) : icono;
    // The stored entry is rebuilt, so "a.ico" becomes "a.ico,0"; an empty name leaves it empty.
    fichero[n] = nombre.isEmpty() ? QString() : nombre + QLatin1Char(',') + QString::number(indice);
    return fichero[n];
}

void TIconosEstado::cargar(const IniFile &config)
{
    for (int n = 0; n < kSlots; ++n)
        cargar_icono_estado(n, config.readString(QStringLiteral("JvContenidoStringGrid"), QStringLiteral("Icon%1").arg(n)));
}

void TIconosEstado::restaurar(int n)
{
    iconos[size_t(n)] = integrado(n);
    fichero[n].clear();
}
