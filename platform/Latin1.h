#pragma once

#include <QString>

// A QString of a Latin-1 literal: the project builds with QT_NO_CAST_FROM_ASCII.
inline QString L(const char *s)
{
    return QString::fromLatin1(s);
}
