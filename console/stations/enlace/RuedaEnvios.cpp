/*
 * Keeps one send deadline per station in a ring of buckets, each one slot of ranuraMs wide and
 * picked by slot number modulo the bucket count. programar() records the station's newest
 * generation in m_puestos and appends an entry to the deadline's bucket. vencidos() walks from the
 * last slot taken up to the present one, hands out live entries that are due and compacts the rest
 * in place. Entries whose station was removed or reprogrammed fail the generation check and are
 * dropped during that walk.
 */
#include "RuedaEnvios.h"

#include <algorithm>

TRuedaEnvios::TRuedaEnvios(qint64 ranuraMs, int ranuras)
    : m_ranuraMs(qMax<qint64>(1, ranuraMs)), m_cubos(std::size_t(qMax(1, ranuras)))
{
}

qint64 TRuedaEnvios::en_ranura(qint64 ms) const
{
    const qint64 r = m_ranuraMs;
    // Rounds up to a multiple of the slot, and for negatives truncates toward zero: with 25, 26
    // gives 50, 25 gives 25 and -26 gives -25.
    return ms >= 0 ? (ms + r - 1) / r * r : -((-ms) / r * r);
}

void TRuedaEnvios::programar(int puesto, qint64 plazoMs)
{
    // A moved deadline leaves its old entry behind: it is dropped when its bucket is visited.
    const quint32 g = ++m_generacion;
    m_puestos[puesto] = {g, plazoMs};
    qint64 ranura = plazoMs / m_ranuraMs;
    // A deadline already passed goes where the next take looks first.
    if (m_ultimaRanura >= 0 && ranura < m_ultimaRanura)
        ranura = m_ultimaRanura;
    const qint64 n = qint64(m_cubos.size());
    // The double modulo keeps negative slot numbers inside the ring.
    m_cubos[std::size_t(((ranura % n) + n) % n)].push_back({puesto, g, plazoMs});
}

void TRuedaEnvios::quitar(int puesto)
{
    m_puestos.erase(puesto);
}

qint64 TRuedaEnvios::plazo(int puesto) const
{
    const auto it = m_puestos.find(puesto);
    return it == m_puestos.end() ? -1 : it->second.plazoMs;
}

void TRuedaEnvios::vencidos(qint64 ahoraMs, std::vector<Vencido> &salida)
{
    const std::size_t antes = salida.size();
    const qint64 n = qint64(m_cubos.size());
    const qint64 hasta = ahoraMs >= 0 ? ahoraMs / m_ranuraMs : -1;
    // The last slot taken is walked again, because entries due later within it may still be
    // waiting there.
    qint64 desde = m_ultimaRanura < 0 ? hasta - n + 1 : m_ultimaRanura;
    // After a stall longer than the wheel each bucket is visited once.
    desde = qMax(desde, hasta - n + 1);
    for (qint64 ranura = desde; ranura <= hasta; ++ranura) {
        std::vector<Entrada> &cubo = m_cubos[std::size_t(((ranura % n) + n) % n)];
        std::size_t quedan = 0;
        for (const Entrada &e : cubo) {
            const auto it = m_puestos.find(e.puesto);
            if (it == m_puestos.end() || it->second.generacion != e.generacion)
                continue;
            if (e.plazoMs > ahoraMs) {
                cubo[quedan++] = e;   // a later round of the wheel, or later in this slot
                continue;
            }
            salida.push_back({e.puesto, e.plazoMs});
            m_puestos.erase(it);
        }
        cubo.resize(quedan);
        // A bucket that is emptied after growing past 1024 entries gives its memory back.
        if (cubo.empty() && cubo.capacity() > 1024)
            std::vector<Entrada>().swap(cubo);
    }
    m_ultimaRanura = hasta;
    std::sort(salida.begin() + qsizetype(antes), salida.end(),
              [](const Vencido &a, const Vencido &b) { return a.plazoMs < b.plazoMs; });
}

qint64 TRuedaEnvios::siguiente_toma(qint64 ahoraMs) const
{
    const qint64 siguiente = m_ultimaRanura < 0 ? (ahoraMs / m_ranuraMs + 1) * m_ranuraMs
                                                : (m_ultimaRanura + 1) * m_ranuraMs;
    return qMax(siguiente, ahoraMs);
}

qint64 TRuedaEnvios::siguiente_en_rejilla(qint64 plazoMs, qint64 periodoMs, qint64 ahoraMs)
{
    const qint64 p = qMax<qint64>(1, periodoMs);
    qint64 siguiente = plazoMs + p;
    // Example: plazo 1000, period 100, now 1350; 1100 has passed, so 250 / 100 * 100 + 100 = 300
    // is added, giving 1400.
    if (siguiente <= ahoraMs)
        siguiente += (ahoraMs - siguiente) / p * p + p;
    return siguiente;
}
