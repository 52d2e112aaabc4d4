#pragma once

#include <QByteArray>
#include <QString>

// Windows-1252, the code page of the station wire, card fields and receipts.
namespace Cp1252 {

// Characters that the code page lacks become '?'.
QByteArray fromUnicode(const QString &text);
// Every byte maps to a character; the five unassigned bytes map to U+0081 and the like.
QString toUnicode(const QByteArray &bytes);
// Whether every character of text has a byte in the code page.
bool canEncode(const QString &text);

} // namespace Cp1252
