#include "SesionCuenta.h"

#include "Ucuentas.h"
#include "Umdatos.h"
#include "UsosCuenta.h"

#include <functional>

namespace SesionCuenta {

namespace {

// After a sale in the open transaction unidad: the running use of the account changes and
// its station's row is written in that transaction, which is then committed. When any of it
// fails the record gets back what it held and the sale is reported as refused by the database.
VentaCredito::Resultado con_la_sesion(TUsosCuenta *usos, TDatos &datos, TCuentas &cuentas, Transaction &unidad,
                                      const TUsosCuenta::Venta &venta, VentaCredito::Resultado r, QString *error)
{
    const auto confirmar = [&unidad] { return unidad.commit(); };
    bool ok = unidad.ok();
    if (ok)
        ok = usos ? usos->anunciar_venta(venta, datos, cuentas, confirmar, error) : confirmar();
    if (!ok) {
        if (error && error->isEmpty())
            *error = datos.ultimoError();
        r.rechazo = VentaCredito::Rechazo::BaseDatos;
    }
    return r;
}

VentaCredito::Resultado sin_transaccion(TDatos &datos, QString *error)
{
    VentaCredito::Resultado r;
    r.rechazo = VentaCredito::Rechazo::BaseDatos;
    if (error)
        *error = datos.ultimoError();
    return r;
}

// A sale made by vender in its own transaction, which the running use of the account then joins
// (con_la_sesion).
VentaCredito::Resultado en_transaccion(TUsosCuenta *usos, TDatos &datos, TCuentas &cuentas, const QString &login,
                                       TUsosCuenta::Venta::Credito credito, QString *error,
                                       const std::function<VentaCredito::Resultado()> &vender)
{
    Transaction unidad(datos.db());
    if (!unidad.ok())
        return sin_transaccion(datos, error);
    const VentaCredito::Resultado r = vender();
    if (r.rechazo != VentaCredito::Rechazo::Ninguno)
        return r;
    const TUsosCuenta::Venta venta{credito, login, qint32(r.despues)};
    return con_la_sesion(usos, datos, cuentas, unidad, venta, r, error);
}

} // namespace

VentaCredito::Resultado vender_tiempo(TUsosCuenta *usos, TDatos &datos, TCuentas &cuentas, const QString &login,
                                      const QString &concepto, double cantidad, qint64 minutos, QString *error)
{
    return en_transaccion(usos, datos, cuentas, login, TUsosCuenta::Venta::Credito::Tiempo, error, [&] {
        return VentaCredito::vender_tiempo(datos, cuentas, login, concepto, cantidad, minutos, error);
    });
}

VentaCredito::Resultado vender_copias(TUsosCuenta *usos, TDatos &datos, TCuentas &cuentas, const QString &login,
                                      const QString &concepto, qint64 cantidad, qint64 num_copias, QString *error)
{
    return en_transaccion(usos, datos, cuentas, login, TUsosCuenta::Venta::Credito::Copias, error, [&] {
        return VentaCredito::vender_copias(datos, cuentas, login, concepto, cantidad, num_copias, error);
    });
}

} // namespace SesionCuenta
