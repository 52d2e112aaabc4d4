#pragma once

#include "VentaCredito.h"

#include <QString>

class TCuentas;
class TDatos;
class TUsosCuenta;

// A sale with its effect on the account's running use at a station, which the accounts
// announce through TUsosCuenta and the station side applies.
namespace SesionCuenta {

// A sale (VentaCredito) with its effect on the running use: the new balance, its journal row,
// the record's new credit and the station's row are written in one transaction, so that a
// console that dies after the sale finds the use with what was sold. usos may be null (no
// station side). Nothing is written, and the record keeps what it held, unless it all is.
VentaCredito::Resultado vender_tiempo(TUsosCuenta *usos, TDatos &datos, TCuentas &cuentas, const QString &login,
                                      const QString &concepto, double cantidad, qint64 minutos,
                                      QString *error = nullptr);
VentaCredito::Resultado vender_copias(TUsosCuenta *usos, TDatos &datos, TCuentas &cuentas, const QString &login,
                                      const QString &concepto, qint64 cantidad, qint64 num_copias,
                                      QString *error = nullptr);

} // namespace SesionCuenta
