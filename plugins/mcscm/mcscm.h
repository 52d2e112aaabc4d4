#pragma once

// The memory-card library of SCM Microsystems readers: a stand-in of ours over pcsc-lite.
// Every function returns 0 on success.

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef uintptr_t MCARDCONTEXT;
typedef uintptr_t MCARDHANDLE;

enum { MCARD_ESTADO_AUSENTE = 16, MCARD_ESTADO_PRESENTE = 32 };

// contexto_scard: a PC/SC context of the caller; lector: a reader's full listed name.
int32_t MCardInitialize(intptr_t contexto_scard, const char *lector, MCARDCONTEXT *contexto, uint32_t *version);
int32_t MCardShutdown(MCARDCONTEXT contexto);
// estado takes 32 (card present) or 16 (absent), waiting up to espera_ms for esperado.
int32_t MCardWaitForCardState(MCARDCONTEXT contexto, uint32_t esperado, uint32_t *estado, uint32_t espera_ms);
int32_t MCardConnect(MCARDCONTEXT contexto, uint32_t modo, uint8_t tipo, MCARDHANDLE *tarjeta);
// Attribute 0: the card type (6 for the personal card).
int32_t MCardGetAttrib(MCARDHANDLE tarjeta, uint32_t atributo, uint8_t *valor, uint32_t *longitud);
int32_t MCardDisconnect(MCARDHANDLE tarjeta, uint32_t disposicion);
// longitud: the bytes asked for in, the bytes actually read or written out.
int32_t MCardReadMemory(MCARDHANDLE tarjeta, uint8_t zona, uint32_t direccion, uint8_t *bufer, uint32_t *longitud);
// A code the card refuses gives the card's status word (0x63Cx: x tries left; 0x6983: locked).
int32_t MCardVerifyPIN(MCARDHANDLE tarjeta, uint8_t zona, const uint8_t *pin, uint32_t longitud);
int32_t MCardWriteMemory(MCARDHANDLE tarjeta, uint8_t zona, uint32_t direccion, const uint8_t *bufer,
                         uint32_t *longitud);

#ifdef MV_GANCHO_FALLOS
// Test build only: the next call of the named function returns resultado and does nothing else.
void MCARD_FALLO_SIGUIENTE(const char *funcion, int32_t resultado);
#endif

#ifdef __cplusplus
}
#endif
