#include "CuentaActual.h"

#include "Umdatos.h"

TCuentaActual cuenta_de_consulta(TDatos &datos)
{
    TCuentaActual c;
    c.login = [] { return QString(); };
    c.localizar = [&datos](const QString &login) {
        Statement q = datos.QSQLCuentas();
        while (q.next())
            if (q.value(QStringLiteral("Login")).toString() == login)
                return true;
        return false;
    };
    return c;
}
