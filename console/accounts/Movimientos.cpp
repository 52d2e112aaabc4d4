/*
 * Reads the day's unaccounted rows of movcuentas into display texts for the movements list, and
 * marks movements accounted by setting CONTA to 1, either one movement by ID or all at once.
 */
#include "Movimientos.h"

#include "Database.h"
#include "DayNumber.h"
#include "DuracionTexto.h"

#include <QLocale>
#include <QTime>

namespace Movimientos {

namespace {

QString saldo_tiempo(const QVariant &v)
{
    const qint64 s = v.toLongLong();
    // Non-negative balances are narrowed to 32 bits for segundos_a_texto.
    return s < 0 ? QStringLiteral("---") : segundos_a_texto(qint32(s));
}

} // namespace

QList<TFilaMovimiento> de_hoy(Database &db, const QDate &hoy, bool inf, QString *error)
{
    QList<TFilaMovimiento> filas;
    Statement q = db.query(QStringLiteral("SELECT ID, TIPOMOV, CUENTA, FECHA, HORA, CONCEPTO, SALDOTI_ANT_BONO, "
                                          "SALDOTI_MOV, SALDOTI_FIN_BONO FROM movcuentas "
                                          "WHERE FECHA = ? AND CONTA = 0 ORDER BY ID"),
                           {DayNumber::fromDate(hoy)});
    const QLocale local;
    while (q.next()) {
        TFilaMovimiento f;
        f.id = q.intValue(0);
        f.tipomov = int(q.intValue(1));
        // HORA holds seconds from midnight: 3725 shows as 01:02:05.
        f.textos << q.text(2) << local.toString(DayNumber::toDate(int(q.intValue(3))), QLocale::ShortFormat)
                 << QTime(0, 0).addSecs(int(q.intValue(4))).toString(QStringLiteral("HH:mm:ss")) << q.text(5);
        // A null opening balance means no balances are kept, so the row has only four texts. For
        // time movements the opening and closing balances show as durations, and the movement
        // shows as stored.
        if (!q.value(6).isNull()) {
            if (f.tipomov == 0)
                f.textos << saldo_tiempo(q.value(6)) << q.text(7) << saldo_tiempo(q.value(8));
            else
                f.textos << q.text(6) << q.text(7) << q.text(8);
        }
        // The query returns ascending IDs, so appending keeps the oldest first and prepending
        // gives the newest first.
        if (inf)
            filas.append(f);
        else
            filas.prepend(f);
    }
    // Rows read before a failure are still returned.
    if (!q.ok() && error)
        *error = q.error();
    return filas;
}

bool contabilizar(Database &db, qint64 id)
{
    return db.exec(QStringLiteral("UPDATE movcuentas SET CONTA = 1 WHERE ID = ?"), {id});
}

bool contabilizar_todos(Database &db)
{
    return db.exec(QStringLiteral("UPDATE movcuentas SET CONTA = 1 WHERE CONTA = 0"));
}

} // namespace Movimientos
