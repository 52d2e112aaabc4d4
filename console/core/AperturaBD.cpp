/*
 * Brings a database file up to date before the console uses it. It rebuilds stale text indexes and
 * creates the indexes TDatos reports as pending, all in one transaction on a connection of its
 * own. Progress is weighted by rows: the text rebuild reports its own total, each pending index
 * adds its table's highest rowid, and the two are summed into one percentage. Cancellation is
 * checked between steps and, through an SQLite progress handler, inside long statements.
 */
#include "AperturaBD.h"
#include "ErrorOut.h"

#include "Database.h"
#include "DatabaseWork.h"
#include "Umdatos.h"

#include <sqlite3.h>

#include <algorithm>

namespace {

// The rows of the table an index is made on, as its weight in the progress.
qint64 filas_de(Database &db, const QString &tabla)
{
    bool ok = false;
    const qint64 n = db.scalar(QStringLiteral("SELECT max(rowid) FROM [%1]").arg(tabla), {}, &ok).toLongLong();
    // max(rowid) stands in for the row count. An empty table (NULL, read as 0) or a failed query
    // counts as 1, so every index adds some weight.
    return ok ? std::max<qint64>(1, n) : 1;
}

// SQLite progress handler: a nonzero return makes SQLite interrupt the statement that is running.
int preguntar(void *contexto)
{
    const auto *cancelado = static_cast<const AperturaBD::Cancelado *>(contexto);
    return (*cancelado)() ? 1 : 0;
}

} // namespace

namespace AperturaBD {

bool pendiente(Database &db)
{
    return db.textIndexesStale() || !TDatos::indices_pendientes(db).isEmpty();
}

bool poner_al_dia(const QString &ruta, const QString &clave, const Avance &avance, const Cancelado &cancelado,
                  QString *error)
{
    const BulkWrite escritura;   // the room's saves wait meanwhile
    Database db;
    if (db.open(ruta, clave, Database::TextIndexes::Later) != Database::OpenResult::Ok)
        return fail(error, db.lastError().isEmpty() ? QStringLiteral("cannot open %1").arg(ruta) : db.lastError());
    Cancelado parar = cancelado ? cancelado : [] { return false; };
    ::sqlite3_progress_handler(db.handle(), 20000, preguntar, &parar);
    const auto avanzar = [&avance](qint64 hecho, qint64 total) {
        if (avance)
            avance(int(std::clamp<qint64>(total > 0 ? hecho * 100 / total : 100, 0, 100)));
    };

    const QList<TDatos::IndicePendiente> indices = TDatos::indices_pendientes(db);
    qint64 pesoIndices = 0;
    for (const TDatos::IndicePendiente &i : indices)
        pesoIndices += filas_de(db, i.tabla);
    bool hecho = false;
    {
        Transaction unidad(db);
        qint64 pesoTextos = 0;
        hecho = unidad.ok()
            && (!db.textIndexesStale() || db.rebuildTextIndexes([&](qint64 d, qint64 total) {
                   pesoTextos = total;
                   avanzar(d, total + pesoIndices);
                   return !parar();
               }));
        qint64 d = pesoTextos;
        for (const TDatos::IndicePendiente &i : indices) {
            if (!hecho)
                break;
            avanzar(d, pesoTextos + pesoIndices);
            hecho = !parar() && db.exec(i.sql);
            d += filas_de(db, i.tabla);
        }
        hecho = hecho && !parar() && unidad.commit();
    }
    ::sqlite3_progress_handler(db.handle(), 0, nullptr, nullptr);
    if (!hecho)
        return fail(error, parar() ? QStringLiteral("cancelled") : db.lastError());
    avanzar(1, 1);
    return true;
}

} // namespace AperturaBD
