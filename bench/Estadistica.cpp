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

qint64 Retrasos::percentilUs(double p)
{
    if (m_us.empty())
        return 0;
    if (!m_ordenado)
        std::sort(m_us.begin(), m_us.end());
    m_ordenado = true;
    const auto rango = size_t(std::ceil(p / 100.0 * double(m_us.size())));
    return m_us[std::clamp<size_t>(rango, 1, m_us.size()) - 1];
}

namespace {

// x mod m in [0, m).
qint64 modulo(qint64 x, qint64 m)
{
    const qint64 r = x % m;
    return r < 0 ? r + m : r;
}

} // namespace

void Retrasos::agregarPuesto(const std::vector<qint64> &llegadasUs, qint64 periodoUs, qint64 desdeUs)
{
    std::vector<qint64> medidas;
    for (qint64 t : llegadasUs) {
        if (t >= desdeUs)
            medidas.push_back(t);
    }
    if (medidas.empty())
        return;
    // Phases taken around the first one, so that the median does not straddle the wrap.
    const qint64 centro = medidas.front();
    std::vector<qint64> fases;
    fases.reserve(medidas.size());
    for (qint64 t : medidas)
        fases.push_back(modulo(t - centro + periodoUs / 2, periodoUs) - periodoUs / 2);
    std::nth_element(fases.begin(), fases.begin() + qsizetype(fases.size() / 2), fases.end());
    const qint64 fase = centro + fases[fases.size() / 2];
    // Texts up to a quarter period early count as early, later ones as late.
    std::vector<qint64> retrasos;
    retrasos.reserve(medidas.size());
    for (qint64 t : medidas)
        retrasos.push_back(modulo(t - fase + periodoUs / 4, periodoUs) - periodoUs / 4);
    const qint64 minimo = *std::min_element(retrasos.begin(), retrasos.end());
    for (qint64 r : retrasos)
        agregar(r - minimo);
}
