/*
 * Keeps print jobs, held and printed, in table trabajos_impresion. Every call first makes sure the
 * table exists, once per object, from the schema's own CREATE TABLE text. leer rebuilds TTrabajo
 * records, insertar gives a new one its row id in fila, and the updates and deletes work on that
 * id; a job whose fila is 0 was never stored, and calls for it succeed without writing. Failures
 * give the database's error text.
 */
#include "TrabajosGuardados.h"

#include "Database.h"
#include "Schema.h"

namespace {

const QString kTabla = QStringLiteral("trabajos_impresion");

bool fallo(const Database &db, QString *error)
{
    if (error)
        *error = db.lastError();
    return false;
}

// The table's statement as the schema has it, made to leave an existing table alone.
QString crear_tabla()
{
    const QString esquema = Schema::sql();
    const QString inicio = QStringLiteral("CREATE TABLE ") + kTabla + QStringLiteral(" (");
    const qsizetype desde = esquema.indexOf(inicio);
    const qsizetype hasta = desde < 0 ? -1 : esquema.indexOf(QStringLiteral(");"), desde);
    // No such statement, or no ");" after it: empty, which preparar reports.
    if (hasta < 0)
        return {};
    // 13 is the length of "CREATE TABLE ", so the text kept runs from the table's name through the
    // closing ");" (hasta + 2).
    return QStringLiteral("CREATE TABLE IF NOT EXISTS ") + esquema.mid(desde + 13, hasta + 2 - desde - 13);
}

} // namespace

bool TTrabajosGuardados::preparar(QString *error)
{
    // m_preparada limits the CREATE statement to one successful run per object.
    if (m_preparada)
        return true;
    const QString sql = crear_tabla();
    if (sql.isEmpty()) {
        if (error)
            *error = QStringLiteral("%1: not in the schema").arg(kTabla);
        return false;
    }
    if (!m_db.exec(sql))
        return fallo(m_db, error);
    m_preparada = true;
    return true;
}

bool TTrabajosGuardados::leer(std::vector<TTrabajo> &trabajos, QString *error)
{
    if (!preparar(error))
        return false;
    Statement q = m_db.query(QStringLiteral(
        "SELECT ID, NPuesto, Grupo, Cuenta, Impresora, Trabajo, Documento, Paginas, Copias, Fecha, Hora, "
        "Resumen, Impreso, Reimprimir, Dia, Liberado FROM trabajos_impresion ORDER BY Orden, ID"));
    // Rows are appended to trabajos, which is not cleared; serie and accion_puesto keep their
    // defaults.
    while (q.next()) {
        TTrabajo t;
        t.fila = q.intValue(0);
        t.num_puesto = qint32(q.intValue(1));
        t.nombre_grupo = q.text(2);
        t.cuenta_trabajo = q.text(3);
        t.nombre_impresora = q.text(4);
        t.id_trabajo = qint32(q.intValue(5));
        t.nombre_documento = q.text(6);
        t.num_paginas = qint32(q.intValue(7));
        t.copias_pedidas = qint32(q.intValue(8));
        t.fecha_texto = q.text(9);
        t.hora_texto = q.text(10);
        t.con_resumen = q.boolValue(11);
        t.impreso = q.boolValue(12);
        t.reimprimir = q.boolValue(13);
        t.dia_impreso = qint32(q.intValue(14));
        t.liberado = q.boolValue(15);
        trabajos.push_back(t);
    }
    // On a failed read the rows already appended stay in trabajos.
    if (!q.ok()) {
        if (error)
            *error = q.error();
        return false;
    }
    return true;
}

bool TTrabajosGuardados::insertar(TTrabajo &t, QString *error)
{
    if (!preparar(error))
        return false;
    if (!m_db.exec(QStringLiteral("INSERT INTO trabajos_impresion (NPuesto, Grupo, Cuenta, Impresora, Trabajo, "
                                  "Documento, Paginas, Copias, Fecha, Hora, Resumen, Liberado) "
                                  "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                   {t.num_puesto, t.nombre_grupo, t.cuenta_trabajo, t.nombre_impresora, t.id_trabajo,
                    t.nombre_documento, t.num_paginas, t.copias_pedidas, t.fecha_texto, t.hora_texto,
                    int(t.con_resumen), int(t.liberado)}))
        return fallo(m_db, error);
    // The later updates and deletes find the row by this id.
    t.fila = m_db.lastInsertId();
    return true;
}

bool TTrabajosGuardados::actualizar(const QString &sql, const QVariantList &valores, QString *error)
{
    if (!preparar(error))
        return false;
    // fallo is always false, so the result is whether exec succeeded.
    return m_db.exec(sql, valores) || fallo(m_db, error);
}

bool TTrabajosGuardados::impreso(const TTrabajo &t, qint32 dia, bool primera, QString *error)
{
    if (t.fila == 0)
        return true;
    // A reprint keeps its place in Orden: only the flag and the day change.
    if (!primera)
        return actualizar(QStringLiteral("UPDATE trabajos_impresion SET Reimprimir = 0, Dia = ? WHERE ID = ?"),
                          {dia, t.fila}, error);
    // The first print sets Orden one above the table's highest (1 when none is set), so leer
    // returns printed jobs in the order of their first print.
    return actualizar(QStringLiteral("UPDATE trabajos_impresion SET Impreso = 1, Reimprimir = 0, Dia = ?, "
                                     "Orden = (SELECT IFNULL(MAX(Orden), 0) + 1 FROM trabajos_impresion) WHERE ID = ?"),
                      {dia, t.fila}, error);
}

bool TTrabajosGuardados::reimprimir(const TTrabajo &t, bool pedido, QString *error)
{
    return t.fila == 0
        || actualizar(QStringLiteral("UPDATE trabajos_impresion SET Reimprimir = ? WHERE ID = ?"),
                      {int(pedido), t.fila}, error);
}

bool TTrabajosGuardados::liberado(const TTrabajo &t, QString *error)
{
    return t.fila == 0
        || actualizar(QStringLiteral("UPDATE trabajos_impresion SET Liberado = ? WHERE ID = ?"),
                      {int(t.liberado), t.fila}, error);
}

bool TTrabajosGuardados::resumen(const TTrabajo &t, QString *error)
{
    return t.fila == 0
        || actualizar(QStringLiteral("UPDATE trabajos_impresion SET Resumen = ? WHERE ID = ?"),
                      {int(t.con_resumen), t.fila}, error);
}

bool TTrabajosGuardados::borrar(const QList<qint64> &filas, QString *error)
{
    for (qint64 f : filas) {
        // Stops at the first failure without undoing the deletes before it; rows of 0 are skipped.
        if (f != 0 && !actualizar(QStringLiteral("DELETE FROM trabajos_impresion WHERE ID = ?"), {f}, error))
            return false;
    }
    return true;
}

bool TTrabajosGuardados::borrar_retenidos(const QString &impresora, QString *error)
{
    // COLLATE BINARY matches the printer name exactly, case included, whatever the column's
    // collation; only jobs not yet printed are deleted.
    return actualizar(QStringLiteral("DELETE FROM trabajos_impresion "
                                     "WHERE Impreso = 0 AND Impresora = ? COLLATE BINARY"),
                      {impresora}, error);
}

bool TTrabajosGuardados::borrar_impresos(QString *error)
{
    return actualizar(QStringLiteral("DELETE FROM trabajos_impresion WHERE Impreso = 1"), {}, error);
}
