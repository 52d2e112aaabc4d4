#pragma once

#include "VentanaTarjeta.h"

#include <QString>

#include <functional>
#include <optional>

class TDatos;

// The accounts grid's current row as the personal-card dialog needs it: its Login, and moving
// the grid to the row of a login (false when no row has it).
struct TCuentaActual
{
    std::function<QString()> login;
    std::function<bool(const QString &)> localizar;
};

// Without a grid: no current account, and a login is found when the accounts query holds it.
TCuentaActual cuenta_de_consulta(TDatos &datos);

// The row of Cuentas with that login that a write puts on the card; none when there is none.
std::optional<TFilaCuenta> leer_fila_cuenta(TDatos &datos, const QString &login);
