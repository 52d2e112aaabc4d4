/*
 * Provides a filter model over an accounts grid and the purge of old accounts. TFiltroCuentas
 * copies each source row's login and name into memory in timed turns driven by a zero-interval
 * single-shot timer. It appends matching rows to its row map as they are read, and rebuilds that
 * map whenever the text or mode changes. Any row change in the source restarts the reading from
 * row 0. The purge selects, checks and deletes within one transaction, and contar_purga counts
 * with the same condition.
 */
#include "BusquedaCuentas.h"

#include "Clock.h"
#include "Database.h"

TFiltroCuentas::TFiltroCuentas(QObject *parent) : QAbstractTableModel(parent)
{
    // A zero-interval single-shot timer runs the next turn once the event loop has handled pending
    // events, so the window stays responsive between turns.
    m_lector.setSingleShot(true);
    m_lector.setInterval(0);
    connect(&m_lector, &QTimer::timeout, this, &TFiltroCuentas::leer_turno);
}

void TFiltroCuentas::setSourceModel(QAbstractItemModel *modelo)
{
    beginResetModel();
    // Drops every connection from the previous source to this model, so its signals no longer
    // trigger a reread.
    if (m_origen)
        disconnect(m_origen, nullptr, this, nullptr);
    m_origen = modelo;
    if (m_origen) {
        // Any change of the rows is read again.
        connect(m_origen, &QAbstractItemModel::modelReset, this, [this] { releer(); });
        connect(m_origen, &QAbstractItemModel::rowsInserted, this, [this] { releer(); });
        connect(m_origen, &QAbstractItemModel::rowsRemoved, this, [this] { releer(); });
        connect(m_origen, &QAbstractItemModel::rowsMoved, this, [this] { releer(); });
        // Only changes whose first column is the login or the name (columns 0 or 1) need the texts
        // read again; edits starting further right are ignored.
        connect(m_origen, &QAbstractItemModel::dataChanged, this,
                [this](const QModelIndex &desde, const QModelIndex &) {
                    if (desde.column() <= int(Nombre))
                        releer();
                });
        connect(m_origen, &QAbstractItemModel::layoutChanged, this, [this] { releer(); });
    }
    endResetModel();
    // Reading starts after the reset, so views first see an empty or unfiltered model and matches
    // then arrive as inserted rows.
    releer();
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

bool TFiltroCuentas::completo() const
{
    // Column 0's list grows one entry per row read, so its size counts the rows done; with no
    // source there is nothing to read.
    return !m_origen || m_valores[0].size() >= m_origen->rowCount();
}

void TFiltroCuentas::releer()
{
    // Stopping the timer keeps a pending turn from appending after the lists are cleared.
    m_lector.stop();
    beginResetModel();
    for (QStringList &v : m_valores)
        v.clear();
    m_filas.clear();
    endResetModel();
    leer_turno();
}

void TFiltroCuentas::leer_turno()
{
    if (!m_origen)
        return;
    const qint64 inicio = Clock::current().monotonicMs();
    const int total = m_origen->rowCount();
    // Each turn resumes where the last stopped, because the lists hold exactly the rows read so
    // far.
    const int desde = int(m_valores[0].size());
    int fila = desde;
    for (; fila < total; ++fila) {
        m_valores[Login].append(m_origen->index(fila, Login).data().toString());
        m_valores[Nombre].append(m_origen->index(fila, Nombre).data().toString());
        // The clock is read only every 16th row (rows 15, 31, …) to keep it cheap. ++fila counts
        // the row just appended, since break skips the loop's own increment.
        if ((fila & 15) == 15 && Clock::current().monotonicMs() - inicio >= kTurnoMs) {
            ++fila;
            break;
        }
    }
    // With no text, rowCount follows the source directly and no inserts are signalled. Otherwise
    // only this turn's rows are tested, and matches are appended at the end.
    if (activo()) {
        QList<int> nuevas;
        for (int f = desde; f < fila; ++f)
            if (coincide(f))
                nuevas.append(f);
        if (!nuevas.isEmpty()) {
            beginInsertRows({}, int(m_filas.size()), int(m_filas.size() + nuevas.size()) - 1);
            m_filas += nuevas;
            endInsertRows();
        }
    }
    if (fila < total)
        m_lector.start();
    else
        emit leidos();
}

bool TFiltroCuentas::coincide(int fila) const
{
    const QString &valor = m_valores[int(m_campo)].at(fila);
    return m_modo == EmpiezaPor ? valor.startsWith(m_texto, Qt::CaseInsensitive)
                                : valor.contains(m_texto, Qt::CaseInsensitive);
}

void TFiltroCuentas::reconstruir()
{
    m_filas.clear();
    if (!m_origen || m_texto.isEmpty())
        return;
    // Only rows already read are tested here; later rows are matched as leer_turno reads them.
    for (int fila = 0; fila < m_valores[int(m_campo)].size(); ++fila) {
        if (coincide(fila))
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
    // The rowCount check guards against a view asking for a row that a reset has just removed.
    if (!index.isValid() || !m_origen || index.row() >= rowCount())
        return {};
    // With a text, the view's row is an index into m_filas, which maps it to the source row;
    // without one, rows pass straight through.
    const int fila = m_texto.isEmpty() ? index.row() : m_filas.at(index.row());
    return m_origen->index(fila, index.column()).data(role);
}

QVariant TFiltroCuentas::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Vertical headers come from the base class, numbering the filter's own rows rather than the
    // source's.
    if (!m_origen || orientation == Qt::Vertical)
        return QAbstractTableModel::headerData(section, orientation, role);
    return m_origen->headerData(section, orientation, role);
}

namespace {
QString condicion_purga(bool por_alta)
{
    return por_alta ? QStringLiteral(" AND alta < ?") : QStringLiteral(" AND ultima < ?");
}
} // namespace

qint64 contar_purga(Database &db, bool por_alta, qint64 dia)
{
    bool ok = false;
    const QVariant n =
        db.scalar(QStringLiteral("SELECT count(*) FROM cuentas WHERE tipo <> '9'") + condicion_purga(por_alta), {dia}, &ok);
    // -1 separates a failed count from a real zero.
    return ok ? n.toLongLong() : -1;
}

TPurgaCuentas purgar_cuentas(Database &db, bool por_alta, qint64 dia,
                             const std::function<bool(const QString &)> &en_uso)
{
    TPurgaCuentas r;
    const QString condicion = condicion_purga(por_alta);
    Transaction t(db);
    Statement filas = db.query(QStringLiteral("SELECT Login FROM cuentas WHERE tipo <> '9'") + condicion
                                   + QStringLiteral(" ORDER BY Login"),
                               {dia});
    // A null en_uso marks nothing as in use, so the delete below goes ahead.
    while (filas.next())
        if (en_uso && en_uso(filas.text(0)))
            r.en_uso << filas.text(0);
    // An error while stepping the selection returns before the commit, with nothing deleted.
    if (!filas.ok()) {
        r.ok = false;
        r.error = filas.error();
        return r;
    }
    // The delete repeats the selection's condition inside the same transaction, so it removes the
    // rows just checked. Any account in use cancels the whole purge.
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
        // A failed commit deletes nothing, so the count read from changes() is reset to 0.
        r.borradas = 0;
    }
    return r;
}
