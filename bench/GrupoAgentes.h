#pragma once

#include <QList>
#include <QObject>

#include <vector>

class FakeAgent;
class QElapsedTimer;

// A share of the stations' agents, run by one thread's event loop. Each agent binds to its
// station's address, names itself with one MSG and records the arrival time of every text.
class GrupoAgentes : public QObject
{
    Q_OBJECT
public:
    // Stations primero .. primero + cuantos - 1; times are read from reloj (shared, monotonic).
    GrupoAgentes(int primero, int cuantos, const QElapsedTimer &reloj);
    ~GrupoAgentes() override;

    // In the group's thread: connects every agent and sends its MSG, then emits listo.
    void conectar(quint16 puerto);
    // In the group's thread: closes the agents, notes the thread's CPU time and hands the
    // object back to the thread destino.
    void cerrar(QThread *destino);

    int primero() const { return m_primero; }
    int fallidos() const { return m_fallidos; }
    qint64 cpuHiloUs() const { return m_cpuHiloUs; }
    // Arrival times in microseconds of reloj, one list per station of the group.
    const std::vector<std::vector<qint64>> &llegadas() const { return m_llegadas; }

signals:
    void listo(GrupoAgentes *grupo);

private:
    int m_primero;
    int m_cuantos;
    const QElapsedTimer &m_reloj;
    QList<FakeAgent *> m_agentes;
    std::vector<std::vector<qint64>> m_llegadas;
    int m_fallidos = 0;
    qint64 m_cpuHiloUs = 0;
};
