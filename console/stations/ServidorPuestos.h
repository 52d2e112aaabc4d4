#pragma once

#include "Protocolo.h"

#include "EnlacePuestos.h"

#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>

class TManejadorPuesto;
class TSala;
class TTareaCliente;

// The window thread's side of the station link (port 2230). The sockets, the reads, the
// first address check, the idle limit and the sends run on the link's network thread
// (TEnlacePuestos); here the messages it hands over in batches are applied: a message is
// applied to a station only when it comes from that station's own address. The records hand
// their texts over to the link when they change and at the tick.
//
// A station known by host name is matched against the name's addresses, looked up when the
// stations are loaded, when a record is built, and again now and then (a name with no address
// after kReintentoNombreMs, the others after kRefrescoNombreMs, keeping their addresses when a
// later lookup finds none); the addresses go to the link,
// which drops what names the station from any other address. A message never starts a lookup.
// A message that comes while its name's first lookup is under way waits for it (at most
// kMaxEnEspera messages per name, for at most the wait limit), and is then applied or dropped.
class TServidorPuestos : public QObject
{
    Q_OBJECT
public:
    static constexpr quint16 kPuerto = 2230;
    // Larger reads are not station messages.
    static constexpr qint64 kMaxMensaje = TMotorEnlace::kMaxMensaje;
    static constexpr int kMaxEnEspera = 32;
    static constexpr int kEsperaNombreMs = 5000;
    static constexpr int kRevisionNombresMs = 60 * 1000;
    static constexpr qint64 kReintentoNombreMs = 60 * 1000;
    static constexpr qint64 kRefrescoNombreMs = 5 * 60 * 1000;
    // A station whose connection is closed for its rate is logged at most once in this time.
    static constexpr qint64 kRegistroCorteMs = 60 * 1000;

    // Looks a host name up and hands its addresses (none when it has none) to respuesta,
    // on the window thread, later or at once.
    using Respuesta = std::function<void(const QList<QHostAddress> &direcciones)>;
    using Resolutor = std::function<void(const QString &nombre, const Respuesta &respuesta)>;

    // manejador applies what each station sends.
    TServidorPuestos(TSala &sala, TManejadorPuesto &manejador, QObject *parent = nullptr);
    ~TServidorPuestos() override;

    bool activar(quint16 puerto, const QHostAddress &direccion, QString *error);
    bool activo() const { return m_activo; }
    quint16 puerto() const { return m_enlace.puerto(); }
    void setLimiteInactividad(int ms) { m_enlace.setLimiteInactividad(ms); }
    void setEsperaNombre(int ms) { m_esperaNombreMs = ms; }
    // How often the names are checked for a new lookup (kRevisionNombresMs).
    void setRevisionNombres(int ms);
    // The lookup of host names; QHostInfo unless set.
    void setResolutor(Resolutor resolutor) { m_resolutor = std::move(resolutor); }
    TEnlacePuestos &enlace() { return m_enlace; }

    // Looks up the name of every station known by host name (at loading), and from then on
    // now and then.
    void resolver_nombres();
    // Looks one name up again (a record's name changed); nothing for an IP address.
    void resolver(const QString &nombre);
    // Messages waiting for a lookup now.
    int mensajes_en_espera() const;

    // Every record hands its texts over (the one-second tick).
    void publicar_todos();
    // The records that asked for it hand their texts over.
    void publicar_pedidos();
    // One send of the station at once, off its period, even while its sends are paused.
    void enviar_ahora(TTareaCliente *puesto);

signals:
    // A message was handled: applied to puesto (after its dispatch), or dropped (nullptr).
    // Messages that name no station from its address are dropped by the link before.
    void mensajeLeido(TTareaCliente *puesto);

private:
    enum class Origen { Suyo, Ajeno, PorResolver };
    struct Espera {
        quint64 id = 0;
        quint64 conexion = 0;
        Protocolo::Mensaje mensaje;
        QHostAddress origen;
    };

    void recibir(const QList<TMensajeEnlace> &mensajes);
    void sin_conexion(int puesto, quint64 conexion);
    void conexion_cerrada(quint64 conexion);
    void conexion_cortada(int puesto, const QHostAddress &origen, qint64 limite);
    // The record no longer counts among those of its connection.
    void olvidar_conexion(TTareaCliente &puesto);
    void refrescar_nombres();
    void pedir_publicacion(TTareaCliente *puesto);
    // Applies a message to the station it names; podemos_esperar lets it wait for a lookup.
    void aplicar(quint64 conexion, const Protocolo::Mensaje &mensaje, const QHostAddress &origen,
                 bool podemos_esperar);
    Origen origen_de(const TTareaCliente &puesto, const QHostAddress &origen) const;
    bool esperar(const QString &nombre, quint64 conexion, const Protocolo::Mensaje &mensaje,
                 const QHostAddress &origen);
    void resuelto(const QString &nombre, const QList<QHostAddress> &direcciones);
    void caducar(const QString &nombre, quint64 id);

    TSala &m_sala;
    TManejadorPuesto &m_manejador;
    TEnlacePuestos m_enlace;
    bool m_activo = false;
    int m_esperaNombreMs = kEsperaNombreMs;
    Resolutor m_resolutor;
    // Host names resolved for the address check, and the lookups under way.
    QHash<QString, QList<QHostAddress>> m_resueltos;
    QHash<QString, qint64> m_resueltoEn;
    QHash<QString, bool> m_resolviendo;
    QTimer m_refresco;
    // The records that took a message of each connection.
    QHash<quint64, QList<QPointer<TTareaCliente>>> m_porConexion;
    // Messages waiting for their station's lookup, by name, in arrival order.
    QHash<QString, QList<Espera>> m_esperas;
    quint64 m_ultimaEspera = 0;
    // When each station's connection was last logged as closed for its rate.
    QHash<int, qint64> m_corteRegistrado;
    // Records that asked to hand their texts over, and whether the hand-over is queued.
    QList<QPointer<TTareaCliente>> m_porPublicar;
    bool m_publicacionEnCola = false;
};
