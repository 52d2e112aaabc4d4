#include "BusquedaCuentas.h"

#include "Database.h"

void TFiltroCuentas::filtrar(Campo campo, Modo modo, const QString &texto)
{
    m_campo = campo;
    m_modo = modo;
    m_texto = texto;
    invalidateRowsFilter();
}

bool TFiltroCuentas::filterAcceptsRow(int fila, const QModelIndex &padre) const
{
    if (m_texto.isEmpty())
        return true;
    const QString valor = sourceModel()->index(fila, int(m_campo), padre).data().toString();
    return m_modo == EmpiezaPor ? valor.startsWith(m_texto, Qt::CaseInsensitive)
                                : valor.contains(m_texto, Qt::CaseInsensitive);
}

TPurgaCuentas purgar_cuentas(Database &db, bool por_alta, qint64 dia,
                             const std::function<bool(const QString &)> &en_uso)
{
    TPurgaCuentas r;
    const QString condicion = por_alta ? QStringLiteral(" AND alta < ?") : QStringLiteral(" AND ultima < ?");
    Transaction t(db);
    Statement filas = db.query(QStringLiteral("SELECT Login FROM cuentas WHERE tipo <> '9'") + condicion
                                   + QStringLiteral(" ORDER BY Login"),
                               {dia});
    while (filas.next())
        if (en_uso && en_uso(filas.text(0)))
            r.en_uso << filas.text(0);
    if (!filas.ok()) {
        r.ok = false;
        r.error = filas.error();
        return r;
    }
    if (r.en_uso.isEmpty()) {
        if (!db.exec(QStringLiteral("DELETE FROM cuentas WHERE tipo <> '9'") + condicion, {dia})) {
            r.ok = false;
            r.error = db.lastError();
            return r;
        }
        r.borradas = db.changes();
    }
    if (!t.commit()) {
        r.ok = false;
        r.error = db.lastError();
        r.borradas = 0;
    }
    return r;
}
