/*
 * Each lookup runs one scalar query through datos.db(). A count above zero answers the yes-or-no
 * questions, and the group lookups return the single column asked for.
 */
#include "ConsultasPuestos.h"

#include "Umdatos.h"

namespace ConsultasPuestos {

bool hay_puestos(TDatos &datos)
{
    return datos.db().scalar(QStringLiteral("SELECT COUNT(*) FROM puestos")).toLongLong() > 0;
}

bool hay_grupos(TDatos &datos)
{
    return datos.db().scalar(QStringLiteral("SELECT COUNT(*) FROM Grupos")).toLongLong() > 0;
}

bool existe_puesto(TDatos &datos, qint32 npuesto)
{
    // Any nonzero count converts to true.
    return datos.db().scalar(QStringLiteral("SELECT COUNT(*) FROM puestos WHERE npuesto = ?"), {npuesto}).toBool();
}

QString nombre_grupo(TDatos &datos, qint64 id)
{
    return datos.db().scalar(QStringLiteral("SELECT Nombre FROM Grupos WHERE ID = ?"), {id}).toString();
}

qint64 id_grupo(TDatos &datos, const QString &nombre)
{
    return datos.db().scalar(QStringLiteral("SELECT ID FROM Grupos WHERE Nombre = ?"), {nombre}).toLongLong();
}

} // namespace ConsultasPuestos
