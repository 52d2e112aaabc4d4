/*
 * Measures the stalls of the thread that created the probe. A helper thread posts a timestamped
 * call to it every 10 ms, and the call's delay is the stall.
 */
#include "SondaVentana.h"

#include "Medidas.h"

#include <QMetaObject>

#include <unistd.h>

using Medidas::ahoraUs;

SondaVentana::SondaVentana()
{
    m_hilo = std::thread([this] {
        while (!m_parar) {
            const qint64 enviada = ahoraUs();
            QMetaObject::invokeMethod(
                this, [this, enviada] { m_muestras.push_back({enviada, ahoraUs() - enviada}); }, Qt::QueuedConnection);
            usleep(10000);
        }
    });
}

SondaVentana::~SondaVentana()
{
    parar();
}

void SondaVentana::parar()
{
    m_parar = true;
    if (m_hilo.joinable())
        m_hilo.join();
}

qint64 SondaVentana::peorUs(qint64 desdeUs, qint64 hastaUs) const
{
    qint64 peor = 0;
    for (const Muestra &m : m_muestras)
        if (m.enviadaUs >= desdeUs && (hastaUs == 0 || m.enviadaUs <= hastaUs))
            peor = std::max(peor, m.tardeUs);
    return peor;
}
