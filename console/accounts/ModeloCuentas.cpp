/*
 * Serves the accounts grid from a query too large to read whole. abrir only counts the rows and
 * keeps the query without its ORDER BY. data then asks fila for a row, fila reads that row's
 * 256-row block through leer_bloque, and leer runs one windowed query joined to cuentas for the
 * balances. Read blocks stay in m_bloques, the oldest dropped past 64, and each opening moves them
 * to m_anteriores so fila_de can still find a login's row cheaply. Until abrir succeeds, or after
 * cerrar, m_db is null and the grid has no rows.
 */
#include "ModeloCuentas.h"

#include "DuracionTexto.h"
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
    // The last ORDER BY, in any letter case, is cut off so the query can be wrapped as a subquery
    // for counting, windowing and ranking; a query without one is used whole.
    const int corte = int(sql.lastIndexOf(QLatin1String("ORDER BY"), -1, Qt::CaseInsensitive));
    const QString sinOrden = corte < 0 ? sql : sql.left(corte);

    Database &db = datos.db();
    bool ok = false;
    const QVariant n = db.scalar(QStringLiteral("SELECT COUNT(*) FROM (%1)").arg(sinOrden), datos.valores_QSQLCuentas, &ok);
    // A failed count leaves the model's rows, blocks and query as they were.
    if (!ok) {
        if (error)
            *error = db.lastError();
        return false;
    }
    // The desktop categories are few: read whole, to name each row's category.
    QHash<qint64, QString> categorias;
    Statement cat = db.query(QStringLiteral("SELECT ID, des FROM categorias"));
    while (cat.next())
        categorias.insert(cat.intValue(0), cat.text(1));
    // All state is swapped between beginResetModel and endResetModel, so views drop their indexes
    // together with the old count.
    beginResetModel();
    m_categorias = std::move(categorias);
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
    // The previous opening's blocks go too, so after a later abrir fila_de has only that opening's
    // reads to go by.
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
    // Reading backwards flips every key to DESC, so LIMIT and OFFSET count back from the key or
    // from the end; the rows are reversed at the end into the grid's order.
    const QString claves = m_orden == PorNombre
        ? (inverso ? QStringLiteral("Nombre DESC, Login DESC") : QStringLiteral("Nombre, Login"))
        : (inverso ? QStringLiteral("Login DESC") : QStringLiteral("Login"));
    // The block's rows first (the rows skipped cost the index alone), then each with its
    // account's balances found by login, the block kept in its order.
    QString bloque = QStringLiteral("SELECT * FROM (%1)").arg(m_sinOrden);
    if (!cond.isEmpty())
        bloque += QStringLiteral(" WHERE ") + cond;
    bloque += QStringLiteral(" ORDER BY ") + claves + QStringLiteral(" LIMIT ? OFFSET ?");
    QString orden_q = claves;
    // The outer keys are qualified with q. so they come from the block, not from cuentas; the
    // outer ORDER BY is needed because the join does not have to keep the block's order.
    orden_q.replace(QLatin1String("Nombre"), QLatin1String("q.Nombre")).replace(QLatin1String("Login"), QLatin1String("q.Login"));
    const QString sql = QStringLiteral("SELECT q.Login, q.Nombre, q.Tipo, q.Tarifa, q.Escritorio, c.BonoTiempo, "
                                       "c.BonoCopias, c.BonoCopias_act FROM (%1) AS q CROSS JOIN cuentas AS c "
                                       "ON c.Login = q.Login ORDER BY %2")
                            .arg(bloque, orden_q);
    // Placeholders bind in text order: the accounts query's own values, then cond's key values,
    // then LIMIT and OFFSET.
    QVariantList valores = m_valores;
    valores << clave << limite << salto;
    Statement q = m_db->query(sql, valores);
    filas.clear();
    filas.reserve(limite);
    while (q.next())
        filas.append({q.text(0), q.text(1), q.text(2), q.text(3), q.intValue(4), q.intValue(5), q.intValue(6),
                      q.boolValue(7)});
    // On a failed step the caller gets false, and fila does not cache what was read.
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
    // Example: with 1000 rows, block 3 starts at 768 and holds 232, so desde_fin is 0 and, with no
    // close neighbour, it is read backwards from the end with offset 0.
    const qint64 desde_inicio = primera;
    const qint64 desde_fin = m_filas - (primera + tam);
    // desde_cerca is the rows of the whole blocks between the neighbour and b: with block 10 read
    // and block 12 wanted, 256 rows are skipped past the neighbour's key.
    const qint64 desde_cerca = cerca < 0 ? std::numeric_limits<qint64>::max()
                                         : qint64(qAbs(cerca - b) - 1) * kBloque;
    if (cerca >= 0 && desde_cerca < qMin(desde_inicio, desde_fin)) {
        const QList<Fila> &otro = m_bloques.value(cerca);
        const bool despues = cerca < b;
        const Fila &k = despues ? otro.last() : otro.first();
        // Reading forward from the neighbour's last row assumes that row ends a full block, which
        // only a block of kBloque rows guarantees; reading backward starts from the first row,
        // which always begins its block.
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
        // A result of the wrong size means the keys and the counted positions disagree (rows
        // changed, or unnamed accounts were met), so the block is read again by offset.
        if (completo && !cond.isEmpty() && leer(cond, clave, !despues, tam, desde_cerca, filas) && filas.size() == tam)
            return true;
    }
    if (desde_fin < desde_inicio && leer({}, {}, true, tam, desde_fin, filas) && filas.size() == tam)
        return true;
    // This read asks for a whole block, LIMIT stops it at the last row, and its result is kept
    // even when short.
    return leer({}, {}, false, kBloque, desde_inicio, filas);
}

const TModeloCuentas::Fila *TModeloCuentas::fila(int i) const
{
    if (i < 0 || i >= m_filas || !m_db)
        return nullptr;
    const int b = i / kBloque;
    auto it = m_bloques.constFind(b);
    // Only a block that was read is cached, so a failed read is tried again at the next request.
    if (it == m_bloques.cend()) {
        QList<Fila> filas;
        if (!leer_bloque(b, filas))
            return nullptr;
        // Blocks are dropped in the order they were read, not the order they were used: the oldest
        // read goes first even if it is on screen.
        if (m_leidos.size() >= kBloquesGuardados)
            m_bloques.remove(m_leidos.takeFirst());
        m_leidos.append(b);
        it = m_bloques.insert(b, std::move(filas));
    }
    const int j = i % kBloque;
    // A position past the rows a short block holds gives nullptr. The pointer leads into
    // m_bloques, so callers use it before another fila call can drop that block.
    return j < it->size() ? &it->at(j) : nullptr;
}

void TModeloCuentas::setCabeceras(const QStringList &cabeceras)
{
    m_cabeceras = cabeceras;
    // Every column is signalled, whether or not the list has a caption for it.
    emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

void TModeloCuentas::setNombresTipo(const QStringList &nombres)
{
    m_nombresTipo = nombres;
    // With no rows, index(m_filas - 1, …) would be invalid, so nothing is signalled; only the kind
    // column shows these names.
    if (m_filas > 0)
        emit dataChanged(index(0, ColTipo), index(m_filas - 1, ColTipo));
}

int TModeloCuentas::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_filas;
}

int TModeloCuentas::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : kColumnas;
}

QVariant TModeloCuentas::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    // Columns from ColTiempo on, the two balances, are right-aligned.
    if (role == Qt::TextAlignmentRole)
        return index.column() >= ColTiempo ? QVariant(int(Qt::AlignRight | Qt::AlignVCenter)) : QVariant();
    if (role != Qt::DisplayRole)
        return {};
    const Fila *f = fila(index.row());
    if (!f)
        return {};
    switch (index.column()) {
    case ColLogin: return f->login;
    case ColNombre: return f->nombre;
    case ColTipo: {
        // Only a one-character code counts: "2" gives index 2, while a longer code or an index
        // outside the list shows the code itself.
        const int k = f->tipo.size() == 1 ? f->tipo.at(0).unicode() - u'0' : -1;
        return k >= 0 && k < m_nombresTipo.size() ? m_nombresTipo.at(k) : f->tipo;
    }
    case ColTarifa: return f->tarifa;
    case ColEscritorio:
        if (m_categorias.contains(f->escritorio))
            return m_categorias.value(f->escritorio);
        // An ID with no category shows its number, and desktop 0 shows empty.
        return f->escritorio == 0 ? QString() : QString::number(f->escritorio);
    case ColTiempo:
        // The seconds are clamped into the 32-bit range segundos_a_texto takes, so an oversize
        // balance shows as the largest value instead of wrapping.
        return f->tipo == QLatin1String("2") ? segundos_a_texto(qint32(qBound(qint64(std::numeric_limits<qint32>::min()),
                                                                               f->tiempo,
                                                                               qint64(std::numeric_limits<qint32>::max()))))
                                             : QString();
    case ColCopias: return f->copias_act ? QString::number(f->copias) : QString();
    }
    return {};
}

QVariant TModeloCuentas::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Row numbers and every other role fall back to the base class.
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
    // Gives -1 before any abrir or on an empty grid.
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
                // A hit among the previous opening's blocks only names a candidate row r. fila(r)
                // reads the current row there, and r is kept only when it still holds the same
                // login.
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
    // The subquery keeps the accounts query's filters, so an account it leaves out gives -1.
    if (!q.next())
        return -1;
    valores = m_valores;
    QString antes;
    if (m_orden == PorNombre) {
        // Example, name order: with rows (NULL, z), (Ana, a) and (Ana, b), login b named Ana gets
        // the count 1 + 0 + 1 = 2, which is its row.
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
    // A failed count also gives -1.
    return ok ? int(n.toLongLong()) : -1;
}
