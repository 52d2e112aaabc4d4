#pragma once

#include "MotorEnlace.h"

#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>

#include <memory>
#include <utility>
#include <vector>

class TRanuraPuesto;

// A station message as one read delivered it, with the connection it came on.
struct TMensajeEnlace {
    quint64 conexion = 0;
    QHostAddress origen;
    QByteArray bytes;
};
Q_DECLARE_METATYPE(TMensajeEnlace)

// The station link as the window thread sees it. The sockets and the sends live on a network
// thread; the window thread keeps the records, composes each station's texts and hands them
// over here, and receives what the stations send in batches (one queued event per batch); a
// connection whose messages in the batch reach TMotorEnlace::kMaxEnEspera is not read until the
// batch has been taken. Stations are named by a key of the caller's (the station number).
class TEnlacePuestos : public QObject
{
    Q_OBJECT
public:
    // Descriptors wanted beyond one per station before the limit is reported as too low.
    static constexpr int kMargenFicheros = TMotorEnlace::kReservaFicheros + 64;
    // A batch is handed on in turns of the event loop, each of at most this many messages or
    // bytes, so that the window thread's other events come between them; the next batch is
    // taken once this one is handed on.
    static constexpr int kMensajesPorTurno = 64;
    static constexpr qint64 kBytesPorTurno = 256 * 1024;

    // reloj: monotonic milliseconds, read on the network thread; the system's by default.
    explicit TEnlacePuestos(QObject *parent = nullptr, TMotorEnlace::Reloj reloj = {});
    ~TEnlacePuestos() override;

    // Raises the open-file limit and listens; the sends start with it.
    bool arrancar(quint16 puerto, const QHostAddress &direccion, QString *error);
    void detener();
    quint16 puerto() const;

    // Milliseconds between two sends of a station, from each station's next wait on.
    void setIntervalo(qint32 ms);
    qint32 intervalo() const;
    // Connections that have named no station are closed after this many milliseconds.
    void setLimiteInactividad(qint32 ms);

    // A station, named in messages by direccion and accepted from direcciones; with none, the
    // station is known by host name and accepted from the addresses last given for that name
    // (poner_direcciones_nombre), and until the name's first lookup answers the window thread
    // decides. Its first send comes primeraEsperaMs from now, then one every period on that
    // grid. Until a text is set its sends are a lone CR.
    // dueno, when given, names who registered it: a quitar() by another is ignored (a record
    // rebuilt by the station editor registers before the old one is freed).
    void registrar(int puesto, const QString &direccion, const QList<QHostAddress> &direcciones,
                   qint32 primeraEsperaMs, const void *dueno = nullptr);
    // A host name's addresses, looked up: messages naming its stations from any other
    // address are dropped from now on (all of them when it has none).
    void poner_direcciones_nombre(const QString &nombre, const QList<QHostAddress> &direcciones);
    void quitar(int puesto, const void *dueno = nullptr);
    // A paused station sends nothing; resumed, it goes on with the wait it was in.
    void pausar(int puesto);
    void reanudar(int puesto);

    // The station's status text, sent every period when nothing else is due; an empty one
    // sends nothing.
    void poner_texto(int puesto, const QString &texto);
    // Nothing new to say: each send repeats the last one, whatever it was, until a text is set.
    void repetir_ultimo(int puesto);
    // A text sent once in place of the status text (the low-time signal).
    void poner_una_vez(int puesto, const QString &texto);
    // A command, sent once at the station's next send; a newer one replaces one not yet sent
    // (returns true then).
    bool poner_orden(int puesto, const QString &texto);
    // Drops the command not yet sent; returns true when there was one.
    bool anular_orden(int puesto);
    bool orden_pendiente(int puesto) const;

    // The window thread has applied a message of this connection to the station: its sends
    // go there from now on, and an older connection of the station is closed. While a batch
    // of messages is delivered these are passed on together once it has been.
    void asignar_conexion(int puesto, quint64 conexion);
    // One send of the station at once, off its period, paused or not (its next deadline stays).
    void enviar_ahora(int puesto);

    // Runs the sends that are due now (tests with a manual clock), and waits until everything
    // asked before has been done on the network thread.
    void despertar();
    void sincronizar();

    // Records every wake-up of the network thread's sends from now on, for a bench
    // (TRegistroDespertares), and takes what was recorded.
    void registrar_despertares() { m_motor->registrar_despertares(); }
    std::vector<TRegistroDespertares::Despertar> despertares() { return m_motor->despertares(); }
    std::vector<TRegistroDespertares::Envio> envios_registrados() { return m_motor->envios_registrados(); }

    // Figures.
    quint64 envios(int puesto) const;
    int conexiones() const;
    quint64 descartados() const;
    // Connections closed for sending more than a station would (TMotorEnlace::excedidas).
    quint64 excedidas() const;
    // Connections not read now: their messages wait for the window thread.
    int detenidas() const;
    quint64 vueltas() const;
    int pendientes() const;
    qint64 bytes_pendientes() const;

signals:
    // Messages from the stations, in arrival order, at most kMensajesPorTurno or kBytesPorTurno
    // in a turn of the event loop; each passed the address check of a station it names.
    void mensajesRecibidos(const QList<TMensajeEnlace> &mensajes);
    // A send found no connection (conexion 0) or failed on conexion (once until the station
    // gets a connection again). It may have crossed an asignar_conexion() on its way.
    void sinConexion(int puesto, quint64 conexion);
    // A connection that carried a message has closed.
    void conexionCerrada(quint64 conexion);
    // A connection was closed for sending more than limite bytes a second (beyond its
    // reserve); puesto is the station it carried or last named, -1 when none.
    void conexionCortada(int puesto, const QHostAddress &origen, qint64 limite);
    // The open-file limit is below the number of stations plus a margin (said once).
    void limiteFicherosBajo(qint64 limite, qint64 necesarios);

private:
    void entregar();
    void pedir_entrega();
    void soltar_asignaciones();

    std::unique_ptr<TMotorEnlace> m_motor;
    QHash<int, std::shared_ptr<TRanuraPuesto>> m_ranuras;
    QHash<int, const void *> m_duenos;
    bool m_limiteAvisado = false;
    // Connections handed over while a batch is delivered, not yet passed on.
    std::vector<std::pair<int, quint64>> m_asignaciones;
    int m_entregando = 0;
    // The batch taken and not yet handed on, from m_siguiente; whether its next turn is queued.
    std::vector<TEventoEnlace> m_tomados;
    std::size_t m_siguiente = 0;
    bool m_entregaPedida = false;
};
