#pragma once

#include <QtGlobal>

#include <limits>

// What one connection may send: a station's messages are a few hundred bytes, so a read of
// more than maxLectura bytes, or more than maxPorSegundo bytes within one second, is no
// station's and its connection is given up.
class TCuotaLectura
{
public:
    static constexpr qint64 kVentanaMs = 1000;

    TCuotaLectura(qint64 maxLectura, qint64 maxPorSegundo)
        : m_maxLectura(maxLectura), m_maxPorSegundo(maxPorSegundo)
    {
    }

    // The bytes one read delivered at ahoraMs; false once a bound is exceeded.
    bool admite(qint64 bytes, qint64 ahoraMs)
    {
        if (ahoraMs - m_inicioMs >= kVentanaMs) {
            m_inicioMs = ahoraMs;
            m_bytes = 0;
        }
        m_bytes += bytes;
        return bytes <= m_maxLectura && m_bytes <= m_maxPorSegundo;
    }

private:
    qint64 m_maxLectura;
    qint64 m_maxPorSegundo;
    qint64 m_inicioMs = std::numeric_limits<qint64>::min() / 2;
    qint64 m_bytes = 0;
};
