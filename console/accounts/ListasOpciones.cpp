/*
 * Reads and edits the option tables (esquemas, limites, impresoras, copias, bonos) for the
 * settings lists, each function running one statement or a short group on the given Database.
 * Deleting a schedule or a limit runs in one transaction, together with setting every account that
 * used it back to 0. Functions returning qint64 give the new row's id, or 0 when the insert fails.
 */
#include "ListasOpciones.h"

#include "Database.h"
#include "DuracionTexto.h"

#include <cstdint>

namespace ListasOpciones {

namespace {

// Reads the first column as the id and the second as the text.
QList<Fila> filas(Database &db, const QString &sql)
{
    QList<Fila> l;
    Statement q = db.query(sql);
    while (q.next())
        l.append({q.intValue(0), q.text(1)});
    return l;
}

// Binds id to each statement in turn and stops at the first failure without committing. True only
// when the commit succeeds.
bool borrar_con_cuentas(Database &db, qint64 id, const QStringList &sentencias)
{
    Transaction t(db);
    for (const QString &s : sentencias)
        if (!db.exec(s, {id}))
            return false;
    return t.commit();
}

// The order matches kColumnasLimite and the UPDATE's SET list: description, monthly, weekly, seven
// daily limits, then act_lim_dia as 0 or 1.
QVariantList valores(const TLimite &l)
{
    QVariantList v{l.des, l.lim_men, l.lim_sem};
    for (int d : l.lim_dia)
        v << d;
    v << int(l.act_lim_dia);
    return v;
}

const QString kColumnasLimite = QStringLiteral(
    "des, lim_men, lim_sem, lim_dia_0, lim_dia_1, lim_dia_2, lim_dia_3, lim_dia_4, lim_dia_5, lim_dia_6, act_lim_dia");

} // namespace

QList<Fila> esquemas(Database &db)
{
    return filas(db, QStringLiteral("SELECT ID_ESQ, NOM FROM esquemas ORDER BY ID_ESQ"));
}

QList<Fila> limites(Database &db)
{
    return filas(db, QStringLiteral("SELECT ID, des FROM limites ORDER BY ID"));
}

QList<Fila> impresoras(Database &db)
{
    return filas(db, QStringLiteral("SELECT ID, Nom FROM impresoras ORDER BY ID"));
}

QList<TCopia> copias(Database &db)
{
    QList<TCopia> l;
    Statement q = db.query(QStringLiteral("SELECT CODIGO, DESCRIPCION, NUM_COPIAS FROM copias ORDER BY rowid"));
    while (q.next())
        l.append({q.text(0), q.text(1), int(q.intValue(2))});
    return l;
}

qint64 nuevo_esquema(Database &db)
{
    // A new schedule is always named "new" until it is renamed.
    if (!db.exec(QStringLiteral("INSERT INTO esquemas (NOM) VALUES (?)"), {QStringLiteral("new")}))
        return 0;
    return db.lastInsertId();
}

bool renombrar_esquema(Database &db, qint64 id, const QString &nom)
{
    // An id with no row changes nothing and so returns false.
    return db.exec(QStringLiteral("UPDATE esquemas SET NOM = ? WHERE ID_ESQ = ?"), {nom, id}) && db.changes() > 0;
}

bool nombre_esquema(Database &db, qint64 id, QString *nom)
{
    Statement q = db.query(QStringLiteral("SELECT NOM FROM esquemas WHERE ID_ESQ = ?"), {id});
    // nom is left untouched when no row has that id.
    if (!q.next())
        return false;
    *nom = q.text(0);
    return true;
}

bool borrar_esquema(Database &db, qint64 id)
{
    // An id with no row gives false instead of letting three empty deletes succeed.
    if (db.scalar(QStringLiteral("SELECT COUNT(*) FROM esquemas WHERE ID_ESQ = ?"), {id}).toInt() == 0)
        return false;
    return borrar_con_cuentas(db, id, {QStringLiteral("DELETE FROM franjas WHERE id_esq = ?"),
                                       QStringLiteral("DELETE FROM esquemas WHERE ID_ESQ = ?"),
                                       QStringLiteral("UPDATE cuentas SET ID_ESQUEMA = 0 WHERE ID_ESQUEMA = ?")});
}

bool leer_limite(Database &db, qint64 id, TLimite *limite)
{
    Statement q = db.query(QStringLiteral("SELECT %1 FROM limites WHERE ID = ?").arg(kColumnasLimite), {id});
    if (!q.next())
        return false;
    limite->des = q.text(0);
    limite->lim_men = int(q.intValue(1));
    limite->lim_sem = int(q.intValue(2));
    for (int d = 0; d < 7; ++d)
        limite->lim_dia[d] = int(q.intValue(3 + d));
    // Any nonzero value counts as switched on.
    limite->act_lim_dia = q.intValue(10) != 0;
    return true;
}

qint64 agregar_limite(Database &db, const TLimite &limite)
{
    if (!db.exec(QStringLiteral("INSERT INTO limites (%1) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)").arg(kColumnasLimite),
                 valores(limite)))
        return 0;
    return db.lastInsertId();
}

bool modificar_limite(Database &db, qint64 id, const TLimite &limite)
{
    // valores supplies the eleven SET values and id is appended last for the WHERE.
    return db.exec(QStringLiteral("UPDATE limites SET des = ?, lim_men = ?, lim_sem = ?, lim_dia_0 = ?, lim_dia_1 = ?, "
                                  "lim_dia_2 = ?, lim_dia_3 = ?, lim_dia_4 = ?, lim_dia_5 = ?, lim_dia_6 = ?, "
                                  "act_lim_dia = ? WHERE ID = ?"),
                   valores(limite) << id);
}

bool borrar_limite(Database &db, qint64 id)
{
    if (db.scalar(QStringLiteral("SELECT COUNT(*) FROM limites WHERE ID = ?"), {id}).toInt() == 0)
        return false;
    return borrar_con_cuentas(db, id, {QStringLiteral("DELETE FROM limites WHERE ID = ?"),
                                       QStringLiteral("UPDATE cuentas SET ID_LIMITE = 0 WHERE ID_LIMITE = ?")});
}

QString descripcion_limite(const TLimite &l, const std::function<QString(const QString &)> &texto)
{
    // Minutes become seconds and are clamped to the qint32 range before formatting; for example,
    // 90 becomes 5400.
    auto t = [](int minutos) { return segundos_a_texto(qint32(qBound(qint64(INT32_MIN), qint64(minutos) * 60, qint64(INT32_MAX)))); };
    auto s = [&texto](int n) { return texto(QStringLiteral("str_%1").arg(n)); };
    const QString cr = QStringLiteral("\r");
    const QString sp = QStringLiteral(" ");
    // Labels str_1 to str_9 come from texto. "\r" breaks the text into the month and week line, a
    // blank line, days 0 to 2 and days 3 to 6.
    return s(1) + t(l.lim_men) + sp + s(2) + t(l.lim_sem) + sp + cr + cr + s(3) + t(l.lim_dia[0]) + sp + s(4) +
           t(l.lim_dia[1]) + sp + s(5) + t(l.lim_dia[2]) + sp + cr + s(6) + t(l.lim_dia[3]) + sp + s(7) +
           t(l.lim_dia[4]) + sp + s(8) + t(l.lim_dia[5]) + sp + s(9) + t(l.lim_dia[6]);
}

bool borrar_bono(Database &db, const QString &codigo)
{
    return db.exec(QStringLiteral("DELETE FROM bonos WHERE CODIGO = ?"), {codigo});
}

bool guardar_copia(Database &db, const TCopia &copia, const QString &codigo_anterior)
{
    const QVariantList v{copia.CODIGO, copia.DESCRIPCION, copia.NUM_COPIAS};
    // An empty previous code inserts a row. Otherwise the row holding the previous code is
    // updated, which also lets the code itself change.
    if (codigo_anterior.isEmpty())
        return db.exec(QStringLiteral("INSERT INTO copias (CODIGO, DESCRIPCION, NUM_COPIAS) VALUES (?, ?, ?)"), v);
    return db.exec(QStringLiteral("UPDATE copias SET CODIGO = ?, DESCRIPCION = ?, NUM_COPIAS = ? WHERE CODIGO = ?"),
                   v + QVariantList{codigo_anterior});
}

bool borrar_copia(Database &db, const QString &codigo)
{
    return db.exec(QStringLiteral("DELETE FROM copias WHERE CODIGO = ?"), {codigo});
}

bool impresora_existe(Database &db, const QString &nombre)
{
    // Letter case compared here: SQLite's lower() folds ASCII only.
    Statement q = db.query(QStringLiteral("SELECT Nom FROM impresoras"));
    while (q.next())
        if (q.text(0).compare(nombre, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QString codigo_articulo(Database &db)
{
    // The lowest article code, or an empty text when there is no article or its code is NULL.
    const QVariant codigo = db.scalar(QStringLiteral("SELECT CODIGO FROM articulos ORDER BY CODIGO LIMIT 1"));
    return codigo.isNull() ? QString() : codigo.toString();
}

Alta agregar_impresora(Database &db, const QString &nombre, qint64 *id)
{
    // A name that matches an existing printer regardless of letter case gives Existe, with nothing
    // written.
    if (impresora_existe(db, nombre))
        return Alta::Existe;
    // A new printer takes the lowest article code, with gen_tick and Mon_local set to 0. id is
    // written only after a successful insert.
    if (!db.exec(QStringLiteral("INSERT INTO impresoras (Nom, cod_art, gen_tick, Mon_local) VALUES (?, ?, 0, 0)"),
                 {nombre, codigo_articulo(db)}))
        return Alta::Error;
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
