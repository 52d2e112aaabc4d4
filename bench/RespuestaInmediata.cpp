/*
 * Sends the station's answer at once, removes its session login from the room's active logins,
 * ends its use and marks it LIBRE.
 */
#include "RespuestaInmediata.h"

#include "Sala.h"
#include "ServidorPuestos.h"
#include "Uclient.h"

void responderYLiberar(TServidorPuestos &servidor, TSala &sala, TTareaCliente &puesto)
{
    servidor.enviar_ahora(&puesto);
    if (!puesto.cuenta_sesion.isEmpty()) {
        sala.quitar_cuenta_activa(puesto.cuenta_sesion);
        puesto.cuenta_sesion.clear();
    }
    puesto.terminar_uso();
    puesto.estado_guardado = LIBRE;
}
