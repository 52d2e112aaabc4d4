/*
 * Timing statistics for the bench. They cover how far the gaps between a station's texts stray
 * from the period, and how late each text is against its station's own period grid. A sparse table
 * gives the baseline's worst lateness over any span of deadlines in constant time. parear combines
 * these by taking from each console text's lateness the baseline's worst beside it, and
 * imprimirRetrasos prints the percentiles. Sorting is deferred: adding a value marks the set
 * unsorted, and the next percentile call sorts it once.
 */
#include "Estadistica.h"

#include "Medidas.h"

#include <algorithm>
#include <cstdio>
#include <numeric>

void DesviosIntervalo::agregar(const std::vector<qint64> &llegadasUs, qint64 desdeUs)
{
    // Gap k runs from text k-1 to text k, so a single text gives no gap. Example: with a period of
    // 1000000 us, arrivals at 0, 1002000 and 2001000 give deviations of +2000 and -1000.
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
    // The signed sum is divided by the count of absolute values, so early and late gaps cancel
    // out: +2000 and -1000 give a mean of 500 us.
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
    ordenar();
    return Medidas::percentilOrdenado(m_absolutos, p);
}

qint64 DesviosIntervalo::maximoUs()
{
    ordenar();
    // With no gaps the maximum is 0.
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

qint64 Retrasos::mayores(qint64 us) const
{
    return qint64(std::count_if(m_us.begin(), m_us.end(), [us](qint64 v) { return v > us; }));
}

qint64 Retrasos::percentilUs(double p)
{
    if (!m_ordenado)
        std::sort(m_us.begin(), m_us.end());
    m_ordenado = true;
    return Medidas::percentilOrdenado(m_us, p);
}

namespace {

// x mod m in [0, m).
qint64 modulo(qint64 x, qint64 m)
{
    const qint64 r = x % m;
    // In C++, % keeps the sign of x, so -3 % 10 is -3; adding m gives 7.
    return r < 0 ? r + m : r;
}

} // namespace

void Retrasos::agregarPuesto(const std::vector<qint64> &llegadasUs, qint64 periodoUs, qint64 desdeUs,
                             qint64 hastaUs)
{
    std::vector<qint64> medidas;
    for (qint64 t : llegadasUs) {
        if (t >= desdeUs && t <= hastaUs)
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
    // nth_element puts the median at the middle without a full sort; for an even count it is the
    // upper of the two middle values.
    std::nth_element(fases.begin(), fases.begin() + qsizetype(fases.size() / 2), fases.end());
    const qint64 fase = centro + fases[fases.size() / 2];
    // Texts up to a quarter period early count as early, later ones as late.
    std::vector<qint64> retrasos;
    retrasos.reserve(medidas.size());
    for (qint64 t : medidas)
        retrasos.push_back(modulo(t - fase + periodoUs / 4, periodoUs) - periodoUs / 4);
    // Subtracting the smallest distance makes the earliest text 0 and every lateness non-negative.
    const qint64 minimo = *std::min_element(retrasos.begin(), retrasos.end());
    for (size_t i = 0; i < retrasos.size(); ++i) {
        agregar(retrasos[i] - minimo);
        m_textos.push_back({medidas[i], retrasos[i] - minimo});
    }
}

MaximosBase::MaximosBase(const std::vector<std::pair<qint64, qint64>> &muestras, qint64 pasoUs)
    : m_pasoUs(qMax<qint64>(1, pasoUs))
{
    // With no samples the table stays empty, and maximo returns 0.
    if (muestras.empty())
        return;
    m_inicioUs = muestras.front().first;
    // One slot per step; a step with no sample counts as 0.
    const auto n = size_t((muestras.back().first - m_inicioUs) / m_pasoUs + 1);
    m_tabla.emplace_back(n, 0);
    for (const auto &[plazo, retraso] : muestras) {
        const auto i = size_t((plazo - m_inicioUs) / m_pasoUs);
        m_tabla[0][i] = qMax(m_tabla[0][i], retraso);
    }
    // Row k holds, for each start i, the worst of the 2^k slots from i, taken from two halves in
    // row k-1. With n = 5, rows 0, 1 and 2 have 5, 4 and 2 entries.
    for (size_t k = 1; (size_t(1) << k) <= n; ++k) {
        const std::vector<qint64> &antes = m_tabla[k - 1];
        std::vector<qint64> fila(n - (size_t(1) << k) + 1);
        for (size_t i = 0; i < fila.size(); ++i)
            fila[i] = qMax(antes[i], antes[i + (size_t(1) << (k - 1))]);
        m_tabla.push_back(std::move(fila));
    }
}

qint64 MaximosBase::maximo(qint64 desdeUs, qint64 hastaUs) const
{
    if (m_tabla.empty())
        return 0;
    const qint64 n = qint64(m_tabla[0].size());
    // The deadlines at or after desdeUs and at or before hastaUs.
    const qint64 i = qMax<qint64>(0, (desdeUs - m_inicioUs + m_pasoUs - 1) / m_pasoUs);
    const qint64 j = qMin<qint64>(n - 1, (hastaUs - m_inicioUs) / m_pasoUs);
    if (hastaUs < m_inicioUs || i > j)
        return 0;
    size_t k = 0;
    // k is the largest value with 2^k no more than the span's length. Two overlapping blocks of
    // 2^k slots then cover i to j: for i = 1 and j = 3, k = 1, with blocks at 1 and 2.
    while ((qint64(1) << (k + 1)) <= j - i + 1)
        ++k;
    return qMax(m_tabla[k][size_t(i)], m_tabla[k][size_t(j - (qint64(1) << k) + 1)]);
}

Pareo parear(const std::vector<Retrasos::Texto> &textos, const MaximosBase &base, qint64 ventanaUs,
             qint64 limiteTardeUs, qint64 limiteParadaUs)
{
    Pareo p;
    for (const Retrasos::Texto &t : textos) {
        const qint64 punto = t.llegadaUs - t.retrasoUs;
        // Example: a text 30 ms late with 28 ms as the baseline's worst beside it leaves 2 ms
        // unexplained. It counts as late (over 5 ms) but explained.
        const qint64 inexplicado = qMax<qint64>(0, t.retrasoUs - base.maximo(punto - ventanaUs, t.llegadaUs));
        p.inexplicados.agregar(inexplicado);
        if (t.retrasoUs > limiteTardeUs) {
            ++p.tarde;
            p.tardeSinExplicar += inexplicado > limiteTardeUs ? 1 : 0;
        }
        if (t.retrasoUs > limiteParadaUs) {
            ++p.muyTarde;
            // A very late text is judged unexplained by the same limiteTardeUs applied to what is
            // left, not by limiteParadaUs.
            p.muyTardeSinParada += inexplicado > limiteTardeUs ? 1 : 0;
        }
    }
    return p;
}

void imprimirRetrasos(Retrasos &consola, Retrasos &base, Retrasos &inexplicados)
{
    std::printf("  %-44s %9s %9s %9s %9s %9s\n", "", "n", "p50", "p99", "p99.9", "max");
    const auto fila = [](const char *que, Retrasos &r) {
        std::printf("  %-44s %9lld", que, static_cast<long long>(r.cuantos()));
        for (double p : {50.0, 99.0, 99.9, 100.0})
            std::printf(" %9.2f", double(r.percentilUs(p)) / 1000.0);
        std::printf("\n");
    };
    fila("console, as the agents got it", consola);
    fila("baseline thread (1 ms grid)", base);
    fila("console beyond the baseline beside each text", inexplicados);
}
