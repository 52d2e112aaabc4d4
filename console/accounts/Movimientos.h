#pragma once

#include <QDate>
#include <QList>
#include <QStringList>

class Database;

// A row of the movements journal as the list shows it.
struct TFilaMovimiento
{
    qint64 id = 0;
    int tipomov = 0;      // 0 time, 1 copies
    QStringList textos;   // account, date, time, concept and, when kept, the three balances
};

namespace Movimientos {

// The unaccounted movements of day hoy, by ID; inf: oldest first, else newest first.
// Time balances as duration texts ("---" when negative); none when the account keeps none.
QList<TFilaMovimiento> de_hoy(Database &db, const QDate &hoy, bool inf, QString *error = nullptr);
// Marks one movement accounted.
bool contabilizar(Database &db, qint64 id);
// Marks every unaccounted movement, of any date.
bool contabilizar_todos(Database &db);

} // namespace Movimientos
