#pragma once

#include "EstadoPuesto.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

class QTcpSocket;

// Milliseconds between two sends of a station; read before every wait.
extern qint32 intervalo_ping;

class TTareaCliente;
// Leaves administrator mode or a deactivation for the saved state; a stopped counter gets
// back the state of its use as its saved state, so the use can still end and be charged.
void volver_del_estado_guardado(TTareaCliente &puesto);

// One station: its in-memory record and its link worker. The worker is a timer on the window
// thread: it waits one ping period, composes the next text (the pending command, else the
// status PING) and asks for it to be sent, then waits again.
class TTareaCliente : public QObject
{
    Q_OBJECT
public:
    explicit TTareaCliente(const QString &direccion, QObject *parent = nullptr);

    // Sends fall on a grid of this many milliseconds, so that many stations share each wake-up
    // of the event loop.
    static constexpr qint32 kRanuraPingMs = 25;

    QPointer<QTcpSocket> socket_puesto;
    QString carga_recibida;
    QString texto_saliente;
    QString direccion;
    qint32 num_puesto = 0;
    qint32 nivel_puesto = 0;
    QString grupo_nombre;
    quint8 orden_pendiente = ORDEN_PING;
    qint32 argumento = 0;
    quint8 estado_puesto = LIBRE;
    quint8 estado_guardado = LIBRE;
    qint32 tiempo_ms = 0;
    qint32 posicion = -1;
    qint32 segundos_concedidos = 0;
    bool aviso_tiempo = false;
    bool desconectado = false;
    QString chat_saliente;
    QString chat_entrante;
    bool resincronizar = false;
    qint64 ticks_base = 0;
    qint32 reanudar_en_ms = -1;
    QString cuenta_sesion;
    QString login_en_curso;
    QString login_cambio_pass;
    QString pass_sesion;
    qint32 codigo_rechazo = 0;
    qint32 codigo_cli = 0;
    bool cambio_obligado = false;
    QString resultado_setpass;
    QString pass_nueva;
    bool ya_en_uso = false;
    QString tipo_cuenta;
    qint32 resultado_login = 0;
    qint32 volumen_audio = 0;
    qint32 estado_visor = 0;
    bool estado_cambiado = false;
    qint32 nivel_sesion = 0;
    qint32 credito_segundos = 0;
    qint32 credito_copias = 0;
    bool pausar_trabajos = false;
    QString impcon_impresora;
    // Seconds of the current use already charged (a deactivation charges at once).
    qint32 segundos_cobrados = 0;
    // The state of the use (1 or 2) while its counter is stopped, so that a station taken
    // into administrator mode or deactivated from a stopped counter comes back to it.
    quint8 estado_uso = LIBRE;
    qint32 impcon_trabajo = 0;
    qint32 impcon_accion = 0;

    // Puts a command in the slot; a command not yet sent is replaced.
    void poner_orden(quint8 orden) { orden_pendiente = orden; }

    // Worker control. The first wait of a started worker is primeraEsperaMs.
    void iniciar(qint32 primeraEsperaMs);
    void pausar();
    void reanudar();
    void terminar();
    bool en_marcha() const { return m_iniciado && !m_pausado && !m_terminado; }
    bool pausado() const { return m_pausado; }

    // One period's composition: fills texto_saliente and clears the slot (the worker's step 2).
    void componer();
    // The minute last signalled with GNIP.
    qint32 ultimo_minuto_gnip() const { return m_ultimoMinutoGnip; }

signals:
    // Asks the window thread's sender to send texto_saliente.
    void enviar_texto(TTareaCliente *puesto);

private:
    void Execute();
    void esperar(qint64 limiteMs);

    QTimer m_timer;
    qint64 m_limiteMs = 0;
    qint32 m_ultimoMinutoGnip = -1;   // no minute has this value, so the first alarm is sent
    bool m_iniciado = false;
    bool m_pausado = false;
    bool m_terminado = false;
    int m_restanteMs = -1;
};
