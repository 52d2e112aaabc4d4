#pragma once

#include "Protocolo.h"

#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTcpServer>

#include <functional>

class QTcpSocket;
class QTimer;
class TManejadorPuesto;
class TSala;
class TTareaCliente;

// The server socket the stations connect to (port 2230). All input and all sending run on
// the window thread. A message is applied to a station only when it comes from that
// station's own address; a connection that names no station of its own within the idle
// limit is closed.
//
// A station known by host name is matched against the name's addresses, looked up when the
// stations are loaded and again when a message comes from an address the name did not have.
// A message that finds its station's lookup under way waits for it (at most kMaxEnEspera
// messages per name, for at most the wait limit), and is then applied or dropped.
class TServidorPuestos : public QObject
{
    Q_OBJECT
public:
    static constexpr quint16 kPuerto = 2230;
    // Larger reads are not station messages.
    static constexpr qint64 kMaxMensaje = 64 * 1024;
    static constexpr int kMaxEnEspera = 32;
    static constexpr int kEsperaNombreMs = 5000;

    // Looks a host name up and hands its addresses (none when it has none) to respuesta,
    // on the window thread, later or at once.
    using Respuesta = std::function<void(const QList<QHostAddress> &direcciones)>;
    using Resolutor = std::function<void(const QString &nombre, const Respuesta &respuesta)>;

    // manejador applies what each station sends.
    TServidorPuestos(TSala &sala, TManejadorPuesto &manejador, QObject *parent = nullptr);

    bool activar(quint16 puerto, const QHostAddress &direccion, QString *error);
    bool activo() const { return m_servidor.isListening(); }
    quint16 puerto() const { return m_servidor.serverPort(); }
    void setLimiteInactividad(int ms) { m_limiteInactividadMs = ms; }
    void setEsperaNombre(int ms) { m_esperaNombreMs = ms; }
    // The lookup of host names; QHostInfo unless set.
    void setResolutor(Resolutor resolutor) { m_resolutor = std::move(resolutor); }

    // Looks up the name of every station known by host name (at loading).
    void resolver_nombres();
    // Looks one name up again (a record's name changed); nothing for an IP address.
    void resolver(const QString &nombre);
    // Messages waiting for a lookup now.
    int mensajes_en_espera() const;

    // The send step: texto_saliente and CR on the station's connection, or offline.
    void enviar_texto(TTareaCliente *puesto);
    // Handles what one read event of a connection delivered.
    void SSClientRead(QTcpSocket *conexion);

signals:
    // A read was handled: applied to puesto (after its dispatch), or dropped (nullptr).
    void mensajeLeido(TTareaCliente *puesto);

private:
    enum class Origen { Suyo, Ajeno, PorResolver };
    struct Espera {
        quint64 id = 0;
        QPointer<QTcpSocket> conexion;
        Protocolo::Mensaje mensaje;
        QHostAddress origen;
    };

    void nuevaConexion();
    // Applies a message to the station it names; podemos_esperar lets it wait for a lookup.
    void aplicar(QTcpSocket *conexion, const Protocolo::Mensaje &mensaje, const QHostAddress &origen,
                 bool podemos_esperar);
    Origen origen_de(const TTareaCliente &puesto, const QHostAddress &origen) const;
    bool esperar(const QString &nombre, QTcpSocket *conexion, const Protocolo::Mensaje &mensaje,
                 const QHostAddress &origen);
    void resuelto(const QString &nombre, const QList<QHostAddress> &direcciones);
    void caducar(const QString &nombre, quint64 id);

    TSala &m_sala;
    TManejadorPuesto &m_manejador;
    QTcpServer m_servidor;
    int m_limiteInactividadMs = 60000;
    int m_esperaNombreMs = kEsperaNombreMs;
    Resolutor m_resolutor;
    // Host names resolved for the address check, and the lookups under way.
    QHash<QString, QList<QHostAddress>> m_resueltos;
    QHash<QString, bool> m_resolviendo;
    // Messages waiting for their station's lookup, by name, in arrival order.
    QHash<QString, QList<Espera>> m_esperas;
    quint64 m_ultimaEspera = 0;
};
