#pragma once

#include "Despertares.h"
#include "HijoConsola.h"
#include "LineaBase.h"
#include "OpcionesAbusos.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

class AgenteGuion;
class GrupoAgentes;

// The parent side of bench_abusos: starts the console child, then, once it gives its port, the
// baseline thread, the pinged stations' agents, the probes and the paced guesser; then walks the
// phases one after the other, each S seconds with 5 s after it: a baseline with nothing but the
// pings, and one for each pressure. Throughout, the probe stations log in one after another, each
// login sent just after a text of the station and answered as the console answers it, on the
// station's next ping slot. When the child ends it prints, for each phase beside the baseline,
// the window thread's longest stall, the probes' answer times, the pinged stations' lateness,
// the RSS, the day log's and the journal's growth and the link's figures, then the goals.
class ConductorAbusos : public QObject
{
    Q_OBJECT
public:
    ConductorAbusos(const OpcionesAbusos &opciones, long limiteFicheros);
    ~ConductorAbusos() override;

    int ejecutar();

private:
    struct Fase {
        QString clave;
        QString nombre;
        qint64 inicioUs = -1;
        qint64 finUs = -1;        // the pressure stops
        qint64 cierreUs = -1;     // the 5 s after it end
        QByteArray cargaInicio;
        QByteArray cargaFin;
        // The pressing station(s): messages sent and bytes over the phase.
        AgenteGuion *agente = nullptr;
        AgenteGuion *otro = nullptr;
        qint64 repetidosAntes = 0, bytesAntes = 0, retenidosAntes = 0;
        qint64 repetidos = 0, bytes = 0, retenidos = 0;
    };
    struct Segundo {
        qint64 finUs = 0;
        double cpuHilo = 0;
        double cpuProceso = 0;
        double rssMiB = 0;
        qint64 maxEventoUs = 0;
        QByteArray que;
        qint64 registroBytes = 0;
        qint64 movimientos = 0;
        qint64 cortadas = 0;
        int detenidas = 0;
        int pendientes = 0;
        qint64 frenados = 0;
    };
    struct Parada {
        qint64 finUs = 0;
        qint64 duracionUs = 0;
        QByteArray que;
    };
    struct Login {
        int puesto = 0;
        qint64 envioUs = -1;
        qint64 respuestaUs = -1;
        QByteArray respuesta;
    };

    void leerLinea(const QList<QByteArray> &c);
    void arrancarAgentes(quint16 puerto);
    void paso();
    void empezar(Fase &f);
    void terminar(Fase &f);
    void detenerTodo();
    void informar();
    void informarFase(const Fase &f, const Fase *base);
    // The probes' logins sent within a span: when the window thread applied them, and when
    // their answers came, in ms.
    std::vector<qint64> aplicados(qint64 desdeUs, qint64 hastaUs) const;
    std::vector<qint64> respondidos(qint64 desdeUs, qint64 hastaUs) const;
    void sondear(AgenteGuion &a, int k);

    OpcionesAbusos m_o;
    long m_limiteFicheros;
    HijoConsola m_consola{"bench_abusos"};
    LineaBase m_base;
    quint16 m_puerto = 0;
    std::vector<std::unique_ptr<GrupoAgentes>> m_grupos;
    std::vector<std::unique_ptr<AgenteGuion>> m_sondas;
    std::vector<std::unique_ptr<AgenteGuion>> m_presion;
    std::unique_ptr<AgenteGuion> m_pausado;
    QTimer m_paso;
    std::vector<Fase> m_fases;
    int m_actual = -1;
    qint64 m_inicioUs = 0;
    qint64 m_conectadosUs = -1;
    qint64 m_finUs = -1;
    std::atomic<bool> m_cerrando{false};
    std::vector<Segundo> m_segundos;
    std::vector<Parada> m_paradas;
    std::vector<std::pair<qint64, int>> m_sondasAplicadas;
    QList<QByteArray> m_registro;
    Despertares::Informe m_despertares;
    mutable std::mutex m_mutex;
    std::vector<Login> m_logins;
    // The guessers: what the right password got after their guesses, and their guesses.
    QByteArray m_rociadoFinal;
    QByteArray m_pausadoFinal;
    std::atomic<int> m_rociadas{0};
    std::atomic<int> m_pausadas{0};
};
