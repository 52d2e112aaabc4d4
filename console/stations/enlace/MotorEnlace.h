#pragma once

#include "RegistroDespertares.h"

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class TRanuraPuesto;

// What the network thread hands to the window thread, in order.
struct TEventoEnlace {
    enum class Tipo { Mensaje, SinConexion, Cerrada, Cortada };
    Tipo tipo = Tipo::Mensaje;
    int puesto = -1;          // SinConexion; Cortada: the station it carried (-1: none named)
    quint64 conexion = 0;     // Mensaje, Cerrada, Cortada; SinConexion: the one the send failed on, or 0
    QHostAddress origen;      // Mensaje, Cortada
    QByteArray bytes;         // Mensaje: what one read delivered
};

// The station sockets on one network thread: the listening socket and every connection on
// one event loop, and the sends from a timer wheel. Every call may come from any thread; the
// work runs on the network thread. Events are collected there and taken in batches.
class TMotorEnlace
{
public:
    // A monotonic clock in milliseconds, read on the network thread.
    using Reloj = std::function<qint64()>;
    // Called on the network thread when a batch starts filling.
    using AvisoLote = std::function<void()>;

    // What one read event delivers is one message, of at most kMaxMensaje bytes: more that
    // waits is the next message.
    static constexpr qint64 kMaxMensaje = 64 * 1024;
    // A connection earns kMaxPorSegundo bytes a second and keeps at most kReservaLectura of
    // them; one that sends more than it earned is closed (TCuotaLectura). Time it was not read
    // because its messages waited earns without that bound.
    static constexpr qint64 kMaxPorSegundo = 256 * 1024;
    static constexpr qint64 kReservaLectura = 1024 * 1024;
    // Messages, or bytes, of one connection waiting for the window thread: past either the
    // connection is not read (TCP holds the station back) until the window thread takes them.
    static constexpr int kMaxEnEspera = 8;
    static constexpr qint64 kMaxBytesEnEspera = kMaxMensaje;
    // Bytes of all connections waiting for the window thread: past it a connection that has
    // messages among them is not read until they are taken, and one that has none is read
    // kMaxMensajeAlLimite bytes at a time (a station's message, the longest a chat text), so
    // that a room's flood can neither fill the memory nor keep a quiet station unheard.
    static constexpr qint64 kMaxBytesLote = 4 * 1024 * 1024;
    static constexpr qint64 kMaxMensajeAlLimite = 8 * 1024;
    static constexpr qint64 kRanuraMs = 25;
    // Descriptors left for the rest of the process (its files, database, display).
    static constexpr int kReservaFicheros = 256;
    // Connections that have named no station, per address.
    static constexpr int kSinNombrePorDireccion = 8;
    // Bytes a station may leave unread before its connection is given up.
    static constexpr qint64 kMaxSalida = 64 * 1024;

    TMotorEnlace(Reloj reloj, AvisoLote aviso);
    ~TMotorEnlace();

    bool arrancar(const QHostAddress &direccion, quint16 puerto, QString *error);
    void detener();
    quint16 puerto() const;

    void setIntervalo(qint32 ms);
    qint32 intervalo() const;
    void setLimiteInactividad(qint32 ms);

    void registrar(int puesto, const QString &direccion, const QList<QHostAddress> &direcciones,
                   std::shared_ptr<TRanuraPuesto> ranura, qint32 primeraEsperaMs);
    // The addresses a host name has now, for every station registered under that name
    // without addresses of its own, and for those registered later.
    void poner_direcciones_nombre(const QString &nombre, const QList<QHostAddress> &direcciones);
    void quitar(int puesto);
    void pausar(int puesto);
    void reanudar(int puesto);
    void asignar_conexion(int puesto, quint64 conexion);
    void asignar_conexiones(std::vector<std::pair<int, quint64>> asignaciones);
    // One send of the station now, off the grid, paused or not (its next deadline stays).
    void enviar_ahora(int puesto);
    void despertar();
    // Returns once everything asked of the network thread before it has been done.
    void sincronizar();

    // The events waiting, taken by the window thread. The connections not read because their
    // messages were among them are read again once liberar_lecturas() says they have been
    // handed on.
    std::vector<TEventoEnlace> tomar_lote();
    void liberar_lecturas();

    // From now on every wake-up of the sends' timer is recorded (benches).
    void registrar_despertares();
    // The wake-ups recorded since the last call.
    std::vector<TRegistroDespertares::Despertar> despertares();
    // The sends recorded since the last call, each against its grid point.
    std::vector<TRegistroDespertares::Envio> envios_registrados();

    // Figures for tests and benches.
    int conexiones() const;
    // Messages dropped: naming no station from its address.
    quint64 descartados() const;
    // Connections closed for sending more than their rate (kMaxPorSegundo).
    quint64 excedidas() const;
    // Connections not read now because their messages wait for the window thread.
    int detenidas() const;
    quint64 vueltas() const;
    // Events waiting for the window thread to take them, and the bytes of their messages.
    int pendientes() const;
    qint64 bytes_pendientes() const;
    qint64 presupuesto_conexiones() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
