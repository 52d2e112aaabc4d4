#pragma once

#include <QString>
#include <QStringList>

// pcsc-lite names a reader "<friendly name> NN SS", with " [interface]" and " (serial)" put in
// before the numbers for some USB readers; the catalogue knows the friendly name alone.
namespace NombresLector {

// The catalogue name of a listed reader: the listed name without pcsc-lite's additions.
QString nombre_catalogo(const QString &listado);

// The numero-th listed reader (0 first) whose catalogue name is nombre. None listed: the name
// as the catalogue would build it (nombre, a blank, numero), which no reader answers to.
QString nombre_listado(const QStringList &lista, const QString &nombre, int numero);

} // namespace NombresLector
