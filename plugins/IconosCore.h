#pragma once

// The interface of the icon library (libcore.so) that the console loads by absolute path.
// Each export fills one picture list: it calls `agregar` once per picture, in index order,
// with ancho x alto pixels, ARGB, row after row.

#include <stdint.h>

extern "C" {

struct MvListaIconos {
    int ancho;
    int alto;
    void *contexto;
    void (*agregar)(void *contexto, const uint32_t *argb, int ancho, int alto);
};

// ventana: the main window's id; lista: the list to fill.
typedef void (*MvCargarIconos)(uintptr_t ventana, MvListaIconos *lista);

}
