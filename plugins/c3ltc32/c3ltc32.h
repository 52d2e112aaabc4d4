#pragma once

// The reader maker's library for "C3PO LTC3x USB" readers: a stand-in of ours over pcsc-lite.
// Every function returns 0 on success, except C3OPEN (a reader handle, 0 when not opened) and
// C3CARDINSERTED (non-zero when a card is in the reader).

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

int32_t C3OPEN(const char *puerto);
int32_t C3CARDINSERTED(int32_t lector, int32_t ranura);
// Powers the card; respuesta (256 bytes) takes the answer to reset, longitud (may be null) its size.
int32_t C3POWERON(int32_t lector, int32_t ranura, int32_t modo, int32_t *longitud, uint8_t *respuesta,
                  uint8_t *sw1, uint8_t *sw2);
// A command that brings longitud bytes back into bufer; 0 only on 90 00.
int32_t C3ISOOUT(int32_t lector, int32_t ranura, uint8_t cla, uint8_t ins, uint8_t p1, uint8_t p2,
                 uint8_t longitud, uint8_t *bufer, uint8_t *sw1, uint8_t *sw2, int32_t espera_ms);
// A command that carries longitud bytes of datos; 0 only on 90 00.
int32_t C3ISOIN(int32_t lector, int32_t ranura, uint8_t cla, uint8_t ins, uint8_t p1, uint8_t p2,
                uint8_t longitud, const uint8_t *datos, uint8_t *sw1, uint8_t *sw2, int32_t espera_ms);
int32_t C3POWEROFF(int32_t lector, int32_t ranura);
int32_t C3CLOSE(int32_t lector);

#ifdef MV_GANCHO_FALLOS
// Test build only: the next call of the named function returns resultado and does nothing else.
void C3_FALLO_SIGUIENTE(const char *funcion, int32_t resultado);
#endif

#ifdef __cplusplus
}
#endif
