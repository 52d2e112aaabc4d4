#include "SesionCuenta.h"

#include "RegistroPuestos.h"
#include "Sala.h"
#include "TiposCuenta.h"
#include "Uclient.h"
#include "Ucuentas.h"
#include "Umdatos.h"

#include <functional>
#include <limits>
#include <optional>

namespace SesionCuenta {

namespace {

TTareaCliente *buscar(TListaPuestos::Bloqueo &bloqueo, const QString &login)
{
    for (TTareaCliente *p : bloqueo) {
        if (!p->cuenta_sesion.isEmpty() && p->cuenta_sesion.compare(login, Qt::CaseInsensitive) == 0)
            return p;
    }
    return nullptr;
}

qint32 a32(qint64 v)
{
    return qint32(qBound(qint64(0), v, qint64(std::numeric_limits<qint32>::max())));
}

// The record's part of a time top-up.
void extender(TCuentas &cuentas, TTareaCliente &p, qint32 nuevo_saldo)
{
    if (!TipoCuenta::cuenta_atras(p.tipo_cuenta))
        return;
    // The end of the use charges from the record's credit less what a deactivation has
    // already charged, so that part is added back: nothing is charged twice or refunded.
    const qint64 credito = qint64(nuevo_saldo) + p.segundos_cobrados;
    p.credito_segundos = a32(credito);
    qint32 segundos = p.credito_segundos;
    int resultado = 0;
    if (cuentas.tiempo_permitido(p.cuenta_sesion, segundos, resultado)
        && resultado == TTiempoPermitido::Permitido) {
        const qint64 usado = qint64(p.segundos_concedidos) * 1000 - p.tiempo_ms;
        const qint64 concedidos = segundos > 0 ? qMin<qint64>(segundos, credito) : credito;
        p.segundos_concedidos = a32(concedidos);
        p.tiempo_ms = qMax(qint64(0), qint64(p.segundos_concedidos) * 1000 - usado);
    }
}

// After a sale in the open transaction unidad: the running use of the account changes and
// its station's row is written in that transaction, which is then committed. When any of it
// fails the record gets back what it held and the sale is reported as refused by the database.
VentaCredito::Resultado con_la_sesion(TSala *sala, TDatos &datos, Transaction &unidad, const QString &login,
                                      VentaCredito::Resultado r, const std::function<void(TTareaCliente &)> &cambio,
                                      bool offgnip, QString *error)
{
    std::optional<TListaPuestos::Bloqueo> bloqueo;
    TTareaCliente *p = nullptr;
    if (sala) {
        bloqueo.emplace(sala->lista_puestos);
        p = buscar(*bloqueo, login);
    }
    TTareaCliente::Uso antes;
    bool ok = unidad.ok();
    if (ok && p) {
        antes = p->uso();
        cambio(*p);
        ok = TRegistroPuestos(*sala, datos).guardar_puesto(*p, error);
    }
    if (!ok || !unidad.commit()) {
        if (p)
            p->devolver_uso(antes);
        if (error && error->isEmpty())
            *error = datos.ultimoError();
        r.rechazo = VentaCredito::Rechazo::BaseDatos;
        return r;
    }
    if (p) {
        if (offgnip)
            p->poner_orden(ORDEN_OFFGNIP);
        p->avisar(TTareaCliente::Cambio::Fila);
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

bool actualizar_sesion_tiempo(TSala &sala, TCuentas &cuentas, const QString &login, qint32 nuevo_saldo)
{
    auto bloqueo = sala.lista_puestos.bloquear();
    TTareaCliente *p = buscar(bloqueo, login);
    if (!p)
        return false;
    extender(cuentas, *p, nuevo_saldo);
    p->poner_orden(ORDEN_OFFGNIP);
    p->avisar(TTareaCliente::Cambio::Fila);
    return true;
}

bool actualizar_sesion_copias(TSala &sala, const QString &login, qint32 nuevo_saldo)
{
    auto bloqueo = sala.lista_puestos.bloquear();
    TTareaCliente *p = buscar(bloqueo, login);
    if (!p)
        return false;
    p->credito_copias = nuevo_saldo;
    p->avisar(TTareaCliente::Cambio::Fila);
    return true;
}

VentaCredito::Resultado vender_tiempo(TSala *sala, TDatos &datos, TCuentas &cuentas, const QString &login,
                                      const QString &concepto, double cantidad, qint64 minutos, QString *error)
{
    Transaction unidad(datos.db());
    if (!unidad.ok())
        return sin_transaccion(datos, error);
    const VentaCredito::Resultado r =
        VentaCredito::vender_tiempo(datos, cuentas, login, concepto, cantidad, minutos, error);
    if (r.rechazo != VentaCredito::Rechazo::Ninguno)
        return r;
    const qint32 saldo = qint32(r.despues);
    return con_la_sesion(sala, datos, unidad, login, r,
                         [&cuentas, saldo](TTareaCliente &p) { extender(cuentas, p, saldo); }, true, error);
}

VentaCredito::Resultado vender_copias(TSala *sala, TDatos &datos, TCuentas &cuentas, const QString &login,
                                      const QString &concepto, qint64 cantidad, qint64 num_copias, QString *error)
{
    Transaction unidad(datos.db());
    if (!unidad.ok())
        return sin_transaccion(datos, error);
    const VentaCredito::Resultado r =
        VentaCredito::vender_copias(datos, cuentas, login, concepto, cantidad, num_copias, error);
    if (r.rechazo != VentaCredito::Rechazo::Ninguno)
        return r;
    const qint32 saldo = qint32(r.despues);
    return con_la_sesion(sala, datos, unidad, login, r,
                         [saldo](TTareaCliente &p) { p.credito_copias = saldo; }, false, error);
}

} // namespace SesionCuenta
