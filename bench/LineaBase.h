#pragma once

#include "Estadistica.h"

#include <QtGlobal>

#include <atomic>
#include <thread>
#include <vector>

// The machine's own lateness, measured in the same run as the console: a thread that sleeps
// to absolute deadlines on the period grid, one every pasoUs, and notes for every deadline
// how late it woke after it. A stall of L ms makes the deadlines inside it late by L, L - 1,
// ... ms, as a send due during that stall would be, so its figures weigh every instant alike.
class LineaBase
{
public:
    explicit LineaBase(qint64 pasoUs = 1000) : m_pasoUs(pasoUs) {}
    ~LineaBase() { detener(); }

    void arrancar();
    void detener();

    // What the thread noted, once detener() has returned: the lateness of the deadlines from
    // desdeUs to hastaUs,
    Retrasos retrasos(qint64 desdeUs, qint64 hastaUs) const;
    // and the worst lateness by deadline, to pair each console text with the baseline beside it.
    MaximosBase maximos() const;

private:
    struct Muestra {
        qint64 plazoUs;    // the deadline (monotonic us)
        qint64 retrasoUs;  // how late the thread woke after it
    };

    qint64 m_pasoUs;
    std::thread m_hilo;
    std::atomic<bool> m_parar{false};
    std::vector<Muestra> m_muestras;
};
