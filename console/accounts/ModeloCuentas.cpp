#include "ModeloCuentas.h"

#include "Umdatos.h"

#include <algorithm>
#include <limits>

namespace {

// Blocks kept at once; a screenful needs one or two.
constexpr int kBloquesGuardados = 64;

} // namespace

bool TModeloCuentas::abrir(TDatos &datos, QString *error)
{
    // The name order walks the covering index on (Nombre, Login, ...); the login order that
    // on Login. Login breaks ties of names, so both orders are total and a row's position can
    // be counted.
    QString sql = datos.sql_QSQLCuentas;
    if (m_orden == PorNombre)
        sql.replace(QStringLiteral("ORDER BY 1"), QStringLiteral("ORDER BY Nombre, Login"));
    const int corte = int(sql.lastIndexOf(QLatin1String("ORDER BY"), -1, Qt::CaseInsensitive));
    const QString sinOrden = corte < 0 ? sql : sql.left(corte);

    Database &db = datos.db();
    bool ok = false;
    const QVariant n = db.scalar(QStringLiteral("SELECT COUNT(*) FROM (%1)").arg(sinOrden), datos.valores_QSQLCuentas, &ok);
    if (!ok) {
        if (error)
            *error = db.lastError();
        return false;
    }
    beginResetModel();
    m_db = &db;
    m_sql = sql;
    m_sinOrden = sinOrden;
    m_valores = datos.valores_QSQLCuentas;
    m_filas = int(n.toLongLong());
    // Kept to find an account's row cheaply when it has not moved.
    m_anteriores = std::move(m_bloques);
    m_bloques.clear();
    m_leidos.clear();
    endResetModel();
    return true;
}

void TModeloCuentas::cerrar()
{
    beginResetModel();
    m_db = nullptr;
    m_filas = 0;
    m_bloques.clear();
    m_leidos.clear();
    m_anteriores.clear();
    endResetModel();
}

bool TModeloCuentas::leer(const QString &cond, const QVariantList &clave, bool inverso, int limite, qint64 salto,
                          QList<Fila> &filas) const
{
    const QString claves = m_orden == PorNombre
        ? (inverso ? QStringLiteral("Nombre DESC, Login DESC") : QStringLiteral("Nombre, Login"))
        : (inverso ? QStringLiteral("Login DESC") : QStringLiteral("Login"));
    QString sql = QStringLiteral("SELECT * FROM (%1)").arg(m_sinOrden);
    if (!cond.isEmpty())
        sql += QStringLiteral(" WHERE ") + cond;
    sql += QStringLiteral(" ORDER BY ") + claves + QStringLiteral(" LIMIT ? OFFSET ?");
    QVariantList valores = m_valores;
    valores << clave << limite << salto;
    Statement q = m_db->query(sql, valores);
    filas.clear();
    filas.reserve(limite);
    while (q.next())
        filas.append({q.text(0), q.text(1), q.text(2), q.text(3), q.intValue(4)});
    if (!q.ok()) {
        qWarning("accounts grid: %s", qPrintable(q.error()));
        return false;
    }
    if (inverso)
        std::reverse(filas.begin(), filas.end());
    return true;
}

bool TModeloCuentas::leer_bloque(int b, QList<Fila> &filas) const
{
    const int primera = b * kBloque;
    const int tam = qMin(kBloque, m_filas - primera);
    // The nearest block read before, on either side.
    int cerca = -1;
    for (auto it = m_bloques.cbegin(); it != m_bloques.cend(); ++it) {
        if (!it->isEmpty() && (cerca < 0 || qAbs(it.key() - b) < qAbs(cerca - b)))
            cerca = it.key();
    }
    const qint64 desde_inicio = primera;
    const qint64 desde_fin = m_filas - (primera + tam);
    const qint64 desde_cerca = cerca < 0 ? std::numeric_limits<qint64>::max()
                                         : qint64(qAbs(cerca - b) - 1) * kBloque;
    if (cerca >= 0 && desde_cerca < qMin(desde_inicio, desde_fin)) {
        const QList<Fila> &otro = m_bloques.value(cerca);
        const bool despues = cerca < b;
        const Fila &k = despues ? otro.last() : otro.first();
        const bool completo = !despues || otro.size() == kBloque;
        QString cond;
        QVariantList clave;
        if (m_orden == PorLogin) {
            cond = despues ? QStringLiteral("Login > ?") : QStringLiteral("Login < ?");
            clave = {k.login};
        } else if (!k.nombre.isNull() && !k.nombre.isEmpty()) {
            // Accounts without a name come first and fall outside either comparison: a block
            // read backwards that meets them comes short and is read from the start instead.
            cond = despues ? QStringLiteral("(Nombre, Login) > (?, ?)") : QStringLiteral("(Nombre, Login) < (?, ?)");
            clave = {k.nombre, k.login};
        }
        if (completo && !cond.isEmpty() && leer(cond, clave, !despues, tam, desde_cerca, filas) && filas.size() == tam)
            return true;
    }
    if (desde_fin < desde_inicio && leer({}, {}, true, tam, desde_fin, filas) && filas.size() == tam)
        return true;
    return leer({}, {}, false, kBloque, desde_inicio, filas);
}

const TModeloCuentas::Fila *TModeloCuentas::fila(int i) const
{
    if (i < 0 || i >= m_filas || !m_db)
        return nullptr;
    const int b = i / kBloque;
    auto it = m_bloques.constFind(b);
    if (it == m_bloques.cend()) {
        QList<Fila> filas;
        if (!leer_bloque(b, filas))
            return nullptr;
        if (m_leidos.size() >= kBloquesGuardados)
            m_bloques.remove(m_leidos.takeFirst());
        m_leidos.append(b);
        it = m_bloques.insert(b, std::move(filas));
    }
    const int j = i % kBloque;
    return j < it->size() ? &it->at(j) : nullptr;
}

void TModeloCuentas::setCabeceras(const QStringList &cabeceras)
{
    m_cabeceras = cabeceras;
    emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

int TModeloCuentas::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_filas;
}

int TModeloCuentas::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 5;
}

QVariant TModeloCuentas::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid())
        return {};
    const Fila *f = fila(index.row());
    if (!f)
        return {};
    switch (index.column()) {
    case 0: return f->login;
    case 1: return f->nombre;
    case 2: return f->tipo;
    case 3: return f->tarifa;
    case 4: return f->escritorio;
    }
    return {};
}

QVariant TModeloCuentas::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal)
        return QAbstractTableModel::headerData(section, orientation, role);
    return section < m_cabeceras.size() ? QVariant(m_cabeceras.at(section)) : QVariant();
}

QString TModeloCuentas::login(int i) const
{
    const Fila *f = fila(i);
    return f ? f->login : QString();
}

int TModeloCuentas::fila_de(const QString &login) const
{
    if (login.isEmpty() || !m_db || m_filas == 0)
        return -1;
    // Among the rows read: those of this opening, then the row the account had before,
    // taken when this opening has it there too.
    using Bloques = QHash<int, QList<Fila>>;
    for (const Bloques *bloques : {static_cast<const Bloques *>(&m_bloques), &m_anteriores}) {
        for (auto it = bloques->cbegin(); it != bloques->cend(); ++it) {
            for (int j = 0; j < it->size(); ++j) {
                if (it->at(j).login.compare(login, Qt::CaseInsensitive) != 0)
                    continue;
                const int r = it.key() * kBloque + j;
                const Fila *f = bloques == &m_bloques ? &it->at(j) : fila(r);
                if (f && f->login.compare(login, Qt::CaseInsensitive) == 0)
                    return r;
            }
        }
    }
    // Login compares without letter case (its collation); the row's place is the number of
    // rows before it in the same order.
    QVariantList valores = m_valores;
    valores << login;
    Statement q = m_db->query(QStringLiteral("SELECT Login, Nombre FROM (%1) WHERE Login = ? LIMIT 1").arg(m_sinOrden),
                              valores);
    if (!q.next())
        return -1;
    valores = m_valores;
    QString antes;
    if (m_orden == PorNombre) {
        antes = QStringLiteral("SELECT COUNT(*) FROM (%1) WHERE Nombre IS NULL OR Nombre < ? OR (Nombre = ? AND Login < ?)").arg(m_sinOrden);
        const QVariant nombre = q.value(1);
        valores << nombre << nombre << q.text(0);
        if (nombre.isNull()) {
            // Empty names come first in the order, each NULL before any text.
            antes = QStringLiteral("SELECT COUNT(*) FROM (%1) WHERE Nombre IS NULL AND Login < ?").arg(m_sinOrden);
            valores = m_valores;
            valores << q.text(0);
        }
    } else {
        antes = QStringLiteral("SELECT COUNT(*) FROM (%1) WHERE Login < ?").arg(m_sinOrden);
        valores << q.text(0);
    }
    bool ok = false;
    const QVariant n = m_db->scalar(antes, valores, &ok);
    return ok ? int(n.toLongLong()) : -1;
}
