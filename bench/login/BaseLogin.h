#pragma once

#include <QString>

// The bench's database: accounts with a schedule and a limit each (so that every login walks
// the whole check), and a journal of time and copies movements over the last 90 days, written
// in date order as the console would have written it.
struct BaseLogin {
    int cuentas = 100000;
    int movimientos = 2000000;
    int puestos = 32;
    // Further stations, pinged while the logins run: 127.0.1.1, 127.0.1.2, ...
    int pingueados = 1000;

    static QString login(int i);
    static QString pass(int i);

    // Fills the database file (already made from the schema); keyed when clave is not empty.
    bool llenar(const QString &fichero, const QString &clave, QString *error) const;
};
