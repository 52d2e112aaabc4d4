#pragma once

#include "VentaCredito.h"

#include <QString>

class TCuentas;
class TDatos;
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

// A sale (VentaCredito) with its effect on the running use: the new balance, its journal row,
// the record's new credit and the station's row are written in one transaction, so that a
// console that dies after the sale finds the use with what was sold. sala may be null (no
// station side). Nothing is written, and the record keeps what it held, unless it all is.
VentaCredito::Resultado vender_tiempo(TSala *sala, TDatos &datos, TCuentas &cuentas, const QString &login,
                                      const QString &concepto, double cantidad, qint64 minutos,
                                      QString *error = nullptr);
VentaCredito::Resultado vender_copias(TSala *sala, TDatos &datos, TCuentas &cuentas, const QString &login,
                                      const QString &concepto, qint64 cantidad, qint64 num_copias,
                                      QString *error = nullptr);

} // namespace SesionCuenta
