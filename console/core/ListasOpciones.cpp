/*
 * Deletes schedules and time limits together with the account references to them, and adds,
 * changes and deletes monitored printers. Each schedule or limit deletion first checks that the
 * row exists, then runs its statements bound to the same id inside one Transaction, setting the
 * accounts' reference to 0.
 */
#include "ListasOpciones.h"

#include "Database.h"

namespace ListasOpciones {

namespace {

// Each statement is bound with the single id; the first that fails returns false before commit is
// reached.
bool borrar_con_cuentas(Database &db, qint64 id, const QStringList &sentencias)
{
    Transaction t(db);
    for (const QString &s : sentencias)
        if (!db.exec(s, {id}))
            return false;
    return t.commit();
}

} // namespace

bool borrar_esquema(Database &db, qint64 id)
{
    // The count comes first so that a missing key returns false instead of a delete that matches
    // nothing and succeeds.
    if (db.scalar(QStringLiteral("SELECT COUNT(*) FROM esquemas WHERE ID_ESQ = ?"), {id}).toInt() == 0)
        return false;
    // The bands go before their schema, then the accounts that pointed at it get 0.
    return borrar_con_cuentas(db, id, {QStringLiteral("DELETE FROM franjas WHERE id_esq = ?"),
                                       QStringLiteral("DELETE FROM esquemas WHERE ID_ESQ = ?"),
                                       QStringLiteral("UPDATE cuentas SET ID_ESQUEMA = 0 WHERE ID_ESQUEMA = ?")});
}

bool borrar_limite(Database &db, qint64 id)
{
    if (db.scalar(QStringLiteral("SELECT COUNT(*) FROM limites WHERE ID = ?"), {id}).toInt() == 0)
        return false;
    return borrar_con_cuentas(db, id, {QStringLiteral("DELETE FROM limites WHERE ID = ?"),
                                       QStringLiteral("UPDATE cuentas SET ID_LIMITE = 0 WHERE ID_LIMITE = ?")});
}

// Every name is scanned here, and a match returns Existe before the statement's success is
// checked.
Alta agregar_impresora(Database &db, const QString &nombre, qint64 *id)
{
    // Letter case compared here: SQLite's lower() folds ASCII only.
    Statement q = db.query(QStringLiteral("SELECT Nom FROM impresoras"));
    while (q.next())
        if (q.text(0).compare(nombre, Qt::CaseInsensitive) == 0)
            return Alta::Existe;
    if (!q.ok())
        return Alta::Error;
    // The lowest article code becomes the new printer's cod_art; with no articles a null QString
    // is bound.
    const QVariant codigo = db.scalar(QStringLiteral("SELECT CODIGO FROM articulos ORDER BY CODIGO LIMIT 1"));
    if (!db.exec(QStringLiteral("INSERT INTO impresoras (Nom, cod_art, gen_tick, Mon_local) VALUES (?, ?, 0, 0)"),
                 {nombre, codigo.isNull() ? QString() : codigo.toString()}))
        return Alta::Error;
    // id is written only after the insert succeeds.
    if (id)
        *id = db.lastInsertId();
    return Alta::Hecha;
}

bool modificar_impresora(Database &db, qint64 id, const QString &cod_art)
{
    return db.exec(QStringLiteral("UPDATE impresoras SET cod_art = ? WHERE ID = ?"), {cod_art, id});
}

bool borrar_impresora(Database &db, qint64 id)
{
    return db.exec(QStringLiteral("DELETE FROM impresoras WHERE ID = ?"), {id});
}

} // namespace ListasOpciones
