#pragma once

#include "Trabajo.h"

#include <QList>
#include <QString>

#include <vector>

class Database;

// The print monitor's jobs in the database (table trabajos_impresion), so that held, released
// and printed jobs outlive a restart and a station's confirmation still finds its job. A
// database made before the table existed gets it when the jobs are first read. Each write is
// one statement; the caller puts it in the transaction of the change it belongs to.
class TTrabajosGuardados
{
public:
    explicit TTrabajosGuardados(Database &db) : m_db(db) {}

    // Creates the table when it is missing, then reads every stored job: the held ones in order
    // of arrival, then the printed ones in their order.
    bool leer(std::vector<TTrabajo> &trabajos, QString *error);
    // A held job; its row number goes to trabajo.fila.
    bool insertar(TTrabajo &trabajo, QString *error);
    // The job as printed on day (day number), no reprint pending; the first time (primera) it
    // goes last in the printed list, printed again it keeps its place.
    bool impreso(const TTrabajo &trabajo, qint32 dia, bool primera, QString *error);
    // A reprint asked (or, pedido false, not asked after all).
    bool reimprimir(const TTrabajo &trabajo, bool pedido, QString *error);
    // The job's release queued for its station, or not.
    bool liberado(const TTrabajo &trabajo, QString *error);
    bool resumen(const TTrabajo &trabajo, QString *error);
    bool borrar(const QList<qint64> &filas, QString *error);
    // Every held job of a printer, or every printed job.
    bool borrar_retenidos(const QString &impresora, QString *error);
    bool borrar_impresos(QString *error);

private:
    bool preparar(QString *error);
    bool actualizar(const QString &sql, const QVariantList &valores, QString *error);

    Database &m_db;
    bool m_preparada = false;
};
