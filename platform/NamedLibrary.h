#pragma once

#include <QLibrary>
#include <QString>

// A library that the console loads by name, always by absolute path from the program folder
// (never through a search path). A missing library or function is not an error here: the
// caller handles it as documented for that library.
class NamedLibrary
{
public:
    explicit NamedLibrary(const QString &fileName);   // "libcore.so"

    bool isLoaded() const { return m_lib.isLoaded(); }
    QString errorString() const { return m_lib.errorString(); }
    // nullptr when the library or the function is missing.
    QFunctionPointer resolve(const char *symbol);

private:
    QLibrary m_lib;
};
