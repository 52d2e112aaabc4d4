/*
 * Limits how many messages each station may send within a sliding window. Each admitted message's
 * time is kept in its station's momentos. A station already holding m_maximo times inside
 * m_ventanaMs is refused, its refusal is counted, and it is listed in m_con_excedidos until the
 * count is taken.
 */
#include "CupoPuestos.h"

#include <algorithm>

void TCupoPuestos::caducar(Cuenta &c, qint64 ahora) const
{
    // With a 1000 ms window at time 1500, a time of 500 expires (1000 >= 1000) and a time of 501
    // stays.
    while (!c.momentos.isEmpty() && ahora - c.momentos.constFirst() >= m_ventanaMs)
        c.momentos.removeFirst();
}

bool TCupoPuestos::admitir(qint32 puesto, qint64 ahora)
{
    // operator[] creates an empty entry for a station seen for the first time.
    Cuenta &c = m_puestos[puesto];
    caducar(c, ahora);
    if (c.momentos.size() >= m_maximo) {
        ++c.excedidos;
        m_con_excedidos.insert(puesto);
        return false;
    }
    c.momentos.append(ahora);
    return true;
}

bool TCupoPuestos::cabe(qint32 puesto, qint64 ahora) const
{
    const auto it = m_puestos.constFind(puesto);
    // A station with no entry fits unless the maximum is 0.
    if (it == m_puestos.cend())
        return m_maximo > 0;
    // cabe is const, so it counts the live times instead of removing the expired ones.
    const auto vigentes = std::count_if(it->momentos.cbegin(), it->momentos.cend(),
                                        [&](qint64 t) { return ahora - t < m_ventanaMs; });
    return vigentes < m_maximo;
}

qint64 TCupoPuestos::tomar_excedidos(qint32 puesto)
{
    const auto it = m_puestos.find(puesto);
    if (it == m_puestos.end())
        return 0;
    m_con_excedidos.remove(puesto);
    return std::exchange(it->excedidos, 0);
}

QList<std::pair<qint32, qint64>> TCupoPuestos::tomar_excedidos_vencidos(qint64 ahora)
{
    QList<std::pair<qint32, qint64>> vencidos;
    // Stations are collected first, because tomar_excedidos removes them from the set being
    // walked. Only stations that fit again are returned, sorted by station number.
    for (const qint32 puesto : std::as_const(m_con_excedidos)) {
        if (cabe(puesto, ahora))
            vencidos.append({puesto, 0});
    }
    std::sort(vencidos.begin(), vencidos.end());
    for (auto &[puesto, cuantos] : vencidos)
        cuantos = tomar_excedidos(puesto);
    return vencidos;
}
