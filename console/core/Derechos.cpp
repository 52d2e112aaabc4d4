/*
 * Answers whether the current operator holds a right by reading one Boolean column of the
 * operadores table, and maps the numbered account and station-action checks to those column names.
 * Only consultar touches the database. The two static mappings return an empty name for numbers
 * that ask for nothing, and consultar grants an empty name.
 */
#include "Derechos.h"

#include "Umdatos.h"

#include <QStringList>

namespace {

// Indexed by the account operation number, 0 to 11.
const QStringList &columnasCuentas()
{
    static const QStringList columnas = {
        QStringLiteral("CUEADD"),    QStringLiteral("CUEMOD"),     QStringLiteral("CUEELI"),
        QStringLiteral("CUECRE"),    QStringLiteral("CUECOP"),     QStringLiteral("EDITCAT"),
        QStringLiteral("PRINTLABEL1"), QStringLiteral("READTAR"),  QStringLiteral("RECORDTAR"),
        QStringLiteral("IMPLOGPAS"), QStringLiteral("DELCUECAD"),  QStringLiteral("MODFECHACAD"),
    };
    return columnas;
}

} // namespace

TDerechos::Resultado TDerechos::consultar(const QString &columna) const
{
    if (columna.isEmpty())
        return Resultado::Concedido;
    Database &db = m_datos.db();
    // The column name is one of the code's own; the operator's name is bound.
    if (!db.columns(QStringLiteral("operadores")).contains(columna))
        return Resultado::Denegado;
    // When several rows carry that name, the one with the lowest ID decides.
    Statement fila = db.query(QStringLiteral("SELECT [%1] FROM operadores WHERE NOMBRE = ? ORDER BY ID LIMIT 1")
                                  .arg(columna),
                              {m_operador});
    // No matching row is reported apart from a refusal.
    if (!fila.next())
        return Resultado::SinOperador;
    return fila.boolValue(0) ? Resultado::Concedido : Resultado::Denegado;
}

QString TDerechos::columna_cuentas(uint operacion)
{
    // A number past the list, such as 12, gives an empty name.
    return operacion < uint(columnasCuentas().size()) ? columnasCuentas().at(int(operacion)) : QString();
}

QString TDerechos::columna_accion(OperacionAccion operacion)
{
    switch (operacion) {
    case OperacionAccion::Apagar1: return QStringLiteral("APAGA1");
    case OperacionAccion::Apagar2: return QStringLiteral("APAGA2");
    case OperacionAccion::Apagar3: return QStringLiteral("APAGA3");
    case OperacionAccion::SinDerecho: return {};
    case OperacionAccion::Administrador: return QStringLiteral("DESADM");
    case OperacionAccion::DetenerContador: return QStringLiteral("DETCONT");
    case OperacionAccion::Visor: return QStringLiteral("OCULARO");
    case OperacionAccion::ApagarTodos: return QStringLiteral("APAGATODOS");
    case OperacionAccion::Desactivar: return QStringLiteral("DESACTIVA");
    case OperacionAccion::Activar: return QStringLiteral("ACTIVA");
    }
    return {};
}

QString TDerechos::texto_rechazo(const QString &noPermiso) const
{
    return m_operador + QLatin1String(":\r\r") + noPermiso;
}
