/*
 * Gives the personal-card dialog an account lookup that works without a grid, and reads one row of
 * Cuentas by login for a card write.
 */
#include "CuentaActual.h"

#include "Umdatos.h"

TCuentaActual cuenta_de_consulta(TDatos &datos)
{
    TCuentaActual c;
    // There is no current row, so login always gives an empty string.
    c.login = [] { return QString(); };
    c.localizar = [&datos](const QString &login) {
        Statement q = datos.QSQLCuentas();
        // Scans the whole accounts query and returns true at the first row whose Login equals the
        // argument.
        while (q.next())
            if (q.value(QStringLiteral("Login")).toString() == login)
                return true;
        return false;
    };
    return c;
}

std::optional<TFilaCuenta> leer_fila_cuenta(TDatos &datos, const QString &login)
{
    Statement q = datos.db().query(QStringLiteral("SELECT * FROM Cuentas WHERE Login = ?"), {login});
    // Returns nullopt when no row has the login. When logins repeat, only the first row returned
    // is used.
    if (!q.next())
        return std::nullopt;
    return TFilaCuenta{q.value(QStringLiteral("Login")).toString(), q.value(QStringLiteral("Pass")).toString(),
                       q.value(QStringLiteral("Nombre")).toString()};
}
