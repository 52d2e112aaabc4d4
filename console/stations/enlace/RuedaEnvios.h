#pragma once

#include <QtGlobal>

#include <unordered_map>
#include <vector>

// The sends' timer wheel: one deadline per station, in buckets of one send slot. Taking what
// is due visits only the buckets whose time has come, so its work follows what is due and not
// the number of stations.
class TRuedaEnvios
{
public:
    struct Vencido {
        int puesto = 0;
        qint64 plazoMs = 0;
    };

    explicit TRuedaEnvios(qint64 ranuraMs = 25, int ranuras = 4096);

    qint64 ranuraMs() const { return m_ranuraMs; }
    // The first slot boundary at or after ms.
    qint64 en_ranura(qint64 ms) const;

    // Sets (or moves) the station's deadline.
    void programar(int puesto, qint64 plazoMs);
    void quitar(int puesto);
    bool programado(int puesto) const { return m_puestos.count(puesto) != 0; }
    qint64 plazo(int puesto) const;
    std::size_t size() const { return m_puestos.size(); }

    // Takes every deadline at or before ahoraMs, earliest first; each leaves the wheel.
    void vencidos(qint64 ahoraMs, std::vector<Vencido> &salida);

    // When to take again: the boundary of the first slot not taken yet, at once (ahoraMs) when
    // it has passed already, because the work of the last take outlasted its slot.
    qint64 siguiente_toma(qint64 ahoraMs) const;

    // The deadline after plazoMs on its grid of periodoMs that lies after ahoraMs: a deadline
    // missed by a stall is not made up, and the next one stays on the grid.
    static qint64 siguiente_en_rejilla(qint64 plazoMs, qint64 periodoMs, qint64 ahoraMs);

private:
    struct Entrada {
        int puesto;
        quint32 generacion;
        qint64 plazoMs;
    };
    struct Estado {
        quint32 generacion;
        qint64 plazoMs;
    };

    qint64 m_ranuraMs;
    std::vector<std::vector<Entrada>> m_cubos;
    std::unordered_map<int, Estado> m_puestos;
    quint32 m_generacion = 0;
    // The last slot whose bucket was emptied of what was due; -1 before the first take.
    qint64 m_ultimaRanura = -1;
};
