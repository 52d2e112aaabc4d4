/*
 * Keeps a process-wide flag recording that the card handler was installed, and sends uncaught
 * messages to the card log.
 */
#include "EnExcepcion.h"

#include "UPCSC.h"

#include <atomic>

namespace {
// It is atomic, so instalar and instalado can run on different threads without a data race.
std::atomic<bool> activo{false};
} // namespace

namespace ExcepcionesTarjeta {

void instalar()
{
    activo = true;
}

bool instalado()
{
    return activo;
}

void EnExcepcion(const QString &mensaje)
{
    registrar_error_pcsc(QStringLiteral("Desconocido"), mensaje);
}

} // namespace ExcepcionesTarjeta
