#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QUdpSocket>

#include <functional>

// A NetBIOS node-status answer of our own making, and a responder that sends it from
// 127.0.0.N:137 (inside the private network namespace, where port 137 may be bound).
namespace Nbstat {

// The answer to the request with that id: the "*" name as labels, type 0x21, class 1, the
// given number of 18-byte names and then the six MAC bytes and 40 bytes of statistics.
QByteArray respuesta(quint16 id, const QByteArray &mac, int nombres = 2);
// The id of a request; 0 when it is too short.
quint16 id_de(const QByteArray &peticion);

} // namespace Nbstat

class RespondedorNbstat : public QObject
{
    Q_OBJECT
public:
    // Makes the answer to a request; an empty answer stays silent.
    using Respuesta = std::function<QByteArray(const QByteArray &peticion)>;

    explicit RespondedorNbstat(QObject *parent = nullptr);
    bool escuchar(const QHostAddress &direccion, quint16 puerto, const Respuesta &respuesta);
    int peticiones() const { return m_peticiones; }

private:
    QUdpSocket m_socket;
    Respuesta m_respuesta;
    int m_peticiones = 0;
};
