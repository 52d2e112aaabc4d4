/*
 * Builds NetBIOS node-status answers and serves them over UDP. RespondedorNbstat calls a
 * test-supplied callback for each datagram received, counts every request even when the callback
 * stays silent, and sends any non-empty answer back to the sender's address and port.
 */
#include "RespondedorNbstat.h"

#include <QNetworkDatagram>

QByteArray Nbstat::respuesta(quint16 id, const QByteArray &mac, int nombres)
{
    QByteArray d;
    // The answer starts with the request's id, big-endian, so the requester can match it.
    d.append(char(id >> 8)).append(char(id & 0xFF));
    d.append(QByteArray::fromHex("8400" "0000" "0001" "0000" "0000"));
    d.append(char(0x20)).append("CK").append(QByteArray(30, 'A')).append(char(0));
    d.append(QByteArray::fromHex("0021" "0001" "00000000"));
    QByteArray datos;
    datos.append(char(nombres));
    for (int i = 0; i < nombres; ++i)
        datos.append(QByteArray("PUESTO").leftJustified(15, ' ')).append(char(i)).append("\x04\x00", 2);
    datos.append(mac).append(QByteArray(40, '\0'));
    // Data length as two big-endian bytes: with 2 names and a 6-byte MAC it is 1 + 36 + 6 + 40 =
    // 83.
    d.append(char(datos.size() >> 8)).append(char(datos.size() & 0xFF));
    d.append(datos);
    return d;
}

quint16 Nbstat::id_de(const QByteArray &peticion)
{
    if (peticion.size() < 2)
        return 0;
    return quint16((uchar(peticion.at(0)) << 8) | uchar(peticion.at(1)));
}

RespondedorNbstat::RespondedorNbstat(QObject *parent) : QObject(parent)
{
    connect(&m_socket, &QUdpSocket::readyRead, this, [this] {
        while (m_socket.hasPendingDatagrams()) {
            const QNetworkDatagram d = m_socket.receiveDatagram();
            ++m_peticiones;
            const QByteArray r = m_respuesta ? m_respuesta(d.data()) : QByteArray();
            if (!r.isEmpty())
                m_socket.writeDatagram(r, d.senderAddress(), quint16(d.senderPort()));
        }
    });
}

bool RespondedorNbstat::escuchar(const QHostAddress &direccion, quint16 puerto, const Respuesta &respuesta)
{
    // The callback is stored before binding, so a datagram that arrives right after binding
    // already has it.
    m_respuesta = respuesta;
    return m_socket.bind(direccion, puerto);
}
