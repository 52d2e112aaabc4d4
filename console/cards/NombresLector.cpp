/*
 * Maps reader names listed by pcsc-lite to catalogue names, and picks the n-th listed reader with
 * a given catalogue name.
 */
#include "NombresLector.h"

#include <QRegularExpression>

namespace NombresLector {

QString nombre_catalogo(const QString &listado)
{
    // The lazy capture 1 stops before the optional " [..]" and " (..)" parts and the two final hex
    // pairs, so "X [Y] 00 00" gives "X".
    static const QRegularExpression sufijo(
        QStringLiteral("^(.*?)(?: \\[[^\\]]*\\])?(?: \\([^)]*\\))? [0-9A-Fa-f]{2} [0-9A-Fa-f]{2}$"));
    const QRegularExpressionMatch m = sufijo.match(listado);
    return m.hasMatch() ? m.captured(1) : listado;
}

QString nombre_listado(const QStringList &lista, const QString &nombre, int numero)
{
    int visto = 0;
    for (const QString &listado : lista)
        if (nombre_catalogo(listado) == nombre && visto++ == numero)
            return listado;
    return nombre + QLatin1Char(' ') + QString::number(numero);
}

} // namespace NombresLector
