#pragma once

#include <QtGlobal>

#include <atomic>
#include <thread>
#include <vector>

// A share of the stations' agents on a thread of its own, over one epoll set. All of them
// start connecting at once, each bound to its station's address; each names itself with one
// MSG as soon as it is connected and records the arrival time of every text (a CR) it reads.
class GrupoAgentes
{
public:
    // Stations primero .. primero + cuantos - 1.
    GrupoAgentes(int primero, int cuantos);
    ~GrupoAgentes();

    void arrancar(quint16 puerto);
    // Closes the agents and ends the thread; the figures below are then complete.
    void detener();

    // Every agent has connected or failed.
    bool terminoConexion() const { return m_conexionTerminada.load(); }
    int fallidos() const { return m_fallidos.load(); }
    int conectados() const { return m_conectados.load(); }
    // When the last agent of the group connected (monotonic us).
    qint64 ultimaConexionUs() const { return m_ultimaConexionUs.load(); }
    qint64 cpuHiloUs() const { return m_cpuHiloUs; }
    // Arrival times in monotonic us, one list per station of the group.
    const std::vector<std::vector<qint64>> &llegadas() const { return m_llegadas; }

private:
    void ejecutar(quint16 puerto);

    int m_primero;
    int m_cuantos;
    std::thread m_hilo;
    std::atomic<bool> m_parar{false};
    std::atomic<bool> m_conexionTerminada{false};
    std::atomic<int> m_fallidos{0};
    std::atomic<int> m_conectados{0};
    std::atomic<qint64> m_ultimaConexionUs{0};
    qint64 m_cpuHiloUs = 0;
    std::vector<std::vector<qint64>> m_llegadas;
};

// Monotonic clock in microseconds, the one every figure of the benchmark is read from.
qint64 ahoraUs();
