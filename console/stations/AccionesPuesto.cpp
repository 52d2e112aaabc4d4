/*
 * Carries out the operator's actions on stations. recoger picks, from selected list indices, the
 * stations whose present state the action applies to and keeps them in puestos_accion. The
 * entries' seconds may be filled in between, and each apply method then walks the entries through
 * cada_puesto with the list lock held, charging a finished use before changing the record and
 * queuing a command. The other methods act on one station found by number, or scan the whole room,
 * each holding the list lock while it reads or writes. Several methods emit refrescar_acciones
 * once their loop is done.
 */
#include "AccionesPuesto.h"

#include "Clock.h"
#include "Sala.h"
#include "Supervision.h"
#include "URegistroActividad.h"
#include "Uclient.h"

#include <utility>

namespace {

// Clamps a typed or summed number of seconds into 0..kMaxSegundos, so the result fits a qint32 and
// seconds times 1000 fits the millisecond counter; e.g. -5 gives 0 and 2000000 gives 1800000.
qint32 acotar(qint64 segundos)
{
    return qint32(qBound(qint64(0), segundos, qint64(TAccionesPuesto::kMaxSegundos)));
}

} // namespace

TAccionesPuesto::TAccionesPuesto(TSala &sala, TSupervision &supervision, QObject *parent)
    : QObject(parent), m_sala(sala), m_supervision(supervision)
{
}

// Decides by estado_puesto alone, except IncrementarTiempo, which also needs a station with no
// logged-in account; a value outside the switch falls through to false.
bool TAccionesPuesto::aplica(Accion accion, const TTareaCliente &p)
{
    const quint8 e = p.estado_puesto;
    switch (accion) {
    case Accion::Abrir: return e == LIBRE;
    case Accion::Cerrar: return e == OCUPADO || e == PREPAGO;
    case Accion::IncrementarTiempo: return e == PREPAGO && p.cuenta_sesion.isEmpty();
    case Accion::Detener: return e == OCUPADO || e == PREPAGO;
    case Accion::Reanudar: return e == DETENIDO;
    case Accion::AbrirAdministrador:
        return e == LIBRE || e == OCUPADO || e == PREPAGO || e == PAUSADO || e == USOLIBRE;
    case Accion::CerrarAdministrador: return e == ADM;
    case Accion::Apagar:
    case Accion::Desactivar:
    // Shutdown, deactivation and chat apply to every state except DESACTIVADO.
    case Accion::Conversacion: return e != DESACTIVADO;
    case Accion::Activar: return e == DESACTIVADO;
    }
    return false;
}

// The previous set is cleared first, so no entry carries over from an earlier action. Out-of-range
// indices are skipped, and each entry keeps the station number beside the index so cada_puesto can
// tell when the list has been reordered in between. Seconds start at 0.
int TAccionesPuesto::recoger(Accion accion, const QList<int> &indices)
{
    puestos_accion.clear();
    auto bloqueo = m_sala.lista_puestos.bloquear();
    const auto &lista = bloqueo.puestos();
    for (int i : indices) {
        if (i < 0 || i >= lista.size())
            continue;
        const TTareaCliente &p = *lista.at(i);
        if (aplica(accion, p))
            puestos_accion.append({p.num_puesto, i, 0});
    }
    return int(puestos_accion.size());
}

// Runs cambio on each entry's station with the list lock held for the whole loop. An entry whose
// index is now out of range, or now points at another station number, is skipped rather than
// searched for.
template<class F>
void TAccionesPuesto::cada_puesto(F cambio)
{
    auto bloqueo = m_sala.lista_puestos.bloquear();
    auto &lista = bloqueo.puestos();
    for (TPuestoAccion &entrada : puestos_accion) {
        if (entrada.indice < 0 || entrada.indice >= lista.size())
            continue;
        TTareaCliente &p = *lista.at(entrada.indice);
        // The list may have been sorted since: the entry names its station by number.
        if (p.num_puesto != entrada.numero)
            continue;
        // A use that has just ended is charged before the action changes the saved state.
        m_supervision.terminar_uso(p);
        // cambio may write back into the entry, as incrementar_tiempo does with the new total.
        cambio(p, entrada);
    }
}

// Logs an event with the station's number, its session account and the room's operator; a failed
// write is reported through the room's error signal rather than returned.
void TAccionesPuesto::registrar(const TTareaCliente &p, int codigo, int modo)
{
    QString error;
    if (!RegistroActividad::registrar_evento(p.num_puesto, p.cuenta_sesion, codigo, m_sala.operador,
                                             modo, 0, &error))
        emit m_sala.error(error);
}

// Starts a fresh use: the login data are cleared, the level reset to the station's own and
// credito_copias set to -1. In mode 1 the entry's seconds are clamped, written back, and become
// both the granted seconds and the millisecond counter; e.g. 5400 s gives 5400000 ms and a PREPAGO
// use. Any other mode opens an OCUPADO use with the counter at 0.
void TAccionesPuesto::abrir_puestos(int modo)
{
    cada_puesto([modo](TTareaCliente &p, TPuestoAccion &e) {
        p.cuenta_sesion.clear();
        p.pass_sesion.clear();
        p.nivel_sesion = p.nivel_puesto;
        p.tiempo_ms = 0;
        p.credito_copias = -1;
        p.pausar_trabajos = true;
        if (modo == 1) {
            e.segundos = acotar(e.segundos);
            p.segundos_concedidos = e.segundos;
            p.tiempo_ms = qint64(e.segundos) * 1000;
            p.abrir_uso(PREPAGO);
        } else {
            p.abrir_uso(OCUPADO);
        }
        p.poner_orden(ORDEN_PING);
    });
}

// fin_recibido is called once, after the loop, when cada_puesto has already released the list
// lock.
void TAccionesPuesto::cerrar_puestos()
{
    cada_puesto([](TTareaCliente &p, TPuestoAccion &) {
        p.terminar_uso();
        p.poner_orden(ORDEN_PING);
    });
    m_supervision.fin_recibido();
}

// Adds each entry's seconds to the granted seconds with the total capped, and raises tiempo_ms
// only by what was really added; e.g. 1799000 granted plus 3600 caps at 1800000, so anadidos is
// 1000 and tiempo_ms grows by 1000000. The entry keeps the new total for the wizard's result
// table.
void TAccionesPuesto::incrementar_tiempo()
{
    cada_puesto([](TTareaCliente &p, TPuestoAccion &e) {
        const qint32 total = acotar(qint64(p.segundos_concedidos) + acotar(e.segundos));
        const qint32 anadidos = total - p.segundos_concedidos;
        p.segundos_concedidos = total;
        p.tiempo_ms += qint64(anadidos) * 1000;
        e.segundos = total;
        p.poner_orden(ORDEN_OFFGNIP);
        p.avisar(TTareaCliente::Cambio::Estado);
    });
}

// Mode 1 passes the entry's clamped seconds, as milliseconds, for the automatic resume; any other
// mode passes -1. A station whose counter does not stop is neither logged nor pinged, and the log
// records the state it had before stopping.
void TAccionesPuesto::detener_contador(int modo)
{
    cada_puesto([this, modo](TTareaCliente &p, TPuestoAccion &e) {
        const quint8 antes = p.estado_puesto;
        if (!p.detener_contador(modo == 1 ? qint64(acotar(e.segundos)) * 1000 : -1))
            return;
        registrar(p, RegistroActividad::ContadorParado, antes);
        p.poner_orden(ORDEN_PING);
    });
    emit refrescar_acciones();
}

void TAccionesPuesto::reanudar_contador()
{
    cada_puesto([this](TTareaCliente &p, TPuestoAccion &) {
        // Read before reanudar_contador runs, so the log records the use that was saved when the
        // counter stopped.
        const quint8 uso = p.estado_guardado;
        if (!p.reanudar_contador())
            return;
        registrar(p, RegistroActividad::ContadorReanudado, uso);
        p.poner_orden(ORDEN_PING);
    });
    emit refrescar_acciones();
}

void TAccionesPuesto::abrir_administrador()
{
    cada_puesto([this](TTareaCliente &p, TPuestoAccion &) {
        // The log records the state the station had before entering administrator mode.
        const quint8 antes = p.estado_puesto;
        if (!p.entrar_administrador())
            return;
        registrar(p, RegistroActividad::AdministradorIniciado, antes);
        p.poner_orden(ORDEN_PING);
    });
    emit refrescar_acciones();
}

void TAccionesPuesto::cerrar_administrador()
{
    cada_puesto([this](TTareaCliente &p, TPuestoAccion &) {
        // Taken before salir_administrador runs; this is the state the log records.
        const quint8 destino = p.estado_tras_administrador();
        if (!p.salir_administrador())
            return;
        registrar(p, RegistroActividad::AdministradorTerminado, destino);
        p.poner_orden(ORDEN_PING);
    });
    emit refrescar_acciones();
}

void TAccionesPuesto::desactivar_puestos()
{
    cada_puesto([this](TTareaCliente &p, TPuestoAccion &) {
        // A running use is charged up to now; its end later charges only what comes after,
        // and the login stays in use while the use goes on. The charge and the row go in
        // together. A use the tick has not taken up yet has no time of its own to charge.
        m_supervision.cobrar_y_guardar(p, [this, &p] {
            const quint8 uso = p.estado_del_uso();
            if (!p.cuenta_sesion.isEmpty() && estado_ocupado(uso) && p.uso_anotado() == uso) {
                // The elapsed seconds come from tiempo_ms / 1000, e.g. 125400 ms gives 125 s,
                // passed with the granted and the already charged seconds; what is charged now
                // adds to segundos_cobrados.
                p.segundos_cobrados += m_supervision.cobrar_sesion(
                    p.cuenta_sesion, QString::number(p.num_puesto), p.tipo_cuenta, p.tiempo_ms / 1000,
                    p.segundos_concedidos, p.segundos_cobrados, false);
            }
            p.desactivar();
        });
    });
    emit refrescar_acciones();
}

void TAccionesPuesto::activar_puestos()
{
    // Only a station that actually turns active is pinged.
    cada_puesto([](TTareaCliente &p, TPuestoAccion &) {
        if (p.activar())
            p.poner_orden(ORDEN_PING);
    });
    emit refrescar_acciones();
}

void TAccionesPuesto::apagar_puestos(int opcion)
{
    cada_puesto([opcion](TTareaCliente &p, TPuestoAccion &) {
        // The option travels as the OFF command's argument.
        p.argumento = opcion;
        p.poner_orden(ORDEN_OFF);
    });
}

// Scans the whole room rather than puestos_accion: only LIBRE or USOLIBRE stations of the named
// group, or of any group when grupo is empty, get OFF with argument 1.
void TAccionesPuesto::apagar_sala(const QString &grupo)
{
    auto bloqueo = m_sala.lista_puestos.bloquear();
    for (TTareaCliente *p : bloqueo) {
        if ((p->estado_puesto == LIBRE || p->estado_puesto == USOLIBRE) &&
            (grupo.isEmpty() || p->grupo_nombre == grupo)) {
            p->argumento = 1;
            p->poner_orden(ORDEN_OFF);
        }
    }
}

// Only the states listed in the condition qualify, and origen itself is left out. libres is
// appended to and never cleared here, so the caller passes it empty.
QList<qint32> TAccionesPuesto::destinos_intercambio(qint32 origen, QList<qint32> *libres)
{
    QList<qint32> destinos;
    auto bloqueo = m_sala.lista_puestos.bloquear();
    for (const TTareaCliente *p : bloqueo) {
        const quint8 e = p->estado_puesto;
        if (p->num_puesto != origen &&
            (e == LIBRE || e == OCUPADO || e == PREPAGO || e == DETENIDO || e == PAUSADO)) {
            destinos << p->num_puesto;
            if (libres && e == LIBRE)
                *libres << p->num_puesto;
        }
    }
    return destinos;
}

// Moves a use between two stations: both are paused, the session fields and states swapped, both
// counters re-based, and each station restarted only if that station was running before the pause.
// Returns false for an unknown number or when both numbers find the same record. The notifications
// and refrescar_acciones come after the lock's scope has closed.
bool TAccionesPuesto::intercambiar_puestos(qint32 origen, qint32 destino)
{
    TTareaCliente *a = nullptr;
    TTareaCliente *b = nullptr;
    {
        auto bloqueo = m_sala.lista_puestos.bloquear();
        a = m_sala.lista_puestos.buscar(origen);
        b = m_sala.lista_puestos.buscar(destino);
        if (!a || !b || a == b)
            return false;
        const bool aEnMarcha = a->en_marcha();
        const bool bEnMarcha = b->en_marcha();
        TSala::pausar(*a);
        TSala::pausar(*b);
        // The use moves; a command queued for a station, and what it answers, stay with it.
        std::swap(a->estado_cambiado, b->estado_cambiado);
        std::swap(a->cuenta_sesion, b->cuenta_sesion);
        std::swap(a->pass_sesion, b->pass_sesion);
        std::swap(a->nivel_sesion, b->nivel_sesion);
        std::swap(a->tiempo_ms, b->tiempo_ms);
        std::swap(a->credito_segundos, b->credito_segundos);
        std::swap(a->segundos_concedidos, b->segundos_concedidos);
        std::swap(a->credito_copias, b->credito_copias);
        std::swap(a->reanudar_en_ms, b->reanudar_en_ms);
        std::swap(a->tipo_cuenta, b->tipo_cuenta);
        std::swap(a->aviso_tiempo, b->aviso_tiempo);
        std::swap(a->pausar_trabajos, b->pausar_trabajos);
        a->intercambiar_estado(*b);
        std::swap(a->resincronizar, b->resincronizar);
        std::swap(a->segundos_cobrados, b->segundos_cobrados);
        // One monotonic instant, taken after the swap, becomes the base of both counters.
        const qint64 ahora = Clock::current().monotonicMs();
        a->ticks_base = ahora;
        b->ticks_base = ahora;
        if (aEnMarcha)
            TSala::reanudar(*a);
        if (bEnMarcha)
            TSala::reanudar(*b);
    }
    a->avisar(TTareaCliente::Cambio::Estado);
    b->avisar(TTareaCliente::Cambio::Estado);
    emit refrescar_acciones();
    return true;
}

// An unknown number is ignored; the value is bounded to 0..65000 before VOL is queued.
void TAccionesPuesto::cambiar_volumen(qint32 numero, qint32 valor)
{
    auto bloqueo = m_sala.lista_puestos.bloquear();
    if (TTareaCliente *p = m_sala.lista_puestos.buscar(numero)) {
        p->volumen_audio = qBound(0, valor, 65000);
        p->poner_orden(ORDEN_VOL);
        p->avisar(TTareaCliente::Cambio::Fila);
    }
}

// Mode 3 only sets estado_visor to 2 and queues no command. Other modes set it to 0 for mode 2 and
// to 1 otherwise, and send the mode as the argument. An unknown number returns before
// refrescar_acciones.
void TAccionesPuesto::visor(qint32 numero, int modo)
{
    {
        auto bloqueo = m_sala.lista_puestos.bloquear();
        TTareaCliente *p = m_sala.lista_puestos.buscar(numero);
        if (!p)
            return;
        if (modo == 3) {
            p->estado_visor = 2;
        } else {
            p->estado_visor = modo == 2 ? 0 : 1;
            p->argumento = modo;
            p->poner_orden(ORDEN_OCULARO);
        }
        p->avisar(TTareaCliente::Cambio::Fila);
    }
    emit refrescar_acciones();
}

// An unknown number counts as free; otherwise the station is free when estado_ocupado rejects its
// state.
bool TAccionesPuesto::puesto_libre(qint32 numero)
{
    auto bloqueo = m_sala.lista_puestos.bloquear();
    const TTareaCliente *p = m_sala.lista_puestos.buscar(numero);
    return !p || !estado_ocupado(p->estado_puesto);
}

bool TAccionesPuesto::puesto_libre_guardado(qint32 numero)
{
    auto bloqueo = m_sala.lista_puestos.bloquear();
    const TTareaCliente *p = m_sala.lista_puestos.buscar(numero);
    if (!p)
        return true;
    // A use beneath a deactivation or administrator mode is still a use.
    if ((p->estado_puesto == DESACTIVADO || p->estado_puesto == ADM) && estado_ocupado(p->estado_del_uso()))
        return false;
    // The saved use decides: free unless it is OCUPADO, PREPAGO or TARJETA, or DETENIDO while the
    // station is in ADM.
    const quint8 g = p->estado_guardado;
    return !(g == OCUPADO || g == PREPAGO || g == TARJETA || (g == DETENIDO && p->estado_puesto == ADM));
}

// A station counts once, whether its own state is busy or the use beneath it is busy or PAUSADO.
int TAccionesPuesto::puestos_en_uso()
{
    int n = 0;
    auto bloqueo = m_sala.lista_puestos.bloquear();
    for (const TTareaCliente *p : bloqueo) {
        const quint8 uso = p->estado_del_uso();
        if (estado_ocupado(p->estado_puesto) || estado_ocupado(uso) || uso == PAUSADO)
            ++n;
    }
    return n;
}

bool TAccionesPuesto::enviar_mensaje(qint32 numero, const QString &texto)
{
    auto bloqueo = m_sala.lista_puestos.bloquear();
    TTareaCliente *p = m_sala.lista_puestos.buscar(numero);
    if (!p)
        return false;
    // The text waits in chat_saliente for the MSG command to carry it.
    p->chat_saliente = texto;
    p->poner_orden(ORDEN_MSG);
    return true;
}
