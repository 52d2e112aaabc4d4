#pragma once

#include <QString>

// The C0 control characters (U+0000 to U+001F) and DEL (U+007F): the bytes a receipt printer
// or a terminal takes as commands rather than text.
namespace ControlChars {

bool isControl(QChar c);
// Whether text holds any of them.
bool contains(const QString &text);
// Each of them becomes '?'. keepLineEnds keeps LF, and CR just before LF, as line ends.
QString replaced(const QString &text, bool keepLineEnds = false);

} // namespace ControlChars
