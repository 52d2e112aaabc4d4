/*
 * Runs the single-statement queries the account windows need against cuentas, keyed by login. Each
 * one binds its values as parameters.
 */
#include "ConsultasCuenta.h"

#include "Database.h"

namespace ConsultasCuenta {

bool eliminar(Database &db, const QString &login)
{
    return db.exec(QStringLiteral("DELETE FROM cuentas WHERE Login = ?"), {login});
}

bool credenciales(Database &db, const QString &login, QString *pass, qint64 *tiempo, QString *error)
{
    Statement q = db.query(QStringLiteral("SELECT PASS, BONOTIEMPO FROM cuentas WHERE Login = ?"), {login});
    // No row and a failed query both return false; only a failure fills error, and only when error
    // is given.
    if (!q.next()) {
        if (!q.ok() && error)
            *error = q.error();
        return false;
    }
    *pass = q.text(0);
    *tiempo = q.value(1).toLongLong();
    return true;
}

QString email(Database &db, const QString &login)
{
    Statement q = db.query(QStringLiteral("SELECT EMAIL FROM cuentas WHERE Login = ?"), {login});
    // Empty both when the login is missing and when the query fails.
    return q.next() ? q.text(0) : QString();
}

bool saldo(Database &db, const QString &login, Credito credito, Saldo *fila)
{
    Statement q = db.query(credito == Credito::Tiempo
                               ? QStringLiteral("SELECT Login, Nombre, BonoTiempo FROM cuentas WHERE Login = ?")
                               : QStringLiteral("SELECT Login, Nombre, BonoCopias FROM cuentas WHERE Login = ?"),
                           {login});
    if (!q.next())
        return false;
    fila->login = q.text(0);
    fila->nombre = q.text(1);
    fila->saldo = q.intValue(2);
    return true;
}

QString columna_etiquetas(bool por_nombre)
{
    // Only these two fixed names ever reach the ORDER BY clause built from this value.
    return por_nombre ? QStringLiteral("NOMBRE") : QStringLiteral("LOGIN");
}

Statement etiquetas(Database &db, bool por_nombre)
{
    // The sort column is one of the two names above; the hidden type is bound.
    return db.query(QStringLiteral("SELECT Login,Pass,Nombre,Dir,Localidad,Provincia,CP,DNI from cuentas "
                                   "WHERE tipo <> ? ORDER BY %1").arg(columna_etiquetas(por_nombre)),
                    {QStringLiteral("9")});
}

} // namespace ConsultasCuenta
