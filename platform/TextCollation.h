#pragma once

#include <QString>
#include <QStringView>

// The order of texts in the database and wherever texts are sorted as the database sorts them,
// as a Spanish reader expects: letters compare ignoring case, an accented letter sorts with its
// base letter (á with a, ü with u) and ñ is a letter of its own between n and o. Texts that
// differ only in their accents are not equal: the unaccented one comes first. Other characters
// compare by their code point.
namespace TextCollation {

// Below, equal or above zero, as a < b, a == b, a > b. Invalid UTF-8 bytes count as the
// code points of the same value.
int compareUtf8(const char *a, int lengthA, const char *b, int lengthB);
int compare(QStringView a, QStringView b);

// Raised whenever the order above changes, so that indexes built on an older order are
// rebuilt when a database is opened.
constexpr int kVersion = 2;

} // namespace TextCollation
