#pragma once

#include <QString>

// Gives the text to the caller's error, when it asked for one, and returns false.
inline bool fail(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}
