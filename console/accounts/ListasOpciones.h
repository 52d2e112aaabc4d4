#pragma once

#include "Catalogos.h"

#include <QList>
#include <QString>

#include <functional>

class Database;

// Rows the settings lists write at once, each change in one transaction.
namespace ListasOpciones {

// A list row: its key and the text shown.
struct Fila
{
    qint64 id = 0;
    QString texto;
};

// Rows in table order: esquemas (ID_ESQ, NOM), limites (ID, des), impresoras (ID, Nom).
QList<Fila> esquemas(Database &db);
QList<Fila> limites(Database &db);
QList<Fila> impresoras(Database &db);
// Print packs in table order.
QList<TCopia> copias(Database &db);

// A schedule row named "new" for the editor to attach its bands to; 0 when refused.
qint64 nuevo_esquema(Database &db);
// False when no row has that key.
bool renombrar_esquema(Database &db, qint64 id, const QString &nom);
// The schedule's name; false when there is no such row.
bool nombre_esquema(Database &db, qint64 id, QString *nom);
// Deletes a schedule with its time bands and frees the accounts that used it. False when no
// row has that key (nothing changed) or the database refused.
bool borrar_esquema(Database &db, qint64 id);

// False when no row has that key.
bool leer_limite(Database &db, qint64 id, TLimite *limite);
// The new row's key; 0 when refused.
qint64 agregar_limite(Database &db, const TLimite &limite);
bool modificar_limite(Database &db, qint64 id, const TLimite &limite);
// Deletes a time limit and frees the accounts that used it.
bool borrar_limite(Database &db, qint64 id);
// The limit's description: the texts "str_1".."str_9" each followed by its limit.
QString descripcion_limite(const TLimite &limite, const std::function<QString(const QString &)> &texto);

bool borrar_bono(Database &db, const QString &codigo);
// A new pack, or the pack of codigo_anterior.
bool guardar_copia(Database &db, const TCopia &copia, const QString &codigo_anterior);
bool borrar_copia(Database &db, const QString &codigo);

// Monitored printers. The name is stored whole; an existing name in any letter case is refused.
enum class Alta { Hecha, Existe, Error };
Alta agregar_impresora(Database &db, const QString &nombre, qint64 *id = nullptr);
// Whether a row bears the name, letter case ignored.
bool impresora_existe(Database &db, const QString &nombre);
// cod_art as a new printer gets it: the first articulos.CODIGO by code, or empty.
QString codigo_articulo(Database &db);
// Only cod_art changes.
bool modificar_impresora(Database &db, qint64 id, const QString &cod_art);
bool borrar_impresora(Database &db, qint64 id);

} // namespace ListasOpciones
