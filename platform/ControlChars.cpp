/*
 * Finds C0 controls and DEL in text and can replace each of them with '?', optionally keeping line
 * ends.
 */
#include "ControlChars.h"

#include <algorithm>

namespace ControlChars {

bool isControl(QChar c)
{
    return c.unicode() < 0x20 || c.unicode() == 0x7F;
}

bool contains(const QString &text)
{
    return std::any_of(text.cbegin(), text.cend(), isControl);
}

QString replaced(const QString &text, bool keepLineEnds)
{
    QString out = text;
    for (qsizetype i = 0; i < out.size(); ++i) {
        const QChar c = out.at(i);
        if (!isControl(c))
            continue;
        // Only a CR followed by LF survives. For example "a\r\nb" stays as it is, while "a\rb"
        // becomes "a?b".
        if (keepLineEnds && (c == QLatin1Char('\n')
                             || (c == QLatin1Char('\r') && i + 1 < out.size() && out.at(i + 1) == QLatin1Char('\n'))))
            continue;
        out[i] = QLatin1Char('?');
    }
    return out;
}

} // namespace ControlChars
