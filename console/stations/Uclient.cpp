#include "Uclient.h"

#include "Protocolo.h"

qint32 intervalo_ping = 5000;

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
    m_timer.start(qMax(0, primeraEsperaMs));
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
    m_timer.start(m_restanteMs >= 0 ? m_restanteMs : intervalo_ping);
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
    if (en_marcha())
        m_timer.start(intervalo_ping);
}
