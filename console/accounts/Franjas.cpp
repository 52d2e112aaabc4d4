/*
 * Edits the time bands of one schedule in the franjas table, one weekday at a time. Every change
 * that adds, modifies or deletes a band runs its statement and then encadenar inside one
 * Transaction. encadenar brings ends back into the day and resets each band's start from the band
 * before it in end order. Failures leave the database's last error in m_error, which each public
 * change clears first.
 */
#include "Franjas.h"

#include "Database.h"

namespace {
// 86400 seconds, the range of a valid band end.
constexpr int segundos_dia = 24 * 60 * 60;
}

// Shared by every instance, so a day copied while editing one schedule can be pasted into another.
int TFranjasEsquema::dia_copiado = -1;

// Copies the database's error text and returns false, so callers can end with "return fallo();".
bool TFranjasEsquema::fallo()
{
    m_error = m_db.lastError();
    return false;
}

QList<TFranja> TFranjasEsquema::dia(int dia)
{
    QList<TFranja> franjas;
    Statement filas = m_db.query(QStringLiteral("SELECT id_fran, franja_ini, franja_fin, acceso FROM franjas "
                                                "WHERE dia = ? AND id_esq = ? ORDER BY franja_fin, id_fran"),
                                 {dia, m_id_esq});
    while (filas.next())
        franjas << TFranja{filas.intValue(0), int(filas.intValue(1)), int(filas.intValue(2)), int(filas.intValue(3))};
    // A failed read leaves the rows read so far and sets m_error, which encadenar checks.
    if (!filas.ok())
        m_error = filas.error();
    return franjas;
}

bool TFranjasEsquema::fin_existe(int dia, int fin)
{
    return !m_db.scalar(QStringLiteral("SELECT 1 FROM franjas WHERE dia = ? AND id_esq = ? AND franja_fin = ?"),
                        {dia, m_id_esq, fin})
                .isNull();
}

bool TFranjasEsquema::leer(qint64 id_fran, TFranja *franja)
{
    Statement fila = m_db.query(
        QStringLiteral("SELECT id_fran, franja_ini, franja_fin, acceso FROM franjas WHERE id_fran = ?"), {id_fran});
    if (!fila.next())
        return false;
    *franja = TFranja{fila.intValue(0), int(fila.intValue(1)), int(fila.intValue(2)), int(fila.intValue(3))};
    return true;
}

bool TFranjasEsquema::encadenar(int dia)
{
    // Brings ends outside the day back into it with %: an end of 90000 becomes 3600.
    if (!m_db.exec(QStringLiteral("UPDATE franjas SET franja_fin = franja_fin % ? "
                                  "WHERE dia = ? AND id_esq = ? AND (franja_fin < 0 OR franja_fin >= ?)"),
                   {segundos_dia, dia, m_id_esq, segundos_dia}))
        return false;
    const QList<TFranja> franjas = this->dia(dia);
    // Depends on m_error being cleared by the caller, since dia() only sets it on failure.
    if (!m_error.isEmpty())
        return false;
    for (qsizetype i = 0; i < franjas.size(); ++i) {
        // Each band starts at the previous band's end; the first wraps to the last one. Ends 28800
        // and 64800 give starts 64800 and 28800.
        const int inicio = franjas[i > 0 ? i - 1 : franjas.size() - 1].franja_fin;
        if (!m_db.exec(QStringLiteral("UPDATE franjas SET franja_ini = ? WHERE id_fran = ?"), {inicio, franjas[i].id_fran}))
            return false;
    }
    return true;
}

bool TFranjasEsquema::anadir(int dia, int fin, int acceso)
{
    m_error.clear();
    Transaction t(m_db);
    // The new band is written with its start equal to its end; encadenar then sets the real start.
    if (!m_db.exec(QStringLiteral("INSERT INTO franjas (id_esq, franja_ini, franja_fin, acceso, dia) VALUES (?, ?, ?, ?, ?)"),
                   {m_id_esq, fin, fin, acceso, dia})
        || !encadenar(dia) || !t.commit())
        return fallo();
    return true;
}

bool TFranjasEsquema::modificar(qint64 id_fran, int dia, int acceso)
{
    m_error.clear();
    Transaction t(m_db);
    if (!m_db.exec(QStringLiteral("UPDATE franjas SET acceso = ? WHERE id_fran = ?"), {acceso, id_fran})
        || !encadenar(dia) || !t.commit())
        return fallo();
    return true;
}

bool TFranjasEsquema::borrar(qint64 id_fran, int dia)
{
    m_error.clear();
    Transaction t(m_db);
    if (!m_db.exec(QStringLiteral("DELETE FROM franjas WHERE id_fran = ?"), {id_fran}) || !encadenar(dia) || !t.commit())
        return fallo();
    return true;
}

bool TFranjasEsquema::pegar(int desde, int hacia)
{
    m_error.clear();
    // desde below 0 means no day has been copied yet (dia_copiado is still -1), so there is
    // nothing to paste.
    if (desde == hacia || desde < 0)
        return true;
    Transaction t(m_db);
    // The copied rows keep their stored starts and ends, so the target day is not chained again.
    if (!m_db.exec(QStringLiteral("DELETE FROM franjas WHERE dia = ? AND id_esq = ?"), {hacia, m_id_esq})
        || !m_db.exec(QStringLiteral("INSERT INTO franjas (id_esq, franja_ini, franja_fin, acceso, dia) "
                                     "SELECT id_esq, franja_ini, franja_fin, acceso, ? FROM franjas "
                                     "WHERE dia = ? AND id_esq = ? ORDER BY franja_fin, id_fran"),
                      {hacia, desde, m_id_esq})
        || !t.commit())
        return fallo();
    return true;
}
