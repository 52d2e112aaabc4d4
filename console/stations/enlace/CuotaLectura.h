#pragma once

#include <QtGlobal>

#include <algorithm>

// What one connection may send, judged on its own rate: a station's messages are a few hundred
// bytes, a few a second. The connection earns maxPorSegundo bytes each second and may keep a
// reserve of at most `reserva` bytes; what is read of it spends them, and one that has spent
// more than it earned is no station's. While the console does not read the connection, because
// it stopped reading it or because its network thread was late, the bytes pile up in the
// kernel however slowly they came: that time earns beyond the reserve, so bytes that waited for
// the console are never held against the station.
class TCuotaLectura
{
public:
    // Read from ahoraMs on, with its reserve full. atrasoMs: how late the network thread has
    // been so far, in all (it only grows).
    TCuotaLectura(qint64 maxPorSegundo, qint64 reserva, qint64 ahoraMs, qint64 atrasoMs = 0)
        : m_maxPorSegundo(maxPorSegundo), m_reserva(reserva), m_saldo(reserva), m_desdeMs(ahoraMs),
          m_atrasoMs(atrasoMs)
    {
    }

    // The console stops reading the connection at ahoraMs, until reanudar().
    void detener(qint64 ahoraMs, qint64 atrasoMs)
    {
        ganar(ahoraMs, atrasoMs);
        m_detenida = true;
    }
    void reanudar(qint64 ahoraMs, qint64 atrasoMs)
    {
        ganar(ahoraMs, atrasoMs);
        m_detenida = false;
    }

    // The bytes one read delivered at ahoraMs; false once the connection spent more than it
    // earned.
    bool admite(qint64 bytes, qint64 ahoraMs, qint64 atrasoMs)
    {
        ganar(ahoraMs, atrasoMs);
        m_saldo -= bytes;
        return m_saldo >= 0;
    }

    qint64 saldo() const { return m_saldo; }

private:
    void ganar(qint64 ahoraMs, qint64 atrasoMs)
    {
        const qint64 ms = ahoraMs - m_desdeMs;
        if (ms <= 0)
            return;
        // The part of that time the connection was not read earns in full; the rest up to the
        // reserve, never taking away what it already had.
        const qint64 sinLeer = m_detenida ? ms : std::clamp<qint64>(atrasoMs - m_atrasoMs, 0, ms);
        m_desdeMs = ahoraMs;
        m_atrasoMs = std::max(m_atrasoMs, atrasoMs);
        m_saldo += sinLeer * m_maxPorSegundo / 1000;
        const qint64 ganado = (ms - sinLeer) * m_maxPorSegundo / 1000;
        m_saldo = std::max(m_saldo, std::min(m_saldo + ganado, m_reserva));
    }

    qint64 m_maxPorSegundo;
    qint64 m_reserva;
    qint64 m_saldo;
    qint64 m_desdeMs;
    qint64 m_atrasoMs;
    bool m_detenida = false;
};
