#pragma once

#include "EstadoPuesto.h"
#include "Trabajo.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <deque>
#include <functional>

class TEnlacePuestos;

// Milliseconds between two sends of a station; the link takes it from each station's next
// wait on.
extern qint32 intervalo_ping;

// The fields of a use: the record holds them, and a change that a failed transaction undoes
// gives them back whole (TTareaCliente::Uso).
struct CamposUso
{
    QString cuenta_sesion;
    QString pass_sesion;
    QString tipo_cuenta;
    qint64 tiempo_ms = 0;
    qint32 credito_segundos = 0;
    qint32 segundos_concedidos = 0;
    // Seconds of the current use already charged (a deactivation charges at once).
    qint32 segundos_cobrados = 0;
    qint64 reanudar_en_ms = -1;
    qint32 credito_copias = 0;
    bool pausar_trabajos = false;
    bool aviso_tiempo = false;
    bool resincronizar = false;

    bool operator==(const CamposUso &) const = default;
};

// One station: its in-memory record, kept on the window thread. The sends run on the link's
// network thread: the record composes its next texts (the pending command, the status PING)
// when it changes and at the tick, and hands them over to the link.
class TTareaCliente : public QObject, public CamposUso
{
    Q_OBJECT
public:
    explicit TTareaCliente(const QString &direccion, QObject *parent = nullptr);
    ~TTareaCliente() override;

    // The connection of the station's last message (0: none).
    quint64 conexion = 0;
    QString carga_recibida;
    QString texto_saliente;
    QString direccion;
    qint32 num_puesto = 0;
    qint32 nivel_puesto = 0;
    QString grupo_nombre;
    qint32 argumento = 0;
    quint8 estado_puesto = LIBRE;
    quint8 estado_guardado = LIBRE;
    qint32 posicion = -1;
    bool desconectado = false;
    QString chat_saliente;
    // Texts received since the last tick, in order (the latest, as the conversation queue
    // keeps them), and how many older ones were dropped.
    QStringList chat_entrante;
    qint64 chat_descartados = 0;
    qint64 ticks_base = 0;
    QString login_en_curso;
    QString login_cambio_pass;
    qint32 codigo_rechazo = 0;
    qint32 codigo_cli = 0;
    bool cambio_obligado = false;
    QString resultado_setpass;
    QString pass_nueva;
    bool ya_en_uso = false;
    qint32 resultado_login = 0;
    qint32 volumen_audio = 0;
    qint32 estado_visor = 0;
    bool estado_cambiado = false;
    qint32 nivel_sesion = 0;
    QString impcon_impresora;
    qint32 impcon_trabajo = 0;
    qint32 impcon_accion = 0;
    // The station's last reported job, and the fields of its last confirmation.
    TTrabajo trabajo_actual;

    // Queues a command for the station, composed now from the record's fields (its arguments
    // are set before): the station gets the commands one per period, in the order they were
    // queued, before its status. A volume takes the place of one not sent yet, as does an end
    // of the low-time signal. False when TRanuraPuesto::kMaxOrdenes wait already: nothing is
    // queued and orden_rechazada() tells it. ORDEN_PING queues nothing and drops nothing: the
    // record's new status goes once the commands before it have gone.
    bool poner_orden(quint8 orden);
    // The first command not yet sent (ORDEN_PING: none), and all of them, in order.
    quint8 orden_pendiente() const;
    QList<quint8> ordenes_pendientes() const;
    // Drops the IMPCON commands not yet sent of a printer's job, or of all its jobs (trabajo
    // 0); how many.
    int anular_impcon(const QString &impresora, qint32 trabajo);
    // A swap of two uses: the commands to the user of the use (chat, the end of the low-time
    // signal) go with it; the answers to what a station asked (login, password) and those to
    // its machine (switch-off, volume, remote view, print jobs its agent holds) stay.
    void intercambiar_ordenes(TTareaCliente &otro);

    // What changed in the record: its state (the row is written at the next tick), something
    // else shown in its row, or only the time of its use.
    enum class Cambio : quint8 { Estado, Fila, Tiempo };

    // The state transitions. A deactivation, administrator mode and a stopped counter lie
    // over the use beneath them, each at most once; the state shown is the uppermost of
    // deactivated, administrator mode, stopped, else the use. Leaving one never leaves the
    // others, and the use beneath can still end (and be charged by the tick) under them.
    // Each transition that applies returns true and announces itself.

    // A free station gets the use whose fields have been filled: OCUPADO or PREPAGO, its time
    // at 0 or at the granted seconds. The tick starts its count.
    bool abrir_uso(quint8 estado);
    // The use ends (logout, close, time run out); the tick logs and charges it. A use that
    // ends before the tick has taken it up is taken up as it ends, with no time counted, so
    // that it is charged (0 s) and its login freed like any other.
    bool terminar_uso();
    // A stored row with an account on a free station whose use the tick never took up: that
    // use has ended, and the tick charges it.
    void tomar_uso_sin_anotar();
    // Card use (PINGTAR) and its end (ACK).
    void uso_tarjeta(qint32 tiempo);
    bool fin_tarjeta();
    bool entrar_administrador();
    bool salir_administrador();
    // The station's sends are paused while it is deactivated.
    bool desactivar();
    bool activar();
    // reanudar_en: milliseconds to the automatic resume, -1 only by the operator.
    bool detener_contador(qint64 reanudar_en);
    bool reanudar_contador();
    // A swap moves the use with everything that lies over it.
    void intercambiar_estado(TTareaCliente &otro);
    // The tick took note of the state of the use (a use started, ended or changed).
    void anotar(quint8 estado);

    // What the record holds of its use. A change that a failed transaction undoes puts it
    // back: a deactivation or administrator mode stays as it is now, the use beneath comes
    // back with the state the tick last noted, so the next tick finds it where it was.
    struct Uso {
        quint8 estado = LIBRE;
        quint8 anotado = LIBRE;
        bool detenido = false;
        CamposUso campos;
    };
    Uso uso() const;
    void devolver_uso(const Uso &uso);

    bool en_administrador() const { return m_administrador || (!hay_capas() && estado_puesto == ADM); }
    // The state of the use beneath whatever lies over it.
    quint8 estado_del_uso() const { return hay_capas() ? m_uso : estado_puesto; }
    // The state of the use as the tick last noted it.
    quint8 uso_anotado() const { return hay_capas() ? m_uso_anotado : estado_guardado; }
    // The station is free and the use it had is not written as ended yet: until it is, the
    // station is not told it is free (a console that died meanwhile would give it that use
    // back), and nothing is sent to it.
    bool fin_por_guardar() const { return estado_puesto == LIBRE && estado_ocupado(estado_guardado); }
    // The state administrator mode returns to when it ends.
    quint8 estado_tras_administrador() const;

    // The layers over the use as kept in puestos.estado_uso (0 when there are none), and
    // their restoring after puestos.estado has been read into the two state fields.
    qint64 capas_codificadas() const;
    void restaurar_capas(qint64 codigo);

    // Announces a change that is not a transition (a field the row shows).
    void avisar(Cambio cambio);
    // Set by every change of state, cleared when the row has been written.
    bool fila_pendiente = false;

    // The link: the station is registered with it, paused until started; then its texts are
    // handed over there.
    void enlazar(TEnlacePuestos *enlace);
    // Sends control. The first send of a started station comes primeraEsperaMs from now.
    void iniciar(qint32 primeraEsperaMs);
    void pausar();
    void reanudar();
    void terminar();
    bool en_marcha() const { return m_iniciado && !m_pausado && !m_terminado; }
    bool pausado() const { return m_pausado; }

    // One composition as the link's send would take it: fills texto_saliente with the first
    // command not handed to a link (taking it off), else the status text (kept in states 3
    // and 6).
    void componer();
    // Composes the status and hands it to the link: the status text, or the low-time signal
    // once.
    void publicar();
    // The minute last signalled with GNIP.
    qint32 ultimo_minuto_gnip() const { return m_ultimoMinutoGnip; }

signals:
    // The record has something to hand over to the link (a change).
    void publicacion_pedida(TTareaCliente *puesto);
    // A command was refused: the station has too many waiting.
    void orden_rechazada(TTareaCliente *puesto, quint8 orden);
    // Every change of the record that its row or its stored state shows.
    void cambiado(TTareaCliente *puesto, TTareaCliente::Cambio cambio);

private:
    // Registers the station with the link (its first send primeraEsperaMs from now).
    void registrar(qint32 primeraEsperaMs);
    // Drops the commands not yet sent that quitar picks, held here or by the link; how many.
    int quitar_ordenes(const std::function<bool(quint8 orden, const QString &clave)> &quitar);
    void pedir_publicacion();
    bool hay_capas() const { return m_desactivado || m_administrador || m_detenido; }
    void leer_capas();
    // Before the first layer goes over the use.
    void cubrir_uso();
    // State and saved state from the layers; the use comes back when the last one goes.
    void recalcular();
    // One layer (administrator, deactivated, counter stopped) put over the use, or lifted with
    // the time counted again from now; false when it already was, or was not, there.
    bool poner_capa(bool &capa);
    bool quitar_capa(bool &capa);
    void cambio_de_estado();
    // The tick's first note of a use, made at its end: no time counted.
    void tomar_uso(quint8 uso);

    // The use beneath the layers and the state the tick last noted for it.
    quint8 m_uso = LIBRE;
    quint8 m_uso_anotado = LIBRE;
    bool m_desactivado = false;
    bool m_administrador = false;
    bool m_detenido = false;

    TEnlacePuestos *m_enlace = nullptr;
    // Commands queued while the record has no link; the link takes them when it comes.
    struct OrdenSinEnlace {
        quint8 orden = ORDEN_PING;
        QString texto;
        QString clave;
    };
    std::deque<OrdenSinEnlace> m_ordenes;
    QString m_textoEntregado;
    bool m_repitiendo = false;
    // The link holds the empty status text: nothing is sent.
    bool m_callado = false;
    bool m_publicacionPedida = false;
    qint32 m_ultimoMinutoGnip = -1;   // no minute has this value, so the first alarm is sent
    bool m_iniciado = false;
    bool m_pausado = false;
    bool m_terminado = false;
};
