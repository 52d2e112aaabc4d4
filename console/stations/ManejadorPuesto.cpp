#include "ManejadorPuesto.h"

#include "LoginPuesto.h"
#include "Sala.h"
#include "URegistroActividad.h"
#include "Uclient.h"

namespace {

template<class... F>
struct Casos : F... {
    using F::operator()...;
};
template<class... F>
Casos(F...) -> Casos<F...>;

} // namespace

TManejadorPuesto::TManejadorPuesto(TSala &sala, TLoginPuesto &login) : m_sala(sala), m_login(login) {}

bool TManejadorPuesto::procesar_respuesta(TTareaCliente &p)
{
    const std::optional<Protocolo::Carga> carga =
        Protocolo::decodificar(p.carga_recibida, p.en_administrador());
    if (!carga)
        return false;
    aplicar(p, *carga);
    return true;
}

void TManejadorPuesto::aplicar(TTareaCliente &p, const Protocolo::Carga &carga)
{
    using namespace Protocolo;
    std::visit(Casos{
                   [&](const Msg &m) {
                       p.chat_entrante = m.texto;
                       p.poner_orden(ORDEN_PING);
                   },
                   [&](const Clino &) { terminar(p); },
                   [&](const Tarno &) { terminar(p); },
                   [&](const Finpau &) { terminar(p); },
                   [&](const Pingtar &t) {
                       p.uso_tarjeta(t.tiempo_ms);
                       p.poner_orden(ORDEN_PING);
                   },
                   [&](const Ack &) {
                       p.fin_tarjeta();
                       p.poner_orden(ORDEN_PING);
                   },
                   [&](const Setpass &s) { m_login.aplicar_setpass(p, s.nueva, s.marca); },
                   [&](const Cli &c) { m_login.validar_login(p, c.login, c.pass); },
                   [&](const Adm &) {
                       registrar_admin(p, false);
                       p.entrar_administrador();
                       p.poner_orden(ORDEN_PING);
                       p.estado_cambiado = true;
                   },
                   [&](const Finadm &) {
                       registrar_admin(p, true);
                       p.salir_administrador();
                       p.poner_orden(ORDEN_PING);
                       p.estado_cambiado = true;
                   },
                   // Held and confirmed print jobs wait for the print monitor.
                   [&](const Imppau &) {},
                   [&](const Impcon &) {},
               },
               carga);
}

void TManejadorPuesto::terminar(TTareaCliente &p)
{
    p.terminar_uso();
    p.poner_orden(ORDEN_PING);
}

void TManejadorPuesto::registrar_admin(TTareaCliente &p, bool fin)
{
    QString texto;
    if (!RegistroActividad::registrar_evento(
            p.num_puesto, p.cuenta_sesion,
            fin ? RegistroActividad::AdministradorTerminado : RegistroActividad::AdministradorIniciado,
            m_sala.operador, fin ? p.estado_tras_administrador() : p.estado_puesto, 0, &texto))
        emit m_sala.error(texto);
}
