#pragma once

#include "Despertares.h"
#include "EnlaceOpciones.h"
#include "Estadistica.h"
#include "HijoConsola.h"
#include "LineaBase.h"

#include <QObject>
#include <QTimer>

#include <memory>
#include <vector>

class GrupoAgentes;

// The parent side of bench_enlace: starts the console child, then, once the child gives its
// port, the baseline thread and every agent at once; collects the child's per-second lines
// and, when the child ends, prints the figures next to the baseline's and against the goals.
class ConductorBench : public QObject
{
    Q_OBJECT
public:
    ConductorBench(const EnlaceOpciones &opciones, long limiteFicheros);
    ~ConductorBench() override;

    int ejecutar();

private:
    struct Retransmisiones {
        qint64 synRetrans = -1;    // TcpExt TCPSynRetrans
        qint64 retransSegs = -1;   // Tcp RetransSegs
    };
    static Retransmisiones leerRetransmisiones();

    void leerLinea(const QList<QByteArray> &campos);
    void conectarAgentes(quint16 puerto);
    void vigilarConexion();
    void detenerTodo();
    void informar();

    EnlaceOpciones m_opciones;
    long m_limiteFicheros;
    HijoConsola m_consola{"bench_enlace"};
    LineaBase m_base;
    LineaBase m_dormido{25000};
    std::vector<std::unique_ptr<GrupoAgentes>> m_grupos;
    QTimer m_vigilancia;
    qint64 m_inicioConexionUs = 0;
    qint64 m_listosUs = -1;
    qint64 m_finUs = -1;
    Retransmisiones m_antes;
    Retransmisiones m_despues;
    Serie m_cpuHilo;
    Serie m_cpuProceso;
    Serie m_rssMiB;
    Serie m_paradaMs;
    Despertares::Informe m_despertares;
};
