#include "ModeloCuentas.h"

#include "Umdatos.h"

bool TModeloCuentas::abrir(TDatos &datos, QString *error)
{
    // The name order walks the index on Nombre; the login order that on Login.
    QString sql = datos.sql_QSQLCuentas;
    if (m_orden == PorNombre)
        sql.replace(QStringLiteral("ORDER BY 1"), QStringLiteral("ORDER BY Nombre"));
    QList<Fila> filas;
    Statement q = datos.db().query(sql, datos.valores_QSQLCuentas);
    while (q.next())
        filas.append({q.text(0), q.text(1), q.text(2), q.text(3), q.intValue(4)});
    if (!q.ok()) {
        if (error)
            *error = q.error();
        return false;
    }
    beginResetModel();
    m_filas = std::move(filas);
    endResetModel();
    return true;
}

void TModeloCuentas::cerrar()
{
    beginResetModel();
    m_filas.clear();
    endResetModel();
}

void TModeloCuentas::setCabeceras(const QStringList &cabeceras)
{
    m_cabeceras = cabeceras;
    emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

int TModeloCuentas::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_filas.size());
}

int TModeloCuentas::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 5;
}

QVariant TModeloCuentas::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= m_filas.size())
        return {};
    const Fila &f = m_filas.at(index.row());
    switch (index.column()) {
    case 0: return f.login;
    case 1: return f.nombre;
    case 2: return f.tipo;
    case 3: return f.tarifa;
    case 4: return f.escritorio;
    }
    return {};
}

QVariant TModeloCuentas::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal)
        return QAbstractTableModel::headerData(section, orientation, role);
    return section < m_cabeceras.size() ? QVariant(m_cabeceras.at(section)) : QVariant();
}

QString TModeloCuentas::login(int fila) const
{
    return fila >= 0 && fila < m_filas.size() ? m_filas.at(fila).login : QString();
}

int TModeloCuentas::fila_de(const QString &login) const
{
    if (login.isEmpty())
        return -1;
    for (int i = 0; i < m_filas.size(); ++i) {
        if (m_filas.at(i).login.compare(login, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}
