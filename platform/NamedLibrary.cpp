/*
 * Loads a library from the program folder at construction; lookups yield nullptr until it has
 * loaded.
 */
#include "NamedLibrary.h"

#include "Paths.h"

NamedLibrary::NamedLibrary(const QString &fileName)
{
    m_lib.setFileName(Paths::resolveIn(Paths::programFolder(), fileName));
    m_lib.load();
}

QFunctionPointer NamedLibrary::resolve(const char *symbol)
{
    return m_lib.isLoaded() ? m_lib.resolve(symbol) : nullptr;
}
