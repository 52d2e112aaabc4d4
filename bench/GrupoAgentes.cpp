#include "GrupoAgentes.h"

#include "EnlaceOpciones.h"
#include "FakeAgent.h"

#include <QElapsedTimer>
#include <QThread>

#include <ctime>

GrupoAgentes::GrupoAgentes(int primero, int cuantos, const QElapsedTimer &reloj)
    : m_primero(primero), m_cuantos(cuantos), m_reloj(reloj), m_llegadas(size_t(cuantos))
{
}

GrupoAgentes::~GrupoAgentes()
{
    qDeleteAll(m_agentes);
}

void GrupoAgentes::conectar(quint16 puerto)
{
    for (int j = 0; j < m_cuantos; ++j) {
        auto *agente = new FakeAgent(direccionPuesto(m_primero + j));
        m_agentes << agente;
        std::vector<qint64> &tiempos = m_llegadas[size_t(j)];
        tiempos.reserve(256);
        connect(agente, &FakeAgent::textReceived, this,
                [this, &tiempos] { tiempos.push_back(m_reloj.nsecsElapsed() / 1000); });
        if (!agente->connectTo(puerto) || !agente->sendPayload("MSG\t"))
            ++m_fallidos;
    }
    emit listo(this);
}

void GrupoAgentes::cerrar(QThread *destino)
{
    qDeleteAll(m_agentes);
    m_agentes.clear();
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    m_cpuHiloUs = qint64(t.tv_sec) * 1000000 + t.tv_nsec / 1000;
    moveToThread(destino);
}
