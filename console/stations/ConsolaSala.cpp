#include "ConsolaSala.h"

#include "AccionesPuesto.h"
#include "Database.h"
#include "DatabaseWork.h"
#include "LoginPuesto.h"
#include "ManejadorPuesto.h"
#include "Sala.h"
#include "ServidorPuestos.h"
#include "Supervision.h"
#include "TextosConsola.h"
#include "Uclient.h"
#include "Ucuentas.h"
#include "Umdatos.h"

#include <utility>

TConsolaSala::TConsolaSala(TDatos &datos, const FabricaManejador &fabrica, QObject *parent,
                           std::function<qint64()> relojEnlace)
    : QObject(parent),
      m_datos(datos),
      m_sala(std::make_unique<TSala>()),
      m_registro(*m_sala, datos),
      m_cuentas(std::make_unique<TCuentas>(datos)),
      m_supervision(std::make_unique<TSupervision>(*m_sala, datos, *m_cuentas)),
      m_acciones(std::make_unique<TAccionesPuesto>(*m_sala, *m_supervision)),
      m_login(std::make_unique<TLoginPuesto>(*m_sala, datos, *m_cuentas)),
      m_manejador(fabrica ? fabrica(*m_sala, *m_login, *m_supervision)
                          : std::make_unique<TManejadorPuesto>(*m_sala, *m_login, *m_supervision)),
      m_servidor(std::make_unique<TServidorPuestos>(*m_sala, *m_manejador, nullptr, std::move(relojEnlace)))
{
    m_timerPuestos.setObjectName(QStringLiteral("TimerPuestos"));
    m_timerPuestos.setInterval(1000);
    m_timerAutoGuardar.setObjectName(QStringLiteral("TimerAutoGuardar"));
    m_timerAutoGuardar.setInterval(60000);
    cablear();
}

TConsolaSala::~TConsolaSala() = default;

// How the parts of the station side reach one another; the one place they are wired.
void TConsolaSala::cablear()
{
    connect(&m_timerPuestos, &QTimer::timeout, m_supervision.get(), &TSupervision::TimerPuestosTimer);
    // After the tick's walk, every record hands its texts over to the link.
    connect(&m_timerPuestos, &QTimer::timeout, m_servidor.get(), &TServidorPuestos::publicar_todos);
    connect(&m_servidor->enlace(), &TEnlacePuestos::limiteFicherosBajo, this, [this](qint64 limite, qint64 necesarios) {
        anotar_error(texto_principal("LimiteFicherosBajo").arg(limite).arg(necesarios));
    });
    connect(&m_timerAutoGuardar, &QTimer::timeout, this, &TConsolaSala::TimerAutoGuardarTimer);
    connect(m_supervision.get(), &TSupervision::ciclo_terminado, this, &TConsolaSala::tras_ciclo);
    connect(m_sala.get(), &TSala::error, this, &TConsolaSala::anotar_error);
    connect(m_supervision.get(), &TSupervision::error, this, &TConsolaSala::anotar_error);
    connect(m_supervision.get(), &TSupervision::recuperado, this, &TConsolaSala::anotar_exito);
    connect(m_login.get(), &TLoginPuesto::error, this, &TConsolaSala::anotar_error);
}

quint16 TConsolaSala::puerto_de_entorno()
{
    return qEnvironmentVariableIsSet("MENHIRVISTA_PORT")
               ? quint16(qEnvironmentVariableIntValue("MENHIRVISTA_PORT"))
               : TServidorPuestos::kPuerto;
}

bool TConsolaSala::arrancar(const Arranque &arranque, QString *error)
{
    m_sala->operador = arranque.operador;
    m_sala->modo_host = m_datos.opcion(QStringLiteral("Host")).toInt() != 0;
    if (!m_cuentas->cargar_listas(error) || !m_registro.cargar_puestos(false, error))
        return false;
    if (arranque.intervalo_ping_ms > 0)
        intervalo_ping = arranque.intervalo_ping_ms;
    else
        TSala::leer_intervalo_ping(m_datos);
    m_sala->arrancar_puestos();
    if (arranque.temporizadores) {
        m_timerPuestos.start();
        m_timerAutoGuardar.start();
    }
    // Stations known by host name: their first messages need the names' addresses.
    m_servidor->resolver_nombres();
    if (!m_servidor->activar(arranque.puerto, arranque.direccion, error))
        return false;
    m_arrancado = true;
    return true;
}

TTareaCliente *TConsolaSala::crear_puesto(qint32 npuesto, QString *error)
{
    TTareaCliente *p = m_registro.crear_puesto(npuesto, true, error);
    if (p)
        m_servidor->resolver(p->direccion);
    return p;
}

bool TConsolaSala::guardar_al_cerrar(QString *error, const TRegistroPuestos::Progreso &progreso)
{
    // No tick changes a record while it is written.
    m_timerAutoGuardar.stop();
    m_timerPuestos.stop();
    return m_registro.guardar_puestos_al_cerrar(error, progreso);
}

void TConsolaSala::poner_intervalo_ping(qint32 ms)
{
    // The settings give whole seconds; no period below one.
    intervalo_ping = qMax(1000, ms);
    m_servidor->enlace().setIntervalo(intervalo_ping);
}

void TConsolaSala::TimerAutoGuardarTimer()
{
    if (BulkWrite::defersSaves()) {
        // Tried again after each tick, as after another program's lock.
        m_guardadoBloqueado = true;
        return;
    }
    QString texto;
    bool guardado = false;
    {
        const NoBusyWait sinEspera(m_datos.db());
        guardado = m_registro.guardar_puestos(&texto);
        m_guardadoBloqueado = !guardado && m_datos.db().lastErrorBusy();
    }
    if (!guardado) {
        m_guardadoFallido = true;
        if (!PartedRead::explains(m_guardadoBloqueado))
            anotar_error(m_guardadoBloqueado ? texto_principal("BDOcupada") : texto);
    } else if (std::exchange(m_guardadoFallido, false)) {
        anotar_exito();
    }
}

void TConsolaSala::tras_ciclo()
{
    if (m_guardadoBloqueado)
        TimerAutoGuardarTimer();
    m_manejador->registrar_excedidos();
}

void TConsolaSala::anotar_error(const QString &texto)
{
    // Saves and charges keep trying: the same error comes out once, not at every try.
    if (texto == m_ultimoError)
        return;
    m_ultimoError = texto;
    encolar_error(texto);
}

void TConsolaSala::anotar_exito()
{
    m_ultimoError.clear();
}

void TConsolaSala::avisar_error(const QString &texto)
{
    encolar_error(texto);
}

void TConsolaSala::encolar_error(const QString &texto)
{
    m_errores.append(texto);
    if (m_entregaPedida || m_entregando)
        return;
    m_entregaPedida = true;
    QMetaObject::invokeMethod(this, &TConsolaSala::entregar_errores, Qt::QueuedConnection);
}

void TConsolaSala::entregar_errores()
{
    m_entregaPedida = false;
    if (m_sala->lista_puestos.bloqueada() || m_datos.db().inTransaction()) {
        // Reached from an event loop that runs inside a step: after the step.
        m_entregaPedida = true;
        QTimer::singleShot(10, this, &TConsolaSala::entregar_errores);
        return;
    }
    // A receiver that shows a modal box runs the event loop meanwhile: errors met then wait
    // here for this walk, instead of opening a second box inside the first.
    m_entregando = true;
    while (!m_errores.isEmpty())
        emit error(m_errores.takeFirst());
    m_entregando = false;
}
