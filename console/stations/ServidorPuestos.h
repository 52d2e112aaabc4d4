#pragma once

#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QTcpServer>

class QTcpSocket;
class QTimer;
class TManejadorPuesto;
class TSala;
class TTareaCliente;

// The server socket the stations connect to (port 2230). All input and all sending run on
// the window thread. A message is applied to a station only when it comes from that
// station's own address; a connection that names no station of its own within the idle
// limit is closed.
class TServidorPuestos : public QObject
{
    Q_OBJECT
public:
    static constexpr quint16 kPuerto = 2230;
    // Larger reads are not station messages.
    static constexpr qint64 kMaxMensaje = 64 * 1024;

    // manejador applies what each station sends.
    TServidorPuestos(TSala &sala, TManejadorPuesto &manejador, QObject *parent = nullptr);

    bool activar(quint16 puerto, const QHostAddress &direccion, QString *error);
    bool activo() const { return m_servidor.isListening(); }
    quint16 puerto() const { return m_servidor.serverPort(); }
    void setLimiteInactividad(int ms) { m_limiteInactividadMs = ms; }

    // The send step: texto_saliente and CR on the station's connection, or offline.
    void enviar_texto(TTareaCliente *puesto);
    // Handles what one read event of a connection delivered.
    void SSClientRead(QTcpSocket *conexion);

signals:
    // A read was handled: applied to puesto (after its dispatch), or dropped (nullptr).
    void mensajeLeido(TTareaCliente *puesto);

private:
    void nuevaConexion();
    bool desde_su_direccion(const TTareaCliente &puesto, const QHostAddress &origen);
    void resolver(const QString &host);

    TSala &m_sala;
    TManejadorPuesto &m_manejador;
    QTcpServer m_servidor;
    int m_limiteInactividadMs = 60000;
    // Host names resolved for the address check (host-name mode).
    QHash<QString, QList<QHostAddress>> m_resueltos;
    QHash<QString, bool> m_resolviendo;
};
