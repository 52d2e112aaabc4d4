/*
 * Keeps one station's record in step with the link that sends to it: the command queue, the status
 * text and the state layers. Commands queued before enlazar are held in m_ordenes and handed to
 * the link in order when it comes; after that they go straight to the link. Each change goes
 * through avisar, which marks the row for state changes and emits publicacion_pedida at most once
 * until publicar hands the composed status over. The deactivated, administrator and stopped layers
 * are three flags over m_uso and m_uso_anotado. recalcular derives estado_puesto and
 * estado_guardado from them, and capas_codificadas and restaurar_capas store and reread them as
 * one number.
 */
#include "Uclient.h"

#include "Clock.h"
#include "EnlacePuestos.h"
#include "Protocolo.h"

#include <QHostAddress>

#include <iterator>
#include <utility>

// Read again by iniciar and reanudar, and used as enlazar's first wait, so a new value reaches the
// link only at those calls.
qint32 intervalo_ping = 5000;

TTareaCliente::TTareaCliente(const QString &direccion_, QObject *parent)
    : QObject(parent), direccion(direccion_)
{
}

TTareaCliente::~TTareaCliente()
{
    // Takes the record off the link before it is destroyed; terminar does nothing the second time.
    terminar();
}

void TTareaCliente::enlazar(TEnlacePuestos *enlace)
{
    // A record links once: a second link, a terminated record or a null link leave everything as
    // it is.
    if (m_enlace || m_terminado || !enlace)
        return;
    m_enlace = enlace;
    // The link's first wait is a full interval, and the station stays paused until iniciar.
    registrar(intervalo_ping);
    m_enlace->pausar(num_puesto);
    // What was queued before the link came goes to it, in order.
    for (const OrdenSinEnlace &o : std::exchange(m_ordenes, {}))
        m_enlace->poner_orden(num_puesto, o.texto, o.orden, o.clave);
    // Asks for a publication so that the status follows the commands just handed over.
    pedir_publicacion();
}

void TTareaCliente::registrar(qint32 primeraEsperaMs)
{
    // A station known by host name is checked on the window thread.
    const QHostAddress ip(direccion);
    // A host name does not parse as an IP address, so the station registers with an empty address
    // list.
    const QList<QHostAddress> direcciones = ip.isNull() ? QList<QHostAddress>() : QList<QHostAddress>{ip};
    // A negative first wait is raised to 0.
    m_enlace->registrar(num_puesto, direccion, direcciones, qMax(0, primeraEsperaMs), this);
    if (conexion)
        m_enlace->asignar_conexion(num_puesto, conexion);
    // The fresh registration holds no text, so the delivered text is forgotten and the next
    // publicar hands its status over again.
    m_textoEntregado.clear();
    m_repitiendo = false;
    m_callado = false;
}

void TTareaCliente::iniciar(qint32 primeraEsperaMs)
{
    // Starts only once, and never after terminar.
    if (m_iniciado || m_terminado)
        return;
    m_iniciado = true;
    m_pausado = false;
    // Without a link only the flags change.
    if (!m_enlace)
        return;
    m_enlace->setIntervalo(intervalo_ping);
    // Registered again: the first wait starts now; the commands not sent yet stay queued.
    registrar(primeraEsperaMs);
    // Hands the status over at once so the link has a text for the first send.
    publicar();
}

void TTareaCliente::pausar()
{
    // Only a started, running and live record pauses.
    if (!m_iniciado || m_pausado || m_terminado)
        return;
    m_pausado = true;
    if (m_enlace)
        m_enlace->pausar(num_puesto);
}

void TTareaCliente::reanudar()
{
    if (m_terminado)
        return;
    // Resuming a record that never started starts it, with a full interval before its first send.
    if (!m_iniciado) {
        iniciar(intervalo_ping);
        return;
    }
    if (!m_pausado)
        return;
    m_pausado = false;
    // A resumed station goes on with the wait it was in.
    if (m_enlace) {
        m_enlace->setIntervalo(intervalo_ping);
        m_enlace->reanudar(num_puesto);
    }
}

void TTareaCliente::terminar()
{
    if (m_terminado)
        return;
    // Final: every later control call returns at once, and enlazar refuses the record.
    m_terminado = true;
    // A record rebuilt under the same number may have registered it already.
    if (m_enlace)
        m_enlace->quitar(num_puesto, this);
    m_enlace = nullptr;
}

namespace {

QString clave_impcon(const QString &impresora, qint32 trabajo)
{
    // The key is printer, tab, job number: printer "P1" and job 42 give "P1\t42".
    return impresora + QLatin1Char('\t') + QString::number(trabajo);
}

// The commands to the user of a use, which go with the use when it moves to another station.
bool orden_del_uso(quint8 orden)
{
    return orden == ORDEN_MSG || orden == ORDEN_OFFGNIP;
}

} // namespace

bool TTareaCliente::poner_orden(quint8 orden)
{
    // A PING is not queued; it only asks for the status to be published.
    if (orden == ORDEN_PING) {
        pedir_publicacion();
        return true;
    }
    // Only the last volume matters, and a second end of the low-time signal says nothing more.
    if (orden == ORDEN_VOL || orden == ORDEN_OFFGNIP)
        quitar_ordenes([orden](quint8 o, const QString &) { return o == orden; });
    const QString texto = Protocolo::texto_orden(*this, orden);
    // Only IMPCON commands carry a key, so that anular_impcon can find them.
    const QString clave = orden == ORDEN_IMPCON ? clave_impcon(impcon_impresora, impcon_trabajo) : QString();
    bool puesta = false;
    if (m_enlace) {
        puesta = m_enlace->poner_orden(num_puesto, texto, orden, clave);
    } else if (m_ordenes.size() < std::size_t(TRanuraPuesto::kMaxOrdenes)) {
        m_ordenes.push_back({orden, texto, clave});
        puesta = true;
    }
    if (!puesta)
        emit orden_rechazada(this, orden);
    return puesta;
}

QList<quint8> TTareaCliente::ordenes_pendientes() const
{
    QList<quint8> ordenes;
    if (m_enlace) {
        // The link's commands are listed before those held here.
        for (const quint8 o : m_enlace->ordenes_pendientes(num_puesto))
            ordenes << o;
    }
    for (const OrdenSinEnlace &o : m_ordenes)
        ordenes << o.orden;
    return ordenes;
}

quint8 TTareaCliente::orden_pendiente() const
{
    const QList<quint8> ordenes = ordenes_pendientes();
    // ORDEN_PING stands for no command waiting.
    return ordenes.isEmpty() ? quint8(ORDEN_PING) : ordenes.first();
}

int TTareaCliente::quitar_ordenes(const std::function<bool(quint8 orden, const QString &clave)> &quitar)
{
    // std::erase_if on a deque returns how many it removed.
    int n = int(std::erase_if(m_ordenes, [&](const OrdenSinEnlace &o) { return quitar(o.orden, o.clave); }));
    if (m_enlace)
        n += m_enlace->quitar_ordenes(num_puesto, [&](const TRanuraPuesto::Orden &o) { return quitar(o.tipo, o.clave); });
    return n;
}

int TTareaCliente::anular_impcon(const QString &impresora, qint32 trabajo)
{
    const QString clave = clave_impcon(impresora, trabajo);
    const QString deLaImpresora = impresora + QLatin1Char('\t');
    return quitar_ordenes([&](quint8 orden, const QString &c) {
        // Job 0 matches every key starting with the printer and a tab: "P1\t" takes "P1\t42" but
        // not "P10\t5", since the tab ends the name.
        return orden == ORDEN_IMPCON && (trabajo == 0 ? c.startsWith(deLaImpresora) : c == clave);
    });
}

void TTareaCliente::intercambiar_ordenes(TTareaCliente &otro)
{
    // Swapping with itself would change nothing.
    if (&otro == this)
        return;
    // The link swaps the use commands only when both records are on the same link.
    if (m_enlace && m_enlace == otro.m_enlace) {
        m_enlace->intercambiar_ordenes(num_puesto, otro.num_puesto,
                                       [](const TRanuraPuesto::Orden &o) { return orden_del_uso(o.tipo); });
    }
    // Those no link holds yet move the same way.
    const auto partir = [](std::deque<OrdenSinEnlace> &cola) {
        // partir keeps the station's own commands, in order, and returns the use commands, also in
        // order.
        std::deque<OrdenSinEnlace> quedan, van;
        for (OrdenSinEnlace &o : cola)
            (orden_del_uso(o.orden) ? van : quedan).push_back(std::move(o));
        cola.swap(quedan);
        return van;
    };
    std::deque<OrdenSinEnlace> mias = partir(m_ordenes);
    std::deque<OrdenSinEnlace> suyas = partir(otro.m_ordenes);
    // Each record gets the other's use commands after the ones it kept.
    m_ordenes.insert(m_ordenes.end(), std::make_move_iterator(suyas.begin()), std::make_move_iterator(suyas.end()));
    otro.m_ordenes.insert(otro.m_ordenes.end(), std::make_move_iterator(mias.begin()),
                          std::make_move_iterator(mias.end()));
}

void TTareaCliente::pedir_publicacion()
{
    // No link, no request; one request stands until publicar clears the flag.
    if (!m_enlace || m_publicacionPedida)
        return;
    m_publicacionPedida = true;
    emit publicacion_pedida(this);
}

void TTareaCliente::componer()
{
    // A command held here goes first, one per call, and is taken off the queue.
    if (!m_ordenes.empty()) {
        texto_saliente = m_ordenes.front().texto;
        m_ordenes.pop_front();
        return;
    }
    // While the end is not yet written, nothing is composed.
    if (fin_por_guardar()) {
        texto_saliente.clear();
        return;
    }
    const Protocolo::Composicion c = Protocolo::texto_estado(*this, m_ultimoMinutoGnip);
    // When the status is not new, texto_saliente keeps its earlier text, but the GNIP minute is
    // updated either way.
    if (c.nuevo)
        texto_saliente = c.texto;
    m_ultimoMinutoGnip = c.ultimoMinutoGnip;
}

void TTareaCliente::publicar()
{
    // Cleared first, so that a change from here on asks again.
    m_publicacionPedida = false;
    if (!m_enlace)
        return;
    if (fin_por_guardar()) {
        // An empty status text: the link sends nothing until the end is written.
        if (!m_callado) {
            m_enlace->poner_texto(num_puesto, QString());
            m_callado = true;
            m_textoEntregado.clear();
            m_repitiendo = false;
        }
        return;
    }
    const Protocolo::Composicion c = Protocolo::texto_estado(*this, m_ultimoMinutoGnip);
    m_ultimoMinutoGnip = c.ultimoMinutoGnip;
    // Nothing new: the link is told once to repeat its last text, and not again until something
    // new is handed over.
    if (!c.nuevo) {
        if (!m_repitiendo)
            m_enlace->repetir_ultimo(num_puesto);
        m_repitiendo = true;
        m_callado = false;
        return;
    }
    // The low-time signal goes once and leaves the delivered text as it was.
    if (c.texto == QLatin1String("GNIP\t")) {
        m_enlace->poner_una_vez(num_puesto, c.texto);
        return;
    }
    // A text equal to the one delivered is handed over again only if the link was repeating or
    // silent.
    if (m_repitiendo || m_callado || c.texto != m_textoEntregado) {
        m_enlace->poner_texto(num_puesto, c.texto);
        m_textoEntregado = c.texto;
        m_repitiendo = false;
        m_callado = false;
    }
}

namespace {

qint64 ticks_ahora()
{
    // Monotonic milliseconds: the base that quitar_capa restarts the time count from.
    return Clock::current().monotonicMs();
}

bool es_capa(quint8 estado)
{
    // The states that lie over a use rather than being one.
    return estado == DESACTIVADO || estado == ADM || estado == DETENIDO;
}

} // namespace

void TTareaCliente::avisar(Cambio cambio)
{
    // Only a change of state marks the row for writing; every change asks for a publication.
    if (cambio == Cambio::Estado)
        fila_pendiente = true;
    pedir_publicacion();
    emit cambiado(this, cambio);
}

void TTareaCliente::cambio_de_estado()
{
    avisar(Cambio::Estado);
}

void TTareaCliente::leer_capas()
{
    // The two state fields written as they stand (a stored row, a swap) give the layers.
    if (!hay_capas() && es_capa(estado_puesto))
        restaurar_capas(0);
}

void TTareaCliente::cubrir_uso()
{
    // The use is kept only before the first layer, while estado_puesto still shows it.
    if (hay_capas())
        return;
    m_uso = estado_puesto;
    m_uso_anotado = estado_guardado;
}

TTareaCliente::Uso TTareaCliente::uso() const
{
    Uso u;
    // Under layers the use lives in m_uso; otherwise it is the plain fields.
    u.estado = hay_capas() ? m_uso : estado_puesto;
    u.anotado = hay_capas() ? m_uso_anotado : estado_guardado;
    u.detenido = m_detenido;
    // Copies every CamposUso field of the record.
    u.campos = *this;
    return u;
}

void TTareaCliente::devolver_uso(const Uso &u)
{
    // The use fields come back first, then its state.
    static_cast<CamposUso &>(*this) = u.campos;
    // Under deactivation or administrator mode the use goes back beneath the layers as they are
    // now, and a stopped counter returns only over a use that is not free.
    if (m_desactivado || m_administrador) {
        m_uso = u.estado;
        m_uso_anotado = u.anotado;
        m_detenido = u.detenido && u.estado != LIBRE;
        recalcular();
    } else if (u.detenido && u.estado != LIBRE) {
        m_uso = u.estado;
        m_uso_anotado = u.anotado;
        m_detenido = true;
        recalcular();
    } else {
        // No layer: the state goes straight into the plain fields.
        m_detenido = false;
        estado_puesto = u.estado;
        estado_guardado = u.anotado;
    }
    cambio_de_estado();
}

void TTareaCliente::recalcular()
{
    // The stack, from the bottom: the use, then stopped, administrator and deactivated, each if
    // present.
    quint8 pila[4];
    int n = 0;
    pila[n++] = m_uso;
    if (m_detenido)
        pila[n++] = DETENIDO;
    if (m_administrador)
        pila[n++] = ADM;
    if (m_desactivado)
        pila[n++] = DESACTIVADO;
    // Shown is the top of the stack, saved the one beneath it. Use OCUPADO under administrator
    // gives ADM shown and OCUPADO saved; with no layer, saved is the noted use.
    if (n == 1) {
        estado_puesto = m_uso;
        estado_guardado = m_uso_anotado;
    } else {
        estado_puesto = pila[n - 1];
        estado_guardado = pila[n - 2];
    }
}

quint8 TTareaCliente::estado_tras_administrador() const
{
    return m_detenido ? quint8(DETENIDO) : estado_del_uso();
}

bool TTareaCliente::abrir_uso(quint8 estado)
{
    // Only a free station with no layer opens a use, and only as OCUPADO or PREPAGO.
    if (hay_capas() || estado_puesto != LIBRE || (estado != OCUPADO && estado != PREPAGO))
        return false;
    segundos_cobrados = 0;
    // The time the tick will start the use with: a status sent before that tick tells the
    // station the whole use, not its state with the time of none.
    tiempo_ms = estado == PREPAGO ? qint64(segundos_concedidos) * 1000 : 0;
    estado_puesto = estado;
    cambio_de_estado();
    return true;
}

void TTareaCliente::tomar_uso(quint8 uso)
{
    // A PREPAGO use has its full granted time left and nothing charged. Noting it with the station
    // free makes fin_por_guardar true until the tick writes it.
    tiempo_ms = uso == PREPAGO ? qint64(segundos_concedidos) * 1000 : 0;
    segundos_cobrados = 0;
    if (hay_capas())
        m_uso_anotado = uso;
    else
        estado_guardado = uso;
}

void TTareaCliente::tomar_uso_sin_anotar()
{
    // Only a free station with no layer and nothing noted, that still holds an account.
    if (hay_capas() || estado_puesto != LIBRE || estado_guardado != LIBRE || cuenta_sesion.isEmpty())
        return;
    // Account types "1" and "2" take PREPAGO; any other takes OCUPADO.
    const bool atras = tipo_cuenta == QLatin1String("1") || tipo_cuenta == QLatin1String("2");
    tomar_uso(atras ? PREPAGO : OCUPADO);
    cambio_de_estado();
}

bool TTareaCliente::terminar_uso()
{
    // Picks up layers that were written straight into the two state fields before any decision.
    leer_capas();
    const quint8 uso = estado_del_uso();
    // A use the tick never noted is noted now, so that it is charged.
    if ((uso == OCUPADO || uso == PREPAGO) && uso_anotado() == LIBRE)
        tomar_uso(uso);
    if (!hay_capas()) {
        if (estado_puesto == LIBRE)
            return false;
        estado_puesto = LIBRE;
    } else {
        // With layers there is nothing to end only when the use is free and the counter is not
        // stopped.
        if (m_uso == LIBRE && !m_detenido)
            return false;
        // A stopped counter belongs to the use that ends.
        m_uso = LIBRE;
        m_detenido = false;
        recalcular();
    }
    cambio_de_estado();
    return true;
}

void TTareaCliente::uso_tarjeta(qint32 tiempo)
{
    leer_capas();
    // The time is set even when the counter is stopped; then the card does not take over the use,
    // and only the time is announced.
    tiempo_ms = tiempo;
    if (m_detenido) {
        avisar(Cambio::Tiempo);
        return;
    }
    // Under layers the card becomes the use beneath them.
    if (hay_capas()) {
        m_uso = TARJETA;
        recalcular();
    } else {
        estado_puesto = TARJETA;
    }
    cambio_de_estado();
}

bool TTareaCliente::fin_tarjeta()
{
    leer_capas();
    // Only a card use ends here.
    if (estado_del_uso() != TARJETA)
        return false;
    if (hay_capas()) {
        m_uso = LIBRE;
        recalcular();
    } else {
        estado_puesto = LIBRE;
    }
    cambio_de_estado();
    return true;
}

bool TTareaCliente::poner_capa(bool &capa)
{
    // A layer already set changes nothing.
    if (capa)
        return false;
    // The use must be kept before the flag is set: once it is, hay_capas is true and cubrir_uso
    // keeps nothing.
    cubrir_uso();
    capa = true;
    recalcular();
    return true;
}

bool TTareaCliente::quitar_capa(bool &capa)
{
    if (!capa)
        return false;
    capa = false;
    // The lifted layer's time counts again from now.
    ticks_base = ticks_ahora();
    recalcular();
    return true;
}

bool TTareaCliente::entrar_administrador()
{
    leer_capas();
    if (!poner_capa(m_administrador))
        return false;
    cambio_de_estado();
    return true;
}

bool TTareaCliente::salir_administrador()
{
    leer_capas();
    if (!quitar_capa(m_administrador))
        return false;
    cambio_de_estado();
    return true;
}

bool TTareaCliente::desactivar()
{
    leer_capas();
    if (!poner_capa(m_desactivado))
        return false;
    // Sends pause once the layer is set, and resume when it is lifted.
    pausar();
    cambio_de_estado();
    return true;
}

bool TTareaCliente::activar()
{
    leer_capas();
    if (!quitar_capa(m_desactivado))
        return false;
    reanudar();
    cambio_de_estado();
    return true;
}

bool TTareaCliente::detener_contador(qint64 reanudar_en)
{
    leer_capas();
    // A counter stops only over a plain OCUPADO or PREPAGO use with no layer, so poner_capa cannot
    // fail here.
    if (hay_capas() || (estado_puesto != OCUPADO && estado_puesto != PREPAGO))
        return false;
    reanudar_en_ms = reanudar_en;
    poner_capa(m_detenido);
    cambio_de_estado();
    return true;
}

bool TTareaCliente::reanudar_contador()
{
    leer_capas();
    if (!quitar_capa(m_detenido))
        return false;
    // -1: no automatic resume waits.
    reanudar_en_ms = -1;
    cambio_de_estado();
    return true;
}

void TTareaCliente::intercambiar_estado(TTareaCliente &o)
{
    // All states and layer flags change places. Nothing is announced, but both rows are marked for
    // writing.
    std::swap(estado_puesto, o.estado_puesto);
    std::swap(estado_guardado, o.estado_guardado);
    std::swap(m_uso, o.m_uso);
    std::swap(m_uso_anotado, o.m_uso_anotado);
    std::swap(m_desactivado, o.m_desactivado);
    std::swap(m_administrador, o.m_administrador);
    std::swap(m_detenido, o.m_detenido);
    fila_pendiente = o.fila_pendiente = true;
}

void TTareaCliente::anotar(quint8 estado)
{
    if (hay_capas()) {
        m_uso_anotado = estado;
        recalcular();
    } else {
        estado_guardado = estado;
    }
    cambio_de_estado();
}

qint64 TTareaCliente::capas_codificadas() const
{
    // 0 means no layers.
    if (!hay_capas())
        return 0;
    const int capas = (m_detenido ? 1 : 0) | (m_administrador ? 2 : 0) | (m_desactivado ? 4 : 0);
    // Layers stopped and administrator give 3, so the code is 1300 plus the noted use times 10
    // plus the use. With at least one layer set, codes run from 1100 to 1799.
    return 1000 + capas * 100 + m_uso_anotado * 10 + m_uso;
}

void TTareaCliente::restaurar_capas(qint64 codigo)
{
    // Starts with no layers; only a code that passes every check sets them.
    m_detenido = m_administrador = m_desactivado = false;
    bool leidas = false;
    // A code counts only from 1100 to 1799, with both digits within the states and neither a
    // layer.
    if (codigo >= 1100 && codigo < 1800 && (codigo / 10) % 10 <= USOLIBRE && codigo % 10 <= USOLIBRE &&
        !es_capa(quint8(codigo % 10)) && !es_capa(quint8((codigo / 10) % 10))) {
        const int capas = int(codigo / 100) % 10;
        m_detenido = capas & 1;
        m_administrador = capas & 2;
        m_desactivado = capas & 4;
        m_uso = quint8(codigo % 10);
        m_uso_anotado = quint8((codigo / 10) % 10);
        // They hold only when they give the two stored states.
        const quint8 puesto = estado_puesto, guardado = estado_guardado;
        recalcular();
        // The stored fields come back in either case; only the layers depend on the match.
        leidas = estado_puesto == puesto && estado_guardado == guardado;
        estado_puesto = puesto;
        estado_guardado = guardado;
        if (!leidas)
            m_detenido = m_administrador = m_desactivado = false;
    }
    if (!leidas) {
        // A row written before the layers were kept: they follow from the two state digits,
        // and a saved state that is itself a layer gives back the use still on the record.
        const quint8 uso_viejo = codigo > 0 && codigo <= USOLIBRE && !es_capa(quint8(codigo)) ? quint8(codigo) : quint8(LIBRE);
        auto capa = [this](quint8 e) {
            if (e == DETENIDO)
                m_detenido = true;
            else if (e == ADM)
                m_administrador = true;
            else if (e == DESACTIVADO)
                m_desactivado = true;
        };
        // The shown state is no layer, so there are none to restore.
        if (!es_capa(estado_puesto))
            return;
        capa(estado_puesto);
        capa(estado_guardado);
        const bool prepago = tipo_cuenta == QLatin1String("1") || tipo_cuenta == QLatin1String("2");
        // The saved state is the use, unless it is a layer itself.
        m_uso = es_capa(estado_guardado) ? uso_viejo : estado_guardado;
        // A stopped counter always holds a use.
        if (m_detenido && m_uso != OCUPADO && m_uso != PREPAGO)
            m_uso = prepago ? PREPAGO : OCUPADO;
        m_uso_anotado = m_uso;
        if (m_uso == LIBRE && !cuenta_sesion.isEmpty()) {
            // The use of that account ends when the station comes back, and is charged.
            m_uso_anotado = prepago ? PREPAGO : OCUPADO;
        }
    }
    // A stopped counter stays only over an OCUPADO or PREPAGO use.
    if (m_detenido && m_uso != OCUPADO && m_uso != PREPAGO)
        m_detenido = false;
    // Recomputes the fields from the restored layers when there are any, or when the shown state
    // is a layer.
    if (hay_capas() || es_capa(estado_puesto))
        recalcular();
}
