#pragma once

#include <QString>

// From the first personal-card dialog on, an error that no code caught goes to the card log
// under "Desconocido" (when the log is open) instead of an error box.
namespace ExcepcionesTarjeta {

void instalar();
bool instalado();
void EnExcepcion(const QString &mensaje);

} // namespace ExcepcionesTarjeta
