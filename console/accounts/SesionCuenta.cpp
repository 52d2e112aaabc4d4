#include "SesionCuenta.h"

#include "Ucuentas.h"
#include "Umdatos.h"
#include "UsosCuenta.h"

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

} // namespace

VentaCredito::Resultado vender_tiempo(TUsosCuenta *usos, TDatos &datos, TCuentas &cuentas, const QString &login,
                                      const QString &concepto, double cantidad, qint64 minutos, QString *error)
{
    Transaction unidad(datos.db());
    if (!unidad.ok())
        return sin_transaccion(datos, error);
    const VentaCredito::Resultado r =
        VentaCredito::vender_tiempo(datos, cuentas, login, concepto, cantidad, minutos, error);
    if (r.rechazo != VentaCredito::Rechazo::Ninguno)
        return r;
    const TUsosCuenta::Venta venta{TUsosCuenta::Venta::Credito::Tiempo, login, qint32(r.despues)};
    return con_la_sesion(usos, datos, cuentas, unidad, venta, r, error);
}

VentaCredito::Resultado vender_copias(TUsosCuenta *usos, TDatos &datos, TCuentas &cuentas, const QString &login,
                                      const QString &concepto, qint64 cantidad, qint64 num_copias, QString *error)
{
    Transaction unidad(datos.db());
    if (!unidad.ok())
        return sin_transaccion(datos, error);
    const VentaCredito::Resultado r =
        VentaCredito::vender_copias(datos, cuentas, login, concepto, cantidad, num_copias, error);
    if (r.rechazo != VentaCredito::Rechazo::Ninguno)
        return r;
    const TUsosCuenta::Venta venta{TUsosCuenta::Venta::Credito::Copias, login, qint32(r.despues)};
    return con_la_sesion(usos, datos, cuentas, unidad, venta, r, error);
}

} // namespace SesionCuenta
