#pragma once

#include "Despertares.h"
#include "HijoConsola.h"
#include "LineaBase.h"
#include "OpcionesSala.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>
#include <vector>

class GrupoAgentes;

// The parent side of bench_sala: starts the console child, then, once it gives its port, the
// baseline thread, the probe agents and every station's agent at once, and walks the events
// one after the other, a few seconds apart: every station connects and names itself; the
// first L log in at once; they end at once (CLINO); every station disconnects at once. In each
// event three probe stations log in (0.1 s, 1 s and 3 s after it began) and are answered at
// once. When the child ends it prints, per event, the window thread's longest stall, its CPU,
// the probes' answer times, and for the logins and their ends how long until all were
// answered and every ended use charged; then the whole run against the goals.
class ConductorSala : public QObject
{
    Q_OBJECT
public:
    ConductorSala(const OpcionesSala &opciones, long limiteFicheros);
    ~ConductorSala() override;

    int ejecutar();

private:
    enum class Fase { Arranque, Conectando, Logins, Fines, Desconexion, Final };
    enum class Tipo { Conexion, Logins, Fines, Desconexion };
    struct Evento {
        Tipo tipo = Tipo::Conexion;
        QString nombre;
        qint64 inicioUs = -1;
        qint64 finUs = -1;
        int primeraSonda = 0;
        // Logins and ends: when every station had its answer, every use its charge.
        qint64 todosUs = -1;
        qint64 cobradosUs = -1;
        // Their answer times, taken before the next event's messages.
        std::vector<qint64> respuestasUs;
    };
    struct Segundo {
        qint64 finUs = 0;
        double cpuHilo = 0;
        double cpuProceso = 0;
        double rssMiB = 0;
        qint64 maxEventoUs = 0;
        QByteArray que;
    };
    struct Parada {
        qint64 finUs = 0;
        qint64 duracionUs = 0;
        QByteArray que;
    };

    void leerLinea(const QList<QByteArray> &c);
    void arrancarAgentes(quint16 puerto);
    void paso();
    void empezar(Tipo tipo);
    // The probes of the event numbered k in the run.
    void sondear(int k);
    void masa(const std::function<void(GrupoAgentes &)> &orden);
    int respondidosMasa() const;
    // The answer times of the stations that took part in the last event.
    std::vector<qint64> respuestasMasa() const;
    // The group of the agent of station index puesto.
    GrupoAgentes &grupoDe(int puesto) const;
    void detenerTodo();
    void informar();
    void informarEvento(const Evento &e);

    OpcionesSala m_opciones;
    long m_limiteFicheros;
    HijoConsola m_consola{"bench_sala"};
    LineaBase m_base;
    LineaBase m_dormido{25000};
    std::vector<std::unique_ptr<GrupoAgentes>> m_grupos;
    std::unique_ptr<GrupoAgentes> m_sondas;
    QTimer m_paso;
    Fase m_fase = Fase::Arranque;
    qint64 m_faseUs = 0;
    qint64 m_inicioUs = 0;
    qint64 m_conectadosUs = -1;
    qint64 m_finUs = -1;
    std::vector<Evento> m_eventos;
    std::vector<Segundo> m_segundos;
    std::vector<Parada> m_paradas;
    std::vector<std::pair<qint64, int>> m_enUso;
    Despertares::Informe m_despertares;
    qint64 m_movimientos = -1;
};
