#include "SesionCuenta.h"

#include "Sala.h"
#include "TiposCuenta.h"
#include "Uclient.h"
#include "Ucuentas.h"

#include <limits>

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

} // namespace

bool actualizar_sesion_tiempo(TSala &sala, TCuentas &cuentas, const QString &login, qint32 nuevo_saldo)
{
    auto bloqueo = sala.lista_puestos.bloquear();
    TTareaCliente *p = buscar(bloqueo, login);
    if (!p)
        return false;
    if (TipoCuenta::cuenta_atras(p->tipo_cuenta)) {
        // The end of the use charges from the record's credit less what a deactivation has
        // already charged, so that part is added back: nothing is charged twice or refunded.
        const qint64 credito = qint64(nuevo_saldo) + p->segundos_cobrados;
        p->credito_segundos = a32(credito);
        qint32 segundos = p->credito_segundos;
        int resultado = 0;
        if (cuentas.tiempo_permitido(p->cuenta_sesion, segundos, resultado)
            && resultado == TTiempoPermitido::Permitido) {
            const qint64 usado = qint64(p->segundos_concedidos) * 1000 - p->tiempo_ms;
            const qint64 concedidos = segundos > 0 ? qMin<qint64>(segundos, credito) : credito;
            p->segundos_concedidos = a32(concedidos);
            p->tiempo_ms = a32(qint64(p->segundos_concedidos) * 1000 - usado);
        }
    }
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

} // namespace SesionCuenta
