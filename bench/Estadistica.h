#pragma once

#include <QtGlobal>

#include <limits>
#include <utility>
#include <vector>

// Deviations of the gaps between consecutive texts of a station from the period.
class DesviosIntervalo
{
public:
    DesviosIntervalo(qint64 periodoUs, qint64 limiteUs) : m_periodoUs(periodoUs), m_limiteUs(limiteUs) {}

    // Adds the gaps of one station whose first text of the gap arrived at or after desdeUs;
    // the earlier ones are counted apart (the warm-up).
    void agregar(const std::vector<qint64> &llegadasUs, qint64 desdeUs);

    qint64 intervalos() const { return qint64(m_absolutos.size()); }
    qint64 descartados() const { return m_descartados; }
    qint64 fueraDeLimite() const { return m_fuera; }
    // Mean of the signed deviation (drift per period).
    double mediaUs() const;
    // Nearest-rank percentile (0..100) of the absolute deviation.
    qint64 percentilUs(double p);
    qint64 maximoUs();

private:
    void ordenar();

    qint64 m_periodoUs;
    qint64 m_limiteUs;
    std::vector<qint64> m_absolutos;
    double m_sumaSigno = 0;
    qint64 m_descartados = 0;
    qint64 m_fuera = 0;
    bool m_ordenado = true;
};

// A set of latenesses in us, with their percentiles.
class Retrasos
{
public:
    // One text of a station: when it arrived and how late it was against its grid.
    struct Texto {
        qint64 llegadaUs;
        qint64 retrasoUs;
    };

    void agregar(qint64 us)
    {
        m_us.push_back(us);
        m_ordenado = false;
    }
    qint64 cuantos() const { return qint64(m_us.size()); }
    // How many are over us.
    qint64 mayores(qint64 us) const;
    // Nearest-rank percentile (0..100); 100 is the largest.
    qint64 percentilUs(double p);

    // The texts of one station against its own period grid: the grid's phase is the median
    // phase of the texts that arrived from desdeUs on, each text's lateness is its distance
    // past the grid point before it, counted from the earliest of them (what the trip itself
    // takes is not the console's lateness).
    // Only texts that arrived from desdeUs up to hastaUs count.
    void agregarPuesto(const std::vector<qint64> &llegadasUs, qint64 periodoUs, qint64 desdeUs,
                       qint64 hastaUs = std::numeric_limits<qint64>::max());
    // The texts added by agregarPuesto, each with its arrival.
    const std::vector<Texto> &textos() const { return m_textos; }

private:
    std::vector<qint64> m_us;
    std::vector<Texto> m_textos;
    bool m_ordenado = true;
};

// The baseline's lateness by deadline, to pair a console text with what the machine did at the
// same time: the worst lateness of the baseline's deadlines within a span.
class MaximosBase
{
public:
    // Deadlines and their lateness, in deadline order, one every pasoUs.
    MaximosBase(const std::vector<std::pair<qint64, qint64>> &muestras, qint64 pasoUs);
    // The worst lateness of the deadlines from desdeUs to hastaUs; 0 when none lies there.
    qint64 maximo(qint64 desdeUs, qint64 hastaUs) const;

private:
    qint64 m_inicioUs = 0;
    qint64 m_pasoUs = 1;
    // m_tabla[k][i]: the worst of the 2^k samples from i.
    std::vector<std::vector<qint64>> m_tabla;
};

// Each console text paired with the baseline beside it: the baseline's deadlines from
// ventanaUs before the text's grid point to the text's arrival. The lateness the baseline does
// not explain is the text's minus the baseline's worst there (at least 0); a text is explained
// when that is at most limiteTardeUs.
struct Pareo {
    Retrasos inexplicados;
    qint64 tarde = 0;                // texts over limiteTardeUs late
    qint64 tardeSinExplicar = 0;     // of those, not explained
    qint64 muyTarde = 0;             // texts over limiteParadaUs late
    qint64 muyTardeSinParada = 0;    // of those, not explained: no baseline stall beside them
};
Pareo parear(const std::vector<Retrasos::Texto> &textos, const MaximosBase &base, qint64 ventanaUs,
             qint64 limiteTardeUs = 5000, qint64 limiteParadaUs = 50000);

// The lateness table on standard output: a heading, then how many and p50, p99, p99.9 and max in
// ms of the console's texts, of the baseline and of the console beyond the baseline.
void imprimirRetrasos(Retrasos &consola, Retrasos &base, Retrasos &inexplicados);

// Mean and largest of a series of per-second percentages.
struct Serie {
    std::vector<double> valores;
    double media() const;
    double maximo() const;
};
