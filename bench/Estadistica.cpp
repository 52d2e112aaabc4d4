#include "Estadistica.h"

#include <algorithm>
#include <cmath>
#include <numeric>

void DesviosIntervalo::agregar(const std::vector<qint64> &llegadasUs, qint64 desdeUs)
{
    for (size_t k = 1; k < llegadasUs.size(); ++k) {
        if (llegadasUs[k - 1] < desdeUs) {
            ++m_descartados;
            continue;
        }
        const qint64 desvio = llegadasUs[k] - llegadasUs[k - 1] - m_periodoUs;
        const qint64 absoluto = desvio < 0 ? -desvio : desvio;
        m_sumaSigno += double(desvio);
        m_absolutos.push_back(absoluto);
        if (absoluto > m_limiteUs)
            ++m_fuera;
        m_ordenado = false;
    }
}

double DesviosIntervalo::mediaUs() const
{
    return m_absolutos.empty() ? 0.0 : m_sumaSigno / double(m_absolutos.size());
}

void DesviosIntervalo::ordenar()
{
    if (!m_ordenado)
        std::sort(m_absolutos.begin(), m_absolutos.end());
    m_ordenado = true;
}

qint64 DesviosIntervalo::percentilUs(double p)
{
    if (m_absolutos.empty())
        return 0;
    ordenar();
    const auto rango = size_t(std::ceil(p / 100.0 * double(m_absolutos.size())));
    return m_absolutos[std::clamp<size_t>(rango, 1, m_absolutos.size()) - 1];
}

qint64 DesviosIntervalo::maximoUs()
{
    ordenar();
    return m_absolutos.empty() ? 0 : m_absolutos.back();
}

double Serie::media() const
{
    return valores.empty() ? 0.0
                           : std::accumulate(valores.begin(), valores.end(), 0.0) / double(valores.size());
}

double Serie::maximo() const
{
    return valores.empty() ? 0.0 : *std::max_element(valores.begin(), valores.end());
}
