#include "Uclient.h"

#include "Protocolo.h"

#include <QElapsedTimer>

qint32 intervalo_ping = 5000;

namespace {

// The real monotonic time of the link's timers (the injectable clock serves the accounting).
qint64 ahora()
{
    static const QElapsedTimer reloj = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return reloj.elapsed();
}

qint64 en_ranura(qint64 ms)
{
    const qint64 r = TTareaCliente::kRanuraPingMs;
    return (ms + r - 1) / r * r;
}

} // namespace

void volver_del_estado_guardado(TTareaCliente &p)
{
    p.estado_puesto = p.estado_guardado;
    if (p.estado_puesto == DETENIDO)
        p.estado_guardado = p.estado_uso;
}

TTareaCliente::TTareaCliente(const QString &direccion_, QObject *parent)
    : QObject(parent), direccion(direccion_)
{
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &TTareaCliente::Execute);
}

void TTareaCliente::iniciar(qint32 primeraEsperaMs)
{
    if (m_iniciado || m_terminado)
        return;
    m_iniciado = true;
    m_pausado = false;
    esperar(en_ranura(ahora() + qMax(0, primeraEsperaMs)));
}

void TTareaCliente::esperar(qint64 limiteMs)
{
    m_limiteMs = limiteMs;
    m_timer.start(int(qMax<qint64>(0, limiteMs - ahora())));
}

void TTareaCliente::pausar()
{
    if (!m_iniciado || m_pausado || m_terminado)
        return;
    m_pausado = true;
    m_restanteMs = m_timer.isActive() ? m_timer.remainingTime() : -1;
    m_timer.stop();
}

void TTareaCliente::reanudar()
{
    if (m_terminado)
        return;
    if (!m_iniciado) {
        iniciar(intervalo_ping);
        return;
    }
    if (!m_pausado)
        return;
    m_pausado = false;
    // A resumed worker goes on with the wait it was in.
    esperar(en_ranura(ahora() + (m_restanteMs >= 0 ? m_restanteMs : intervalo_ping)));
}

void TTareaCliente::terminar()
{
    m_terminado = true;
    m_timer.stop();
}

void TTareaCliente::componer()
{
    if (orden_pendiente != ORDEN_PING) {
        texto_saliente = Protocolo::texto_orden(*this);
        orden_pendiente = ORDEN_PING;
        return;
    }
    const Protocolo::Composicion c = Protocolo::texto_estado(*this, m_ultimoMinutoGnip);
    if (c.nuevo)
        texto_saliente = c.texto;
    m_ultimoMinutoGnip = c.ultimoMinutoGnip;
}

void TTareaCliente::Execute()
{
    if (!en_marcha())
        return;
    componer();
    emit enviar_texto(this);
    if (!en_marcha())
        return;
    // Each wait is tied to the last deadline, not to the time the send took.
    qint64 siguiente = m_limiteMs + intervalo_ping;
    if (siguiente <= ahora())
        siguiente = en_ranura(ahora() + intervalo_ping);
    esperar(siguiente);
}
