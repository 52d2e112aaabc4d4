/*
 * Archives and purges the working database. Purga::ejecutar holds a BulkWrite for its whole run,
 * disconnects the data module, and copies the working file to the archive name in the database
 * folder. It then reconnects to the working database, runs purgar, disconnects and compacts the
 * file. Progress and cancellation go through the optional Avisos callbacks, with short keys
 * marking each stage. A failed compaction still returns Completada; compactada() and error()
 * report it.
 */
#include "Replica.h"

#include "ArchivoSeguro.h"
#include "Compactacion.h"
#include "DatabaseName.h"
#include "DatabaseWork.h"
#include "Paths.h"
#include "Umdatos.h"

#include <QDir>
#include <QFileInfo>

namespace Replica {

Nombre validar_nombre(const QString &nombre, const QString &carpeta)
{
    // Checked in order: empty, then a separator, "..", or NUL, then an existing file. Any "..",
    // even inside a name such as "a..b", is refused.
    if (nombre.isEmpty())
        return Nombre::Vacio;
    if (nombre.contains(QLatin1Char('/')) || nombre.contains(QLatin1Char('\\'))
        || nombre.contains(QLatin1String("..")) || nombre.contains(QChar(0)))
        return Nombre::FueraDeCarpeta;
    if (QFileInfo::exists(Paths::resolveIn(carpeta, nombre + QStringLiteral(".mdb"))))
        return Nombre::Existe;
    return Nombre::Valido;
}

void Purga::linea(const char *clave)
{
    // Each callback is optional; an empty one is skipped.
    if (m_avisos.linea)
        m_avisos.linea(QLatin1String(clave));
}

Resultado Purga::ejecutar(const QString &bd_origen, const QString &archivo, const QString &clave,
                          const Opciones &opciones)
{
    const BulkWrite escritura;   // the room's saves wait meanwhile
    // Reset so nothing from an earlier run is reported.
    m_error.clear();
    m_compactada = false;
    linea("esp");
    m_datos.desconectar();
    const QString carpeta = Paths::databaseFolder();
    if (!ArchivoSeguro::copiar(Paths::resolveIn(carpeta, bd_origen),
                               QDir(carpeta).filePath(archivo + QStringLiteral(".mdb")), &m_error))
        return Resultado::CopiaFallida;
    // A failed connection keeps the data module's error and leaves it disconnected.
    if (m_datos.conectar(bd_origen, clave) != Database::OpenResult::Ok) {
        m_error = m_datos.ultimoError();
        m_datos.desconectar();
        return Resultado::Fallida;
    }
    const Resultado resultado = purgar(opciones);
    m_datos.desconectar();
    if (resultado != Resultado::Completada)
        return resultado;
    QString error;
    // The purged working database is compacted, not the archive, with the same key as both old and
    // new.
    m_compactada = Compactacion::compactar_fichero_bd(clave, clave, bd_origen, &error);
    if (!m_compactada)
        m_error = error;
    return Resultado::Completada;
}

// The dated walk deletes the lines of each ticket, then the tickets: one transaction, which
// Cancel rolls back whole.
bool Purga::purgar_tickets(const Opciones &opciones, bool *cancelada)
{
    Database &db = m_datos.db();
    Transaction transaccion(db);
    // Without a date every ticket and every ticket line is deleted, then committed together.
    if (!opciones.porFecha) {
        return db.exec(QStringLiteral("delete FROM ticket")) && db.exec(QStringLiteral("delete FROM lintick"))
            && transaccion.commit();
    }
    linea("c00");
    QList<qint64> tickets;
    // The ids are collected first so each ticket's lines can be deleted one by one before the
    // tickets themselves.
    Statement filas = db.query(QStringLiteral("select id_tick  from ticket where fecha < ?"), {opciones.fecha});
    while (filas.next())
        tickets << filas.intValue(0);
    if (!filas.ok())
        return false;
    if (m_avisos.mostrarProgreso)
        m_avisos.mostrarProgreso(tickets.isEmpty() ? 100 : int(tickets.size()));
    int n = 0;
    for (const qint64 id : std::as_const(tickets)) {
        if (!m_datos.ADOCommand(id))
            return false;
        if (m_avisos.progreso)
            m_avisos.progreso(++n);
        // Cancellation is asked after each ticket. It returns true with cancelada set, so purgar
        // reports Cancelada and not a database failure.
        if (m_avisos.cancelado && m_avisos.cancelado()) {
            *cancelada = true;
            return true;   // the transaction goes without commit
        }
    }
    // The tickets go after their lines, with the same date condition.
    if (!db.exec(QStringLiteral("DELETE from ticket where fecha < ?"), {opciones.fecha}))
        return false;
    if (m_avisos.progreso)
        m_avisos.progreso(tickets.isEmpty() ? 100 : int(tickets.size()));
    return transaccion.commit();
}

Resultado Purga::purgar(const Opciones &opciones)
{
    Database &db = m_datos.db();
    if (opciones.tickets) {
        bool cancelada = false;
        const bool hecho = purgar_tickets(opciones, &cancelada);
        // Cancellation is checked before success, because a cancelled walk also returns true.
        if (cancelada)
            return Resultado::Cancelada;
        if (!hecho) {
            m_error = db.lastError();
            return Resultado::Fallida;
        }
        linea("c0");
    }
    if (opciones.movcuentas) {
        // The movement deletions run one after the other. A failure stops the rest, while a ticket
        // purge already committed stays.
        if (!borrar_filas(opciones, QStringLiteral("delete FROM movcuentas WHERE movcuentas.fecha < ?"),
                          QStringLiteral("delete FROM movcuentas")))
            return Resultado::Fallida;
        linea("c1");
    }
    if (opciones.movtpv) {
        if (!borrar_filas(opciones, QStringLiteral("delete FROM movtpv WHERE fecha < ?"),
                          QStringLiteral("delete FROM movtpv")))
            return Resultado::Fallida;
        linea("c21");
    }
    return Resultado::Completada;
}

bool Purga::borrar_filas(const Opciones &opciones, const QString &por_fecha, const QString &todas)
{
    Database &db = m_datos.db();
    const bool hecho = opciones.porFecha ? db.exec(por_fecha, {opciones.fecha}) : db.exec(todas);
    if (!hecho)
        m_error = db.lastError();
    return hecho;
}

} // namespace Replica
