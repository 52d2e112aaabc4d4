#pragma once

#include <QByteArray>
#include <QList>
#include <QtGlobal>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// A share of the stations' agents on a thread of its own, over one epoll set. All of them
// start connecting at once, each bound to its station's address; each names itself with one
// MSG as soon as it is connected and records the arrival time of every text (a CR) it reads.
// The driver may then have a range of them send a message each, all at once, and note when
// each gets the first text that answers it, or close them all at once.
class GrupoAgentes
{
public:
    // Stations primero .. primero + cuantos - 1 (0-based station indices).
    GrupoAgentes(int primero, int cuantos);
    ~GrupoAgentes();

    // Stations 0 .. puestos - 1 shared out evenly over as many groups as hilos (at most one a
    // station), in order.
    static std::vector<std::unique_ptr<GrupoAgentes>> repartir(int puestos, int hilos);

    void arrancar(quint16 puerto);
    // Closes the agents and ends the thread; the figures below are then complete.
    void detener();

    // The stations desde .. hasta - 1 of this group (station indices) each send carga(index) at
    // once; each then notes the arrival of its first text that begins with one of respuestas.
    void enviar(int desde, int hasta, std::function<QByteArray(int)> carga, QList<QByteArray> respuestas);
    // Every agent of the group closes its connection, all at once.
    void cerrar();
    // The stations desde .. hasta - 1 of this group each send carga(index) once every periodoUs,
    // their sends spread evenly over the period, until callar(); a send that TCP does not take
    // whole is counted as held back (the station's own rate falls).
    void repetir(int desde, int hasta, qint64 periodoUs, std::function<QByteArray(int)> carga);
    void callar();
    // What the repeated sends put on the wire, and how many TCP held back.
    qint64 repetidos() const { return m_repetidos.load(); }
    qint64 bytesRepetidos() const { return m_bytesRepetidos.load(); }
    qint64 retenidos() const { return m_retenidos.load(); }

    int primero() const { return m_primero; }
    int cuantos() const { return m_cuantos; }

    // Every agent has connected or failed.
    bool terminoConexion() const { return m_conexionTerminada.load(); }
    int fallidos() const { return m_fallidos.load(); }
    int conectados() const { return m_conectados.load(); }
    // When the last agent of the group connected (monotonic us).
    qint64 ultimaConexionUs() const { return m_ultimaConexionUs.load(); }
    // Answers received to the last enviar(), and when the station sent it and got its answer
    // (monotonic us, -1 before).
    int respondidos() const { return m_respondidos.load(); }
    qint64 envioUs(int puesto) const { return m_envio[size_t(puesto - m_primero)].load(); }
    qint64 respuestaUs(int puesto) const { return m_respuesta[size_t(puesto - m_primero)].load(); }
    // When cerrar() had closed them all (monotonic us, -1 before).
    qint64 cerradosUs() const { return m_cerradosUs.load(); }
    qint64 cpuHiloUs() const { return m_cpuHiloUs; }
    // Arrival times in monotonic us, one list per station of the group; complete after detener().
    const std::vector<std::vector<qint64>> &llegadas() const { return m_llegadas; }

private:
    struct Orden {
        enum class Tipo { Enviar, Cerrar, Repetir, Callar } tipo = Tipo::Enviar;
        int desde = 0;
        int hasta = 0;
        qint64 periodoUs = 0;
        std::function<QByteArray(int)> carga;
        QList<QByteArray> respuestas;
    };

    void ejecutar(quint16 puerto);
    void pedir(Orden orden);

    int m_primero;
    int m_cuantos;
    std::thread m_hilo;
    int m_aviso = -1;   // eventfd: an order is waiting
    std::mutex m_mutex;
    std::deque<Orden> m_ordenes;
    std::atomic<bool> m_parar{false};
    std::atomic<bool> m_conexionTerminada{false};
    std::atomic<int> m_fallidos{0};
    std::atomic<int> m_conectados{0};
    std::atomic<int> m_respondidos{0};
    std::atomic<qint64> m_ultimaConexionUs{0};
    std::atomic<qint64> m_cerradosUs{-1};
    std::atomic<qint64> m_repetidos{0};
    std::atomic<qint64> m_bytesRepetidos{0};
    std::atomic<qint64> m_retenidos{0};
    std::vector<std::atomic<qint64>> m_envio;
    std::vector<std::atomic<qint64>> m_respuesta;
    qint64 m_cpuHiloUs = 0;
    std::vector<std::vector<qint64>> m_llegadas;
};
