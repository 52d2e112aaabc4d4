#pragma once

#include <QtGlobal>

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
    void agregar(qint64 us)
    {
        m_us.push_back(us);
        m_ordenado = false;
    }
    qint64 cuantos() const { return qint64(m_us.size()); }
    // Nearest-rank percentile (0..100); 100 is the largest.
    qint64 percentilUs(double p);

    // The texts of one station against its own period grid: the grid's phase is the median
    // phase of the texts that arrived from desdeUs on, each text's lateness is its distance
    // past the grid point before it, counted from the earliest of them (what the trip itself
    // takes is not the console's lateness).
    void agregarPuesto(const std::vector<qint64> &llegadasUs, qint64 periodoUs, qint64 desdeUs);

private:
    std::vector<qint64> m_us;
    bool m_ordenado = true;
};

// Mean and largest of a series of per-second percentages.
struct Serie {
    std::vector<double> valores;
    double media() const;
    double maximo() const;
};
