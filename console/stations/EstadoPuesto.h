#pragma once

#include <QtGlobal>

// Station states, in memory, on the wire and (plus one) in puestos.estado.
enum EstadoPuesto : quint8 {
    LIBRE = 0,
    OCUPADO = 1,
    PREPAGO = 2,
    DESACTIVADO = 3,
    ADM = 4,
    DETENIDO = 5,      // counter stopped; estado_guardado holds the use's state
    TARJETA = 6,       // card use
    PAUSADO = 7,
    USOLIBRE = 8,
};

// Pending command codes of a station's one-slot queue.
enum OrdenPuesto : quint8 {
    ORDEN_PING = 0,
    ORDEN_MSG = 1,
    ORDEN_OFF = 6,
    ORDEN_CLI = 7,
    ORDEN_NOCLI = 8,
    ORDEN_SETPASS = 9,
    ORDEN_OFFGNIP = 10,
    ORDEN_VOL = 12,
    ORDEN_OCULARO = 15,
    ORDEN_IMPCON = 16,
};

// States 1, 2, 5 and 6 are a use in progress.
constexpr bool estado_ocupado(quint8 estado)
{
    return estado == OCUPADO || estado == PREPAGO || estado == DETENIDO || estado == TARJETA;
}

// puestos.estado: two decimal digits, saved state + 1 then state + 1.
struct EstadoGuardado {
    quint8 guardado = 0;
    quint8 actual = 0;
};
EstadoGuardado decodificar_estado(qint64 valor);
qint64 codificar_estado(quint8 guardado, quint8 actual);
