#pragma once

#include <QString>

class TCuentas;
class TSala;

// What a confirmed top-up does to the account's running use at a station. The record is the
// first whose account is the login, letter case ignored (a station keeps the login as typed).
namespace SesionCuenta {

// Time: for a use that counts down (kind "1" or "2") the record's credit follows the new one
// at once; when the allowed-time computation allows the login, the granted time becomes the
// smaller of what it allows and the credit, the time already used being kept. Whatever the
// kind, "_OFFGNIP" is queued to the station. False when no use has that account.
bool actualizar_sesion_tiempo(TSala &sala, TCuentas &cuentas, const QString &login, qint32 nuevo_saldo);

// Copies: the record's print credit becomes the new balance; nothing is queued.
bool actualizar_sesion_copias(TSala &sala, const QString &login, qint32 nuevo_saldo);

} // namespace SesionCuenta
