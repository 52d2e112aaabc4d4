#pragma once

#include <QHash>
#include <QList>
#include <QSet>

#include <utility>

// At most a number of events per station within a sliding window (the clock's monotonic
// milliseconds): what one station may cost the window thread or the disk. The events beyond
// are refused and counted until the count is taken. One entry per station number met, so the
// room bounds what it holds.
class TCupoPuestos
{
public:
    TCupoPuestos(int maximo, qint64 ventanaMs) : m_maximo(maximo), m_ventanaMs(ventanaMs) {}

    int maximo() const { return m_maximo; }
    qint64 ventana() const { return m_ventanaMs; }

    // One event of the station: true when it fits (and is counted in the window), false when
    // it is refused (and counted as an excess).
    bool admitir(qint32 puesto, qint64 ahora);
    // Whether the station's next event would fit now.
    bool cabe(qint32 puesto, qint64 ahora) const;
    // The events of the station refused since the count was last taken; the count is taken.
    qint64 tomar_excedidos(qint32 puesto);
    // The stations with refused events whose window has room again, each with its count (the
    // counts are taken), in ascending station number.
    QList<std::pair<qint32, qint64>> tomar_excedidos_vencidos(qint64 ahora);

private:
    struct Cuenta {
        QList<qint64> momentos;   // the events counted in the window, oldest first
        qint64 excedidos = 0;
    };
    void caducar(Cuenta &c, qint64 ahora) const;

    int m_maximo;
    qint64 m_ventanaMs;
    QHash<qint32, Cuenta> m_puestos;
    QSet<qint32> m_con_excedidos;
};
