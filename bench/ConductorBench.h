#pragma once

#include "EnlaceOpciones.h"
#include "Estadistica.h"

#include <QElapsedTimer>
#include <QObject>
#include <QProcess>

#include <memory>
#include <vector>

class GrupoAgentes;
class QThread;

// The parent side of bench_enlace: starts the console child, connects the agents in their
// threads once the child gives its port, collects the child's CPU lines and, when the child
// ends, prints the figures.
class ConductorBench : public QObject
{
    Q_OBJECT
public:
    ConductorBench(const EnlaceOpciones &opciones, long limiteFicheros);
    ~ConductorBench() override;

    int ejecutar();

private:
    void leerConsola();
    void conectarAgentes(quint16 puerto);
    void grupoListo(GrupoAgentes *grupo);
    void detenerGrupos();
    void informar();
    void abandonar(const QString &motivo);

    EnlaceOpciones m_opciones;
    long m_limiteFicheros;
    QElapsedTimer m_reloj;
    QProcess m_consola;
    std::vector<std::unique_ptr<QThread>> m_hilos;
    std::vector<GrupoAgentes *> m_grupos;
    int m_gruposListos = 0;
    qint64 m_listosUs = -1;
    qint64 m_inicioConexionUs = 0;
    Serie m_cpuHilo;
    Serie m_cpuProceso;
    QList<QByteArray> m_envios;   // the child's SEND figures
    QString m_fallo;
};
