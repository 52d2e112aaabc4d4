#pragma once

#include <QString>

class TDatos;

// What the station actions look up in puestos and Grupos before they open a window.
namespace ConsultasPuestos {

// Whether the table holds a row.
bool hay_puestos(TDatos &datos);
bool hay_grupos(TDatos &datos);
// Whether station npuesto has a row.
bool existe_puesto(TDatos &datos, qint32 npuesto);
// The group's name by its ID, and its ID by its name; empty and 0 when there is none.
QString nombre_grupo(TDatos &datos, qint64 id);
qint64 id_grupo(TDatos &datos, const QString &nombre);

} // namespace ConsultasPuestos
