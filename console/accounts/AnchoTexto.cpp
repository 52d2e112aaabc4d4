/*
 * Cuts text to a width in UTF-16 units, dropping a high surrogate left dangling at the cut.
 */
#include "AnchoTexto.h"

QString cortar(const QString &text, int ancho)
{
    if (ancho <= 0)
        return {};
    if (text.size() <= ancho)
        return text;
    qsizetype end = ancho;
    if (text.at(end - 1).isHighSurrogate())
        --end;
    return text.left(end);
}
