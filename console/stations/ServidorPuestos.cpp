#include "ServidorPuestos.h"

#include "ManejadorPuesto.h"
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

TServidorPuestos::TServidorPuestos(TSala &sala, TManejadorPuesto &manejador, QObject *parent)
    : QObject(parent), m_sala(sala), m_manejador(manejador)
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

void TServidorPuestos::resolver_nombres()
{
    auto bloqueo = m_sala.lista_puestos.bloquear();
    for (const TTareaCliente *p : bloqueo)
        resolver(p->direccion);
}

void TServidorPuestos::resolver(const QString &nombre)
{
    if (nombre.isEmpty() || !QHostAddress(nombre).isNull() || m_resolviendo.value(nombre))
        return;
    m_resolviendo.insert(nombre, true);
    QPointer<TServidorPuestos> yo(this);
    const Respuesta respuesta = [yo, nombre](const QList<QHostAddress> &direcciones) {
        if (yo)
            yo->resuelto(nombre, direcciones);
    };
    if (m_resolutor) {
        m_resolutor(nombre, respuesta);
        return;
    }
    QHostInfo::lookupHost(nombre, this, [respuesta](const QHostInfo &info) {
        respuesta(info.error() == QHostInfo::NoError ? info.addresses() : QList<QHostAddress>());
    });
}

void TServidorPuestos::resuelto(const QString &nombre, const QList<QHostAddress> &direcciones)
{
    m_resolviendo.remove(nombre);
    m_resueltos.insert(nombre, direcciones);
    // What waited for this name is applied now, or dropped; it does not wait again.
    const QList<Espera> esperas = m_esperas.take(nombre);
    for (const Espera &e : esperas)
        aplicar(e.conexion.data(), e.mensaje, e.origen, false);
}

TServidorPuestos::Origen TServidorPuestos::origen_de(const TTareaCliente &puesto,
                                                    const QHostAddress &origen) const
{
    const QHostAddress ip(puesto.direccion);
    if (!ip.isNull())
        return ip.isEqual(origen, QHostAddress::ConvertV4MappedToIPv4) ? Origen::Suyo : Origen::Ajeno;
    if (m_resolviendo.value(puesto.direccion))
        return Origen::PorResolver;
    const auto it = m_resueltos.constFind(puesto.direccion);
    if (it == m_resueltos.constEnd())
        return Origen::PorResolver;
    for (const QHostAddress &a : *it) {
        if (a.isEqual(origen, QHostAddress::ConvertV4MappedToIPv4))
            return Origen::Suyo;
    }
    // The name may have moved to another address since its last lookup.
    return Origen::PorResolver;
}

bool TServidorPuestos::esperar(const QString &nombre, QTcpSocket *conexion,
                               const Protocolo::Mensaje &mensaje, const QHostAddress &origen)
{
    QList<Espera> &cola = m_esperas[nombre];
    if (cola.size() >= kMaxEnEspera)
        return false;
    const quint64 id = ++m_ultimaEspera;
    cola.append(Espera{id, conexion, mensaje, origen});
    QTimer::singleShot(m_esperaNombreMs, this, [this, nombre, id] { caducar(nombre, id); });
    resolver(nombre);
    return true;
}

int TServidorPuestos::mensajes_en_espera() const
{
    int n = 0;
    for (const QList<Espera> &cola : m_esperas)
        n += int(cola.size());
    return n;
}

void TServidorPuestos::caducar(const QString &nombre, quint64 id)
{
    const auto it = m_esperas.find(nombre);
    if (it == m_esperas.end())
        return;
    for (qsizetype i = 0; i < it->size(); ++i) {
        if (it->at(i).id != id)
            continue;
        it->removeAt(i);
        if (it->isEmpty())
            m_esperas.erase(it);
        emit mensajeLeido(nullptr);
        return;
    }
}

void TServidorPuestos::SSClientRead(QTcpSocket *conexion)
{
    if (conexion->bytesAvailable() > kMaxMensaje) {
        conexion->readAll();
        emit mensajeLeido(nullptr);
        return;
    }
    const Protocolo::Mensaje mensaje = Protocolo::partir_mensaje(conexion->readAll());
    aplicar(conexion, mensaje, conexion->peerAddress(), true);
}

void TServidorPuestos::aplicar(QTcpSocket *conexion, const Protocolo::Mensaje &mensaje,
                               const QHostAddress &origen, bool podemos_esperar)
{
    auto bloqueo = m_sala.lista_puestos.bloquear();
    for (TTareaCliente *p : bloqueo) {
        if (p->direccion != mensaje.identidad2 && p->direccion != mensaje.identidad1)
            continue;
        // The first record named takes the message, and only from its own address.
        const Origen de = origen_de(*p, origen);
        if (de == Origen::PorResolver && podemos_esperar && esperar(p->direccion, conexion, mensaje, origen))
            return;
        if (de != Origen::Suyo)
            break;
        if (conexion) {
            conexion->setProperty(kIdentificada, true);
            p->socket_puesto = conexion;
        }
        p->carga_recibida = mensaje.carga;
        if (conexion && conexion->state() == QAbstractSocket::ConnectedState)
            m_sala.marcar_conectado(*p);
        m_manejador.procesar_respuesta(*p);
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
