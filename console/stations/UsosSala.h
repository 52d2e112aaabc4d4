#pragma once

#include "UsosCuenta.h"

#include <QString>

class TCuentas;
class TDatos;
class TSala;

// What a sale or a top-up does to the account's running use at a station: the station side of
// TUsosCuenta. The record is the first whose account is the login, letter case ignored (a
// station keeps the login as typed).
namespace UsosSala {

// Time: for a use that counts down (kind "1" or "2") the record's credit follows the new one
// at once; when the allowed-time computation allows the login, the granted time becomes the
// smaller of what it allows and the credit, the time already used being kept. Whatever the
// kind, "_OFFGNIP" is queued to the station. False when no use has that account.
bool actualizar_sesion_tiempo(TSala &sala, TCuentas &cuentas, const QString &login, qint32 nuevo_saldo);

// Copies: the record's print credit becomes the new balance; nothing is queued.
bool actualizar_sesion_copias(TSala &sala, const QString &login, qint32 nuevo_saldo);

// A sale announced by the accounts (TUsosCuenta::anunciar_venta): the change above applied to
// the running use and its station's row written in the sale's transaction, then confirmar.
bool aplicar_venta(TSala &sala, const TUsosCuenta::Venta &venta, TDatos &datos, TCuentas &cuentas,
                   const std::function<bool()> &confirmar, QString *error);

} // namespace UsosSala
