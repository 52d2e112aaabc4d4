/*
 * Decodes a station's payload into one variant and runs the matching case on the station's record,
 * most cases ending by queuing a PING. Logins and password changes go to TLoginPuesto, print
 * messages leave as signals, and ends of use go to supervision. Changes of administrator mode are
 * logged through a per-station quota (m_lineas_admin): the changes it refuses are counted and
 * logged later, either with the station's next admitted change or by registrar_excedidos.
 */
#include "ManejadorPuesto.h"

#include "Clock.h"
#include "ColaMensajes.h"
#include "LoginPuesto.h"
#include "Sala.h"
#include "Supervision.h"
#include "URegistroActividad.h"
#include "Uclient.h"

namespace {

// Overload set of lambdas for std::visit; an alternative of Carga with no matching lambda fails to
// compile.
template<class... F>
struct Casos : F... {
    using F::operator()...;
};
template<class... F>
Casos(F...) -> Casos<F...>;

} // namespace

TManejadorPuesto::TManejadorPuesto(TSala &sala, TLoginPuesto &login, TSupervision &supervision,
                                   QObject *parent)
    : QObject(parent), m_sala(sala), m_login(login), m_supervision(supervision)
{
}

bool TManejadorPuesto::procesar_respuesta(TTareaCliente &p)
{
    // The same text decodes differently while the station is in administrator mode; a payload that
    // matches nothing leaves the record untouched.
    const std::optional<Protocolo::Carga> carga =
        Protocolo::decodificar(p.carga_recibida, p.en_administrador());
    if (!carga)
        return false;
    aplicar(p, *carga);
    return true;
}

void TManejadorPuesto::terminar_turno()
{
    emit turno_terminado();
}

void TManejadorPuesto::aplicar(TTareaCliente &p, const Protocolo::Carga &carga)
{
    using namespace Protocolo;
    std::visit(Casos{
                   [&](const Msg &m) {
                       // An empty chat text is not queued, but the station is still answered.
                       if (!m.texto.isEmpty())
                           TColaMensajes::encolar(p.chat_entrante, p.chat_descartados, m.texto);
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
                       // fin_tarjeta true means the card use has just ended and is charged as any
                       // other end.
                       if (p.fin_tarjeta())
                           terminado_bajo_capas(p);
                       p.poner_orden(ORDEN_PING);
                   },
                   [&](const Setpass &s) { m_login.aplicar_setpass(p, s.nueva, s.marca); },
                   [&](const Cli &c) { m_login.validar_login(p, c.login, c.pass); },
                   [&](const Adm &) {
                       // A use that has just ended is charged before administrator mode.
                       m_supervision.terminar_uso(p);
                       // The state before entering is logged with the line; a repeated ADM that
                       // changes nothing logs nothing.
                       const quint8 modo = p.estado_puesto;
                       if (p.entrar_administrador())
                           registrar_admin(p, false, modo);
                       p.poner_orden(ORDEN_PING);
                       p.estado_cambiado = true;
                   },
                   [&](const Finadm &) {
                       // Taken before leaving, as salir_administrador changes it.
                       const quint8 modo = p.estado_tras_administrador();
                       if (p.salir_administrador())
                           registrar_admin(p, true, modo);
                       p.poner_orden(ORDEN_PING);
                       p.estado_cambiado = true;
                   },
                   [&](const Imppau &t) { emit trabajo_recibido(&p, t); },
                   [&](const Impcon &c) { emit trabajo_confirmado(&p, c); },
               },
               carga);
}

void TManejadorPuesto::terminar(TTareaCliente &p)
{
    // terminar_uso true means a use was open and has just ended.
    if (p.terminar_uso())
        terminado_bajo_capas(p);
    p.poner_orden(ORDEN_PING);
}

void TManejadorPuesto::terminado_bajo_capas(TTareaCliente &p)
{
    // A free station's end is written with the others met meanwhile, before the station is told
    // it is free; a deactivated one's would wait for its activation, so it is charged now.
    if (p.estado_puesto != LIBRE)
        m_supervision.terminar_uso(p);
    else
        m_supervision.fin_recibido();
}

void TManejadorPuesto::registrar_admin(const TTareaCliente &p, bool fin, quint8 modo)
{
    // Example: twelve changes within one window log ten; the two refused are counted, and the next
    // admitted change writes a line with 2 before its own.
    if (!m_lineas_admin.admitir(p.num_puesto, Clock::current().monotonicMs()))
        return;
    QList<RegistroActividad::Suceso> lineas;
    if (const qint64 sin_registrar = m_lineas_admin.tomar_excedidos(p.num_puesto))
        lineas << RegistroActividad::Suceso{p.num_puesto, {}, RegistroActividad::AdministradorSinRegistrar, 0, sin_registrar};
    lineas << RegistroActividad::Suceso{
        p.num_puesto, p.cuenta_sesion,
        fin ? RegistroActividad::AdministradorTerminado : RegistroActividad::AdministradorIniciado, modo, 0};
    escribir(lineas);
}

void TManejadorPuesto::registrar_excedidos()
{
    QList<RegistroActividad::Suceso> lineas;
    // One line per station whose window has room again, carrying its count of unlogged changes.
    for (const auto &[puesto, cuantos] : m_lineas_admin.tomar_excedidos_vencidos(Clock::current().monotonicMs()))
        lineas << RegistroActividad::Suceso{puesto, {}, RegistroActividad::AdministradorSinRegistrar, 0, cuantos};
    if (!lineas.isEmpty())
        escribir(lineas);
}

void TManejadorPuesto::escribir(const QList<RegistroActividad::Suceso> &lineas)
{
    QString texto;
    // A failed write goes out through the room's error signal; the lines are not kept.
    if (!RegistroActividad::registrar_eventos(lineas, m_sala.operador, &texto))
        emit m_sala.error(texto);
}
