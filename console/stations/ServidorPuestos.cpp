#include "ServidorPuestos.h"

#include "Protocolo.h"
#include "Sala.h"
#include "TextosConsola.h"
#include "Uclient.h"

#include <QHostInfo>
#include <QTcpSocket>
#include <QTimer>

namespace {
const char kIdentificada[] = "mvIdentificada";
}

TServidorPuestos::TServidorPuestos(TSala &sala, QObject *parent) : QObject(parent), m_sala(sala)
{
    connect(&m_servidor, &QTcpServer::newConnection, this, &TServidorPuestos::nuevaConexion);
    connect(&m_sala, &TSala::enviar_texto, this, &TServidorPuestos::enviar_texto);
}

bool TServidorPuestos::activar(quint16 puerto, const QHostAddress &direccion, QString *error)
{
    if (m_servidor.listen(direccion, puerto))
        return true;
    if (error)
        *error = texto_principal("NoEscucha").arg(puerto).arg(
            m_servidor.serverError() == QAbstractSocket::AddressInUseError
                ? texto_principal("PuertoEnUso")
                : m_servidor.errorString());
    return false;
}

void TServidorPuestos::nuevaConexion()
{
    while (QTcpSocket *conexion = m_servidor.nextPendingConnection()) {
        connect(conexion, &QTcpSocket::readyRead, this, [this, conexion] { SSClientRead(conexion); });
        // Closed connections are forgotten at once: the records hold them weakly.
        connect(conexion, &QTcpSocket::disconnected, conexion, &QObject::deleteLater);
        connect(conexion, &QTcpSocket::errorOccurred, conexion, [] {});
        auto *inactividad = new QTimer(conexion);
        inactividad->setSingleShot(true);
        connect(inactividad, &QTimer::timeout, conexion, [conexion] {
            if (!conexion->property(kIdentificada).toBool())
                conexion->abort();
        });
        inactividad->start(m_limiteInactividadMs);
    }
}

void TServidorPuestos::resolver(const QString &host)
{
    if (m_resolviendo.value(host))
        return;
    m_resolviendo.insert(host, true);
    QHostInfo::lookupHost(host, this, [this, host](const QHostInfo &info) {
        m_resolviendo.remove(host);
        if (info.error() == QHostInfo::NoError)
            m_resueltos.insert(host, info.addresses());
    });
}

bool TServidorPuestos::desde_su_direccion(const TTareaCliente &puesto, const QHostAddress &origen)
{
    const QHostAddress ip(puesto.direccion);
    if (!ip.isNull())
        return ip.isEqual(origen, QHostAddress::ConvertV4MappedToIPv4);
    const auto it = m_resueltos.constFind(puesto.direccion);
    if (it != m_resueltos.constEnd()) {
        for (const QHostAddress &a : *it) {
            if (a.isEqual(origen, QHostAddress::ConvertV4MappedToIPv4))
                return true;
        }
    }
    // Unknown or changed name: look it up again; the station's next message will match.
    resolver(puesto.direccion);
    return false;
}

void TServidorPuestos::SSClientRead(QTcpSocket *conexion)
{
    if (conexion->bytesAvailable() > kMaxMensaje) {
        conexion->readAll();
        emit mensajeLeido(nullptr);
        return;
    }
    const Protocolo::Mensaje mensaje = Protocolo::partir_mensaje(conexion->readAll());
    const QHostAddress origen = conexion->peerAddress();

    auto bloqueo = m_sala.lista_puestos.bloquear();
    for (TTareaCliente *p : bloqueo) {
        if (p->direccion != mensaje.identidad2 && p->direccion != mensaje.identidad1)
            continue;
        // The first record named takes the message, and only from its own address.
        if (!desde_su_direccion(*p, origen))
            break;
        conexion->setProperty(kIdentificada, true);
        p->carga_recibida = mensaje.carga;
        p->socket_puesto = conexion;
        if (conexion->state() == QAbstractSocket::ConnectedState)
            m_sala.marcar_conectado(*p);
        Protocolo::procesar_respuesta(*p, m_sala);
        emit mensajeLeido(p);
        return;
    }
    emit mensajeLeido(nullptr);
}

void TServidorPuestos::enviar_texto(TTareaCliente *puesto)
{
    QTcpSocket *conexion = puesto->socket_puesto.data();
    if (conexion && conexion->state() == QAbstractSocket::ConnectedState &&
        conexion->write(Protocolo::bytes_envio(puesto->texto_saliente)) >= 0) {
        return;
    }
    m_sala.marcar_desconectado(*puesto);
}
