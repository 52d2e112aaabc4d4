#pragma once

#include <QString>

class Database;

// Rows the settings lists write at once, each change in one transaction.
namespace ListasOpciones {

// Deletes a schedule with its time bands and frees the accounts that used it. False when no
// row has that key (nothing changed) or the database refused.
bool borrar_esquema(Database &db, qint64 id);
// Deletes a time limit and frees the accounts that used it.
bool borrar_limite(Database &db, qint64 id);

// Monitored printers. The name is stored whole; an existing name in any letter case is refused.
enum class Alta { Hecha, Existe, Error };
Alta agregar_impresora(Database &db, const QString &nombre, qint64 *id = nullptr);
// Only cod_art changes.
bool modificar_impresora(Database &db, qint64 id, const QString &cod_art);
bool borrar_impresora(Database &db, qint64 id);

} // namespace ListasOpciones
