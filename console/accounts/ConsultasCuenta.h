#pragma once

#include <QString>

class Database;
class Statement;

// The statements of the account windows over cuentas: one account read or deleted by its
// login, and the rows the labels print.
namespace ConsultasCuenta {

// Deletes the account's row; its journal rows stay. False when the database refuses it.
bool eliminar(Database &db, const QString &login);

// The password and the time credit (seconds) of the credentials receipt. False when no row
// has the login; error then holds the statement's failure, if any.
bool credenciales(Database &db, const QString &login, QString *pass, qint64 *tiempo, QString *error);

// The account's e-mail address as stored; empty when there is none.
QString email(Database &db, const QString &login);

// What a top-up window shows of the account: its login as stored, its name and its time
// (BonoTiempo) or print (BonoCopias) balance.
struct Saldo
{
    QString login;
    QString nombre;
    qint64 saldo = 0;
};
enum class Credito { Tiempo, Copias };
// False when no row has the login.
bool saldo(Database &db, const QString &login, Credito credito, Saldo *fila);

// The labels' rows: every account but the hidden ones, sorted by login or by name, and the
// sort column ("LOGIN" or "NOMBRE").
Statement etiquetas(Database &db, bool por_nombre);
QString columna_etiquetas(bool por_nombre);

} // namespace ConsultasCuenta
