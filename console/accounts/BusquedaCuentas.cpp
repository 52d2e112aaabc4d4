#include "BusquedaCuentas.h"

#include "Database.h"

void TFiltroCuentas::setSourceModel(QAbstractItemModel *modelo)
{
    beginResetModel();
    if (m_origen)
        disconnect(m_origen, nullptr, this, nullptr);
    m_origen = modelo;
    if (m_origen) {
        connect(m_origen, &QAbstractItemModel::modelReset, this, [this] {
            beginResetModel();
            m_leidos = false;
            reconstruir();
            endResetModel();
        });
        // Any other change of the rows is read again at the next keystroke.
        connect(m_origen, &QAbstractItemModel::rowsInserted, this, [this] { m_leidos = false; });
        connect(m_origen, &QAbstractItemModel::rowsRemoved, this, [this] { m_leidos = false; });
        connect(m_origen, &QAbstractItemModel::rowsMoved, this, [this] { m_leidos = false; });
        connect(m_origen, &QAbstractItemModel::dataChanged, this, [this] { m_leidos = false; });
        connect(m_origen, &QAbstractItemModel::layoutChanged, this, [this] { m_leidos = false; });
    }
    m_leidos = false;
    leer_valores();
    reconstruir();
    endResetModel();
}

void TFiltroCuentas::filtrar(Campo campo, Modo modo, const QString &texto)
{
    beginResetModel();
    m_campo = campo;
    m_modo = modo;
    m_texto = texto;
    reconstruir();
    endResetModel();
}

void TFiltroCuentas::leer_valores()
{
    if (m_leidos)
        return;
    for (QStringList &v : m_valores)
        v.clear();
    if (m_origen) {
        const int n = m_origen->rowCount();
        for (int campo : {int(Login), int(Nombre)}) {
            m_valores[campo].reserve(n);
            for (int fila = 0; fila < n; ++fila)
                m_valores[campo].append(m_origen->index(fila, campo).data().toString());
        }
    }
    m_leidos = true;
}

void TFiltroCuentas::reconstruir()
{
    m_filas.clear();
    if (!m_origen || m_texto.isEmpty())
        return;
    leer_valores();
    const QStringList &valores = m_valores[int(m_campo)];
    for (int fila = 0; fila < valores.size(); ++fila) {
        const QString &valor = valores.at(fila);
        if (m_modo == EmpiezaPor ? valor.startsWith(m_texto, Qt::CaseInsensitive)
                                 : valor.contains(m_texto, Qt::CaseInsensitive))
            m_filas.append(fila);
    }
}

int TFiltroCuentas::rowCount(const QModelIndex &padre) const
{
    if (padre.isValid() || !m_origen)
        return 0;
    return m_texto.isEmpty() ? m_origen->rowCount() : int(m_filas.size());
}

int TFiltroCuentas::columnCount(const QModelIndex &padre) const
{
    return padre.isValid() || !m_origen ? 0 : m_origen->columnCount();
}

QVariant TFiltroCuentas::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || !m_origen || index.row() >= rowCount())
        return {};
    const int fila = m_texto.isEmpty() ? index.row() : m_filas.at(index.row());
    return m_origen->index(fila, index.column()).data(role);
}

QVariant TFiltroCuentas::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (!m_origen || orientation == Qt::Vertical)
        return QAbstractTableModel::headerData(section, orientation, role);
    return m_origen->headerData(section, orientation, role);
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
