// The data module's statements behind the main window's views.
#include "Umdatos.h"

namespace {

// Rows of an identifier and a name.
QList<TDatos::Elemento> elementos(Database &db, const QString &sql)
{
    // Column 0 is taken as the id and column 1 as the name.
    QList<TDatos::Elemento> filas;
    Statement q = db.query(sql);
    while (q.next())
        filas.append({qint32(q.intValue(0)), q.text(1)});
    return filas;
}

} // namespace

QList<TDatos::FilaPuesto> TDatos::puestos_vista(qint32 grupo)
{
    QList<FilaPuesto> filas;
    Statement q = m_db.query(QStringLiteral(
        "SELECT p.npuesto, p.ip, p.host, p.libre, p.grupo, g.Nombre FROM puestos p "
        "LEFT JOIN Grupos g ON g.ID = p.grupo ORDER BY p.npuesto"));
    // Every station is read and filtered here rather than in SQL; grupo -1 keeps every row.
    while (q.next()) {
        const qint32 g = qint32(q.intValue(4));
        if (grupo != -1 && g != grupo)
            continue;
        // libre is true only for the text 1. Group 0 gets an empty name whatever Grupos holds, and
        // a group missing from Grupos gets an empty one through the LEFT JOIN.
        filas.append({qint32(q.intValue(0)), q.text(1), q.text(2), q.text(3) == QLatin1String("1"), g,
                      g == 0 ? QString() : q.text(5)});
    }
    return filas;
}

QStringList TDatos::numeros_puestos()
{
    return m_db.texts(QStringLiteral("SELECT npuesto FROM puestos ORDER BY NPuesto"));
}

QList<TDatos::Elemento> TDatos::grupos_vista()
{
    return elementos(m_db, QStringLiteral("SELECT ID, Nombre FROM Grupos ORDER BY rowid"));
}

QList<TDatos::Elemento> TDatos::operadores_vista()
{
    return elementos(m_db, QStringLiteral("SELECT ID, NOMBRE FROM operadores ORDER BY ID"));
}

bool TDatos::cambiar_grupo_puesto(qint32 npuesto, qint32 grupo)
{
    // Returns the statement's success; a station number with no row changes nothing.
    return m_db.exec(QStringLiteral("UPDATE puestos SET grupo = ? WHERE npuesto = ?"), {grupo, npuesto});
}

bool TDatos::hay_cuentas()
{
    // True as soon as cuentas has one row.
    Statement q = m_db.query(QStringLiteral("SELECT 1 FROM cuentas LIMIT 1"));
    return q.next();
}
