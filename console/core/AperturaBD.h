#pragma once

#include <QString>

#include <functional>

class Database;

// What a database file needs, the first time the console opens it after an update, before
// anything may use it: its text indexes rebuilt in this program's text order, and the indexes
// the console added since the file was made. Both grow with the data, so they are done on a
// connection of their own, off the window thread.
namespace AperturaBD {

// Whether the open db needs it (read from the file; nothing is written).
bool pendiente(Database &db);

// How far the work has gone, 0 to 100; called on the thread that does it.
using Avance = std::function<void(int porcentaje)>;
// Asked while the work runs, also inside a long statement: true stops it.
using Cancelado = std::function<bool()>;

// Does it on the file at ruta (keyed with clave; plain when empty), all in one unit: stopped or
// failed, the file is as it was. False with the reason in error.
bool poner_al_dia(const QString &ruta, const QString &clave, const Avance &avance, const Cancelado &cancelado,
                  QString *error);

} // namespace AperturaBD
