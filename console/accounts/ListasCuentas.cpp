/*
 * Loads the limites and esquemas tables into TListasCuentas's two lists, then keeps those lists in
 * step in memory. A shared template reads every row through a converter and appends to the target
 * list only after stepping ends without error, so a failed read leaves the list as it was. cargar
 * replaces both lists only when both reads succeed. The remaining methods rename, replace or
 * remove entries without touching the database.
 */
#include "ListasCuentas.h"

#include "TextosConsola.h"
#include "Umdatos.h"

namespace {

// limiteDe reads these columns by position: ID is 0, the seven daily limits are 4 to 10 and
// act_lim_dia is 11.
const QString kLimites = QStringLiteral(
    "SELECT ID, des, lim_men, lim_sem, lim_dia_0, lim_dia_1, lim_dia_2, lim_dia_3, lim_dia_4, "
    "lim_dia_5, lim_dia_6, act_lim_dia FROM limites");
const QString kEsquemas = QStringLiteral("SELECT NOM, ID_ESQ FROM esquemas");

TLimites limiteDe(const Statement &row)
{
    TLimites limite;
    limite.ID = row.intValue(0);
    limite.des = row.text(1);
    limite.lim_men = int(row.intValue(2));
    limite.lim_sem = int(row.intValue(3));
    for (int day = 0; day < 7; ++day)
        limite.lim_dia[size_t(day)] = int(row.intValue(4 + day));
    limite.act_lim_dia = row.boolValue(11);
    return limite;
}

TEsquemas esquemaDe(const Statement &row)
{
    return {row.text(0), row.intValue(1)};
}

// Always false; the error text is "what: " followed by the database's last error.
bool fail(TDatos &datos, const QString &what, QString *error)
{
    if (error)
        *error = QStringLiteral("%1: %2").arg(what, datos.ultimoError());
    return false;
}

// Reads every row of sql into list through make; the list is left as it was on an error.
template<typename T, typename Make>
bool leer(TDatos &datos, const QString &sql, const QVariantList &params, QList<T> *list,
          Make make, bool *found = nullptr)
{
    QList<T> rows;
    Statement q = datos.db().query(sql, params);
    while (q.next())
        rows.append(make(q));
    if (!q.ok())
        return false;
    // found is written only when stepping succeeded.
    if (found)
        *found = !rows.isEmpty();
    list->append(rows);
    return true;
}

} // namespace

bool TListasCuentas::cargar(TDatos &datos, QString *error)
{
    QList<TLimites> limites;
    QList<TEsquemas> esquemas;
    // Both reads go into locals first, so a failure in the second read leaves the members
    // unchanged.
    if (!leer(datos, kLimites + QStringLiteral(" ORDER BY ID"), {}, &limites, limiteDe))
        return fail(datos, texto_principal("NoLeeLimites"), error);
    if (!leer(datos, kEsquemas + QStringLiteral(" ORDER BY ID_ESQ"), {}, &esquemas, esquemaDe))
        return fail(datos, texto_principal("NoLeeEsquemas"), error);
    m_limites = limites;
    m_esquemas = esquemas;
    return true;
}

bool TListasCuentas::agregar_limite(TDatos &datos, qint64 id, QString *error)
{
    bool found = false;
    // The row is appended even when an entry with that ID is already in the list, so calling twice
    // gives two entries.
    if (!leer(datos, kLimites + QStringLiteral(" WHERE ID = ?"), {id}, &m_limites, limiteDe, &found))
        return fail(datos, texto_principal("NoLeeLimiteN").arg(id), error);
    // No row is not a read error: the result is false with the SinLimite text, and the list is
    // unchanged.
    if (!found && error)
        *error = texto_principal("SinLimite").arg(id);
    return found;
}

bool TListasCuentas::agregar_esquema(TDatos &datos, qint64 id, QString *error)
{
    bool found = false;
    if (!leer(datos, kEsquemas + QStringLiteral(" WHERE ID_ESQ = ?"), {id}, &m_esquemas, esquemaDe,
              &found))
        return fail(datos, texto_principal("NoLeeEsquemaN").arg(id), error);
    if (!found && error)
        *error = texto_principal("SinEsquema").arg(id);
    return found;
}

void TListasCuentas::renombrar_esquema(qint64 id, const QString &nom)
{
    // Every entry with that id is renamed, not just the first.
    for (TEsquemas &e : m_esquemas)
        if (e.ID_ESQ == id)
            e.NOM = nom;
}

void TListasCuentas::cambiar_limite(const TLimites &limite)
{
    for (TLimites &l : m_limites)
        if (l.ID == limite.ID)
            l = limite;
}

void TListasCuentas::quitar_esquema(qint64 id)
{
    // Removes every entry with that id; an unknown id changes nothing.
    m_esquemas.removeIf([id](const TEsquemas &e) { return e.ID_ESQ == id; });
}

void TListasCuentas::quitar_limite(qint64 id)
{
    m_limites.removeIf([id](const TLimites &l) { return l.ID == id; });
}
