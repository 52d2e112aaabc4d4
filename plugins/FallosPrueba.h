#pragma once

// The test builds of the card libraries (MV_GANCHO_FALLOS): a test names a function and the
// result its next call gives; that call then does nothing else. MV_FALLO(nombre) at the top of
// each exported function; nothing in the other builds.

#ifdef MV_GANCHO_FALLOS

#include <stdint.h>

#include <map>
#include <mutex>
#include <string>

namespace {

std::mutex mutex_fallos;
std::map<std::string, int32_t> fallos;

void fallo_siguiente(const char *funcion, int32_t resultado)
{
    std::lock_guard l(mutex_fallos);
    fallos[funcion] = resultado;
}

// The result the next call of funcion was given, taken once; false when none was.
bool fallo(const char *funcion, int32_t *resultado)
{
    std::lock_guard l(mutex_fallos);
    const auto it = fallos.find(funcion);
    if (it == fallos.end())
        return false;
    *resultado = it->second;
    fallos.erase(it);
    return true;
}

} // namespace

#define MV_FALLO(f)                                                                                  \
    do {                                                                                             \
        int32_t r_;                                                                                  \
        if (fallo(f, &r_))                                                                           \
            return r_;                                                                               \
    } while (0)

#else
#define MV_FALLO(f) do {} while (0)
#endif
