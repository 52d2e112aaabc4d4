/*
 * Runs a sampler thread that sleeps to absolute monotonic deadlines on a grid of pasoUs, and
 * records each deadline with how late the thread woke. m_muestras is not locked, so retrasos and
 * maximos read it only after detener has joined the thread.
 */
#include "LineaBase.h"

#include "Medidas.h"

#include <ctime>

using Medidas::ahoraUs;

void LineaBase::arrancar()
{
    m_muestras.reserve(1 << 17);
    m_hilo = std::thread([this] {
        // The first deadline is the next grid point: with pasoUs 1000 and the clock at 12345678
        // us, it is 12346000.
        qint64 plazo = (ahoraUs() / m_pasoUs + 1) * m_pasoUs;
        while (!m_parar.load()) {
            timespec t{};
            t.tv_sec = time_t(plazo / 1000000);
            t.tv_nsec = long(plazo % 1000000) * 1000;
            // A nonzero return, such as an interrupted sleep, sleeps again to the same absolute
            // deadline.
            while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &t, nullptr) != 0) {
            }
            const qint64 ahora = ahoraUs();
            // A missed deadline is noted at once; the next one stays on the grid.
            for (; plazo <= ahora; plazo += m_pasoUs)
                m_muestras.push_back({plazo, ahora - plazo});
        }
    });
}

void LineaBase::detener()
{
    m_parar = true;
    if (m_hilo.joinable())
        m_hilo.join();
}

Retrasos LineaBase::retrasos(qint64 desdeUs, qint64 hastaUs) const
{
    Retrasos r;
    for (const Muestra &m : m_muestras) {
        if (m.plazoUs >= desdeUs && m.plazoUs <= hastaUs)
            r.agregar(m.retrasoUs);
    }
    return r;
}

MaximosBase LineaBase::maximos() const
{
    std::vector<std::pair<qint64, qint64>> muestras;
    muestras.reserve(m_muestras.size());
    for (const Muestra &m : m_muestras)
        muestras.emplace_back(m.plazoUs, m.retrasoUs);
    return MaximosBase(muestras, m_pasoUs);
}
