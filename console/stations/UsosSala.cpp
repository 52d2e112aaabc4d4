/*
 * Applies an account's new credit to the station record of its open use: a time top-up, a copies
 * top-up, or a sale that is saved and confirmed along with the record. Each finds the record by
 * login under the station list's lock and announces the change of its row. A time top-up also ends
 * the low-time signal on the station.
 */
#include "UsosSala.h"

#include "RegistroPuestos.h"
#include "Sala.h"
#include "TiposCuenta.h"
#include "Uclient.h"
#include "Ucuentas.h"

#include <limits>

namespace UsosSala {

namespace {

TTareaCliente *buscar(TListaPuestos::Bloqueo &bloqueo, const QString &login)
{
    // The first record whose account equals the login, ignoring case; records with no account are
    // skipped.
    for (TTareaCliente *p : bloqueo) {
        if (!p->cuenta_sesion.isEmpty() && p->cuenta_sesion.compare(login, Qt::CaseInsensitive) == 0)
            return p;
    }
    return nullptr;
}

qint32 a32(qint64 v)
{
    // Clamps to 0..INT32_MAX: 3000000000 gives 2147483647, and -5 gives 0.
    return qint32(qBound(qint64(0), v, qint64(std::numeric_limits<qint32>::max())));
}

// The record's part of a time top-up.
void extender(TCuentas &cuentas, TTareaCliente &p, qint32 nuevo_saldo)
{
    // Only countdown accounts hold a time credit.
    if (!TipoCuenta::cuenta_atras(p.tipo_cuenta))
        return;
    // The record's credit stands for the whole use, as at login: what a deactivation has
    // already charged is added back, since the granted time counts the whole use too.
    const qint64 credito = qint64(nuevo_saldo) + p.segundos_cobrados;
    p.credito_segundos = a32(credito);
    qint32 segundos = p.credito_segundos;
    int resultado = 0;
    if (cuentas.tiempo_permitido(p.cuenta_sesion, segundos, resultado)
        && resultado == TTiempoPermitido::Permitido) {
        // The time already used is kept: 600 s granted with 200000 ms left means 400000 ms used,
        // so 1200 s granted leaves 800000 ms.
        const qint64 usado = qint64(p.segundos_concedidos) * 1000 - p.tiempo_ms;
        // A positive limit from tiempo_permitido caps the grant; otherwise the whole credit is
        // granted.
        const qint64 concedidos = segundos > 0 ? qMin<qint64>(segundos, credito) : credito;
        p.segundos_concedidos = a32(concedidos);
        p.tiempo_ms = qMax(qint64(0), qint64(p.segundos_concedidos) * 1000 - usado);
    }
}

} // namespace

bool actualizar_sesion_tiempo(TSala &sala, TCuentas &cuentas, const QString &login, qint32 nuevo_saldo)
{
    auto bloqueo = sala.lista_puestos.bloquear();
    TTareaCliente *p = buscar(bloqueo, login);
    if (!p)
        return false;
    extender(cuentas, *p, nuevo_saldo);
    // The new time ends any low-time signal on the station.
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

bool aplicar_venta(TSala &sala, const TUsosCuenta::Venta &venta, TDatos &datos, TCuentas &cuentas,
                   const std::function<bool()> &confirmar, QString *error)
{
    const bool tiempo = venta.credito == TUsosCuenta::Venta::Credito::Tiempo;
    // The lock is held across the save and confirmar, so the record cannot change in between.
    TListaPuestos::Bloqueo bloqueo(sala.lista_puestos);
    TTareaCliente *p = buscar(bloqueo, venta.login);
    TTareaCliente::Uso antes;
    bool ok = true;
    if (p) {
        // A snapshot of the use, to put back if the save or the confirmation fails.
        antes = p->uso();
        if (tiempo)
            extender(cuentas, *p, venta.nuevo_saldo);
        else
            p->credito_copias = venta.nuevo_saldo;
        ok = TRegistroPuestos(sala, datos).guardar_puesto(*p, error);
    }
    if (!ok || !confirmar()) {
        if (p)
            p->devolver_uso(antes);
        return false;
    }
    // Commands and the notice go out only after the confirmation.
    if (p) {
        if (tiempo)
            p->poner_orden(ORDEN_OFFGNIP);
        p->avisar(TTareaCliente::Cambio::Fila);
    }
    return true;
}

} // namespace UsosSala
