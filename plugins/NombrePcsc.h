#pragma once

// The first reader that pcsc-lite lists under a friendly name ("<name> NN SS", with any
// " [interface]" or " (serial)" it puts in before the numbers); empty when none.

#include <winscard.h>

#include <regex>
#include <string>

inline std::string nombre_catalogo(const std::string &listado)
{
    static const std::regex sufijo("^(.*?)(?: \\[[^\\]]*\\])?(?: \\([^)]*\\))? [0-9A-Fa-f]{2} [0-9A-Fa-f]{2}$");
    std::smatch m;
    return std::regex_match(listado, m, sufijo) ? m[1].str() : listado;
}

inline std::string primer_lector(SCARDCONTEXT c, const std::string &nombre, bool *listado = nullptr)
{
    DWORD n = 0;
    if (SCardListReaders(c, nullptr, nullptr, &n) != SCARD_S_SUCCESS || n == 0)
        return {};
    std::string lista(n, '\0');
    if (SCardListReaders(c, nullptr, lista.data(), &n) != SCARD_S_SUCCESS)
        return {};
    for (size_t i = 0; i < lista.size() && lista[i];) {
        const std::string uno(lista.c_str() + i);
        if (listado ? uno == nombre : nombre_catalogo(uno) == nombre) {
            if (listado)
                *listado = true;
            return uno;
        }
        i += uno.size() + 1;
    }
    return {};
}
