#pragma once

#include <QString>

#include <functional>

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
