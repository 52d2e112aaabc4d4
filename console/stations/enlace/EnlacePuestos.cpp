/*
 * Gives the window thread its side of TMotorEnlace. Texts and commands go straight into each
 * station's TRanuraPuesto, which is shared with the motor that reads it on the network thread.
 * Registration, pausing and connection hand-overs are posted to the motor. Incoming events are
 * taken as whole batches and emitted in slices, one queued entregar() per event-loop turn.
 * Assignments made while a slice is being emitted are gathered and passed on together. Every other
 * request to the motor flushes them first, so the network thread sees everything in the order it
 * was asked.
 */
#include "EnlacePuestos.h"

#include "LimiteFicheros.h"
#include "RanuraPuesto.h"

#include <QElapsedTimer>
#include <QMetaObject>
#include <QPointer>
#include <QScopeGuard>

#include <utility>

namespace {

// Gives monotonic milliseconds since the first call. The static is built once, and the constructor
// calls it so that time zero is the link's creation, not the first read on the network thread.
qint64 reloj_del_sistema()
{
    static const QElapsedTimer reloj = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return reloj.elapsed();
}

} // namespace

TEnlacePuestos::TEnlacePuestos(QObject *parent, TMotorEnlace::Reloj reloj) : QObject(parent)
{
    // Needed so that TMensajeEnlace lists can travel through queued signal connections.
    qRegisterMetaType<TMensajeEnlace>();
    reloj_del_sistema();
    LimiteFicheros::elevar();
    // The batch notice runs on the network thread. It only queues entregar() onto this object's
    // thread and never touches its state there.
    m_motor = std::make_unique<TMotorEnlace>(reloj ? std::move(reloj) : TMotorEnlace::Reloj(&reloj_del_sistema),
                                             [this] {
                                                 QMetaObject::invokeMethod(this, &TEnlacePuestos::entregar,
                                                                           Qt::QueuedConnection);
                                             });
}

TEnlacePuestos::~TEnlacePuestos()
{
    // Joins the network thread first, so the notice lambda that captures this cannot run once the
    // object starts being destroyed.
    m_motor->detener();
}

bool TEnlacePuestos::arrancar(quint16 puerto, const QHostAddress &direccion, QString *error)
{
    return m_motor->arrancar(direccion, puerto, error);
}

void TEnlacePuestos::detener()
{
    m_motor->detener();
}

quint16 TEnlacePuestos::puerto() const
{
    return m_motor->puerto();
}

void TEnlacePuestos::setIntervalo(qint32 ms)
{
    m_motor->setIntervalo(ms);
}

qint32 TEnlacePuestos::intervalo() const
{
    return m_motor->intervalo();
}

void TEnlacePuestos::setLimiteInactividad(qint32 ms)
{
    m_motor->setLimiteInactividad(ms);
}

void TEnlacePuestos::registrar(int puesto, const QString &direccion, const QList<QHostAddress> &direcciones,
                               qint32 primeraEsperaMs, const void *dueno)
{
    // The slot is owned jointly by this map and the motor's station record. Texts written here are
    // read there without a post.
    auto ranura = std::make_shared<TRanuraPuesto>();
    m_ranuras.insert(puesto, ranura);
    m_duenos.insert(puesto, dueno);
    soltar_asignaciones();
    m_motor->registrar(puesto, direccion, direcciones, std::move(ranura), primeraEsperaMs);
    // Example: 1000 stations need 1000 + kMargenFicheros descriptors. The warning fires at most
    // once for the life of this object, because m_limiteAvisado is never reset.
    const qint64 necesarios = qint64(m_ranuras.size()) + kMargenFicheros;
    const qint64 limite = LimiteFicheros::actual();
    if (!m_limiteAvisado && limite < necesarios) {
        m_limiteAvisado = true;
        emit limiteFicherosBajo(limite, necesarios);
    }
}

void TEnlacePuestos::poner_direcciones_nombre(const QString &nombre, const QList<QHostAddress> &direcciones)
{
    soltar_asignaciones();
    m_motor->poner_direcciones_nombre(nombre, direcciones);
}

void TEnlacePuestos::quitar(int puesto, const void *dueno)
{
    // With a dueno given, only the registrant's own removal takes effect. With none, whatever is
    // registered under puesto goes.
    if (dueno && m_duenos.value(puesto) != dueno)
        return;
    m_duenos.remove(puesto);
    m_ranuras.remove(puesto);
    soltar_asignaciones();
    m_motor->quitar(puesto);
}

void TEnlacePuestos::pausar(int puesto)
{
    soltar_asignaciones();
    m_motor->pausar(puesto);
}

void TEnlacePuestos::reanudar(int puesto)
{
    soltar_asignaciones();
    m_motor->reanudar(puesto);
}

void TEnlacePuestos::poner_texto(int puesto, const QString &texto)
{
    // An unknown station is ignored. No network-thread work is needed, because the slot is shared.
    if (const auto r = m_ranuras.value(puesto))
        r->poner_texto(texto);
}

void TEnlacePuestos::repetir_ultimo(int puesto)
{
    if (const auto r = m_ranuras.value(puesto))
        r->repetir_ultimo();
}

void TEnlacePuestos::poner_una_vez(int puesto, const QString &texto)
{
    if (const auto r = m_ranuras.value(puesto))
        r->poner_una_vez(texto);
}

bool TEnlacePuestos::poner_orden(int puesto, const QString &texto)
{
    const auto r = m_ranuras.value(puesto);
    return r && r->poner_orden(texto);
}

bool TEnlacePuestos::anular_orden(int puesto)
{
    const auto r = m_ranuras.value(puesto);
    return r && r->anular_orden();
}

bool TEnlacePuestos::orden_pendiente(int puesto) const
{
    const auto r = m_ranuras.value(puesto);
    return r && r->orden_pendiente();
}

void TEnlacePuestos::asignar_conexion(int puesto, quint64 conexion)
{
    // While entregar() is emitting (m_entregando above 0), the assignment waits for the end of the
    // turn. Otherwise it is posted at once.
    m_asignaciones.emplace_back(puesto, conexion);
    if (m_entregando == 0)
        soltar_asignaciones();
}

void TEnlacePuestos::soltar_asignaciones()
{
    if (m_asignaciones.empty())
        return;
    // std::exchange hands over every pending pair in one post and leaves the vector empty for the
    // next turn.
    m_motor->asignar_conexiones(std::exchange(m_asignaciones, {}));
}

void TEnlacePuestos::enviar_ahora(int puesto)
{
    soltar_asignaciones();
    m_motor->enviar_ahora(puesto);
}

void TEnlacePuestos::despertar()
{
    soltar_asignaciones();
    m_motor->despertar();
}

void TEnlacePuestos::sincronizar()
{
    soltar_asignaciones();
    m_motor->sincronizar();
}

quint64 TEnlacePuestos::envios(int puesto) const
{
    const auto r = m_ranuras.value(puesto);
    return r ? r->envios() : 0;
}

int TEnlacePuestos::conexiones() const
{
    return m_motor->conexiones();
}

quint64 TEnlacePuestos::descartados() const
{
    return m_motor->descartados();
}

quint64 TEnlacePuestos::excedidas() const
{
    return m_motor->excedidas();
}

int TEnlacePuestos::detenidas() const
{
    return m_motor->detenidas();
}

quint64 TEnlacePuestos::vueltas() const
{
    return m_motor->vueltas();
}

int TEnlacePuestos::pendientes() const
{
    return m_motor->pendientes();
}

qint64 TEnlacePuestos::bytes_pendientes() const
{
    return m_motor->bytes_pendientes();
}

void TEnlacePuestos::pedir_entrega()
{
    // Keeps at most one turn queued by this path.
    if (m_entregaPedida)
        return;
    m_entregaPedida = true;
    QMetaObject::invokeMethod(this, &TEnlacePuestos::entregar, Qt::QueuedConnection);
}

void TEnlacePuestos::entregar()
{
    m_entregaPedida = false;
    // A new batch is taken only once the last one is fully handed on, so events stay in arrival
    // order across turns.
    if (m_siguiente >= m_tomados.size()) {
        m_tomados = m_motor->tomar_lote();
        m_siguiente = 0;
    }
    // The connections the messages of a turn hand over go to the network thread together,
    // after the turn, or before anything else asked of it meanwhile.
    ++m_entregando;
    const auto fin = qScopeGuard([this] {
        if (--m_entregando == 0)
            soltar_asignaciones();
    });
    QList<TMensajeEnlace> mensajes;
    const auto soltar = [&] {
        if (!mensajes.isEmpty())
            emit mensajesRecibidos(mensajes);
        mensajes.clear();
    };
    // In arrival order: a run of messages goes as one list, up to the turn's share.
    int cuantos = 0;
    qint64 bytes = 0;
    // The byte check comes before the message is added, so one turn can go over kBytesPorTurno by
    // a single message.
    while (m_siguiente < m_tomados.size() && cuantos < kMensajesPorTurno && bytes < kBytesPorTurno) {
        // A copy: a handler that runs the event loop may hand the next turn on meanwhile.
        const TEventoEnlace e = m_tomados[m_siguiente++];
        switch (e.tipo) {
        case TEventoEnlace::Tipo::Mensaje:
            mensajes.append({e.conexion, e.origen, e.bytes});
            ++cuantos;
            bytes += e.bytes.size();
            break;
        case TEventoEnlace::Tipo::SinConexion:
            // Messages gathered so far are emitted before any other event, so listeners see every
            // event in arrival order.
            soltar();
            emit sinConexion(e.puesto, e.conexion);
            break;
        case TEventoEnlace::Tipo::Cerrada:
            soltar();
            emit conexionCerrada(e.conexion);
            break;
        case TEventoEnlace::Tipo::Cortada:
            soltar();
            // The limit reported is the motor's per-second read rate that the connection exceeded.
            emit conexionCortada(e.puesto, e.origen, TMotorEnlace::kMaxPorSegundo);
            break;
        }
    }
    soltar();
    if (m_siguiente >= m_tomados.size()) {
        m_tomados.clear();
        m_siguiente = 0;
        // All of it handed on: its connections are read again.
        m_motor->liberar_lecturas();
        // A batch that filled while this one was handed on had its notice already.
        if (m_motor->pendientes() == 0)
            return;
    }
    // The batch has more left, or another is waiting. The next turn is queued instead of looping,
    // so other window-thread events run in between.
    pedir_entrega();
}
