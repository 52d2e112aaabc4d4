/*
 * Rejects blanks at either end, text with no Windows-1252 byte, and any C0, DEL or C1 character,
 * checking each in turn.
 */
#include "Credenciales.h"

#include "Cp1252.h"

bool credencial_valida(const QString &texto)
{
    if (texto.isEmpty())
        return true;
    if (texto.front().isSpace() || texto.back().isSpace() || !Cp1252::canEncode(texto))
        return false;
    for (const QChar c : texto) {
        const char16_t u = c.unicode();
        // For example, a TAB (0x09) or U+0085 fails, while U+00A0 passes.
        if (u < 0x20 || (u >= 0x7F && u < 0xA0))
            return false;
    }
    return true;
}
