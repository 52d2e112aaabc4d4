#include "ServidorPuestos.h"

#include "Clock.h"
#include "ManejadorPuesto.h"
#include "Protocolo.h"
#include "Sala.h"
#include "TextosConsola.h"
#include "URegistroActividad.h"
#include "Uclient.h"

#include <QHostInfo>
#include <QTimer>

#include <cerrno>
#include <system_error>

TServidorPuestos::TServidorPuestos(TSala &sala, TManejadorPuesto &manejador, QObject *parent)
    : QObject(parent), m_sala(sala), m_manejador(manejador)
{
    m_sala.enlace = &m_enlace;
    connect(&m_sala, &TSala::publicacion_pedida, this, &TServidorPuestos::pedir_publicacion);
    connect(&m_enlace, &TEnlacePuestos::mensajesRecibidos, this, &TServidorPuestos::recibir);
    connect(&m_enlace, &TEnlacePuestos::sinConexion, this, &TServidorPuestos::sin_conexion);
    connect(&m_enlace, &TEnlacePuestos::conexionCerrada, this, &TServidorPuestos::conexion_cerrada);
    connect(&m_enlace, &TEnlacePuestos::conexionCortada, this, &TServidorPuestos::conexion_cortada);
    m_refresco.setInterval(kRevisionNombresMs);
    connect(&m_refresco, &QTimer::timeout, this, &TServidorPuestos::refrescar_nombres);
    // Records loaded before the link was there are registered now.
    auto bloqueo = m_sala.lista_puestos.bloquear();
    for (TTareaCliente *p : bloqueo)
        p->enlazar(&m_enlace);
}

TServidorPuestos::~TServidorPuestos()
{
    m_enlace.detener();
    m_sala.enlace = nullptr;
    auto bloqueo = m_sala.lista_puestos.bloquear();
    for (TTareaCliente *p : bloqueo)
        p->terminar();
}

bool TServidorPuestos::activar(quint16 puerto, const QHostAddress &direccion, QString *error)
{
    m_enlace.setIntervalo(intervalo_ping);
    QString motivo;
    m_activo = m_enlace.arrancar(puerto, direccion, &motivo);
    if (!m_activo && error) {
        const bool enUso = motivo == QString::fromStdString(std::error_code(EADDRINUSE, std::system_category()).message());
        *error = texto_principal("NoEscucha").arg(puerto).arg(enUso ? texto_principal("PuertoEnUso") : motivo);
    }
    return m_activo;
}

void TServidorPuestos::pedir_publicacion(TTareaCliente *puesto)
{
    m_porPublicar.append(puesto);
    if (m_publicacionEnCola)
        return;
    m_publicacionEnCola = true;
    QMetaObject::invokeMethod(this, &TServidorPuestos::publicar_pedidos, Qt::QueuedConnection);
}

void TServidorPuestos::publicar_pedidos()
{
    m_publicacionEnCola = false;
    // Taken in turn: a record may ask again while another hands over.
    while (!m_porPublicar.isEmpty()) {
        const QList<QPointer<TTareaCliente>> pedidos = std::exchange(m_porPublicar, {});
        for (const QPointer<TTareaCliente> &p : pedidos) {
            if (p)
                p->publicar();
        }
    }
}

void TServidorPuestos::publicar_todos()
{
    m_enlace.setIntervalo(intervalo_ping);
    auto bloqueo = m_sala.lista_puestos.bloquear();
    for (TTareaCliente *p : bloqueo)
        p->publicar();
    m_porPublicar.clear();
}

void TServidorPuestos::enviar_ahora(TTareaCliente *puesto)
{
    publicar_pedidos();
    puesto->publicar();
    m_enlace.enviar_ahora(puesto->num_puesto);
}

void TServidorPuestos::recibir(const QList<TMensajeEnlace> &mensajes)
{
    for (const TMensajeEnlace &m : mensajes)
        aplicar(m.conexion, Protocolo::partir_mensaje(m.bytes), m.origen, true);
    m_manejador.terminar_turno();
    // What the messages changed goes to the link before the next sends.
    publicar_pedidos();
}

void TServidorPuestos::sin_conexion(int puesto, quint64 conexion)
{
    auto bloqueo = m_sala.lista_puestos.bloquear();
    TTareaCliente *p = m_sala.lista_puestos.buscar(puesto);
    // A send that failed before the link learnt of the station's newer connection says
    // nothing about that one.
    if (p && (p->conexion == 0 || p->conexion == conexion))
        m_sala.marcar_desconectado(*p);
}

void TServidorPuestos::conexion_cerrada(quint64 conexion)
{
    {
        auto bloqueo = m_sala.lista_puestos.bloquear();
        // The records that took a message of it, found by the connection.
        for (const QPointer<TTareaCliente> &p : m_porConexion.take(conexion)) {
            if (p && p->conexion == conexion)
                p->conexion = 0;
        }
    }
    for (QList<Espera> &cola : m_esperas) {
        for (Espera &e : cola) {
            if (e.conexion == conexion)
                e.conexion = 0;
        }
    }
}

void TServidorPuestos::conexion_cortada(int puesto, const QHostAddress &, qint64 limite)
{
    // A connection that named no station is nobody's to log: anyone on the network could
    // fill the log so.
    if (puesto < 0)
        return;
    const qint64 ahora = Clock::current().monotonicMs();
    const auto it = m_corteRegistrado.constFind(puesto);
    // A station that comes back and floods again is logged once in kRegistroCorteMs.
    if (it != m_corteRegistrado.constEnd() && ahora - *it < kRegistroCorteMs)
        return;
    m_corteRegistrado.insert(puesto, ahora);
    QString texto;
    if (!RegistroActividad::registrar_evento(puesto, QString(), RegistroActividad::ConexionCortada, m_sala.operador,
                                             0, limite, &texto))
        emit m_sala.error(texto);
}

void TServidorPuestos::resolver_nombres()
{
    {
        auto bloqueo = m_sala.lista_puestos.bloquear();
        for (const TTareaCliente *p : bloqueo)
            resolver(p->direccion);
    }
    if (m_sala.modo_host)
        m_refresco.start();
}

void TServidorPuestos::setRevisionNombres(int ms)
{
    m_refresco.setInterval(qMax(1, ms));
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

void TServidorPuestos::refrescar_nombres()
{
    const qint64 ahora = Clock::current().monotonicMs();
    QStringList nombres;
    {
        auto bloqueo = m_sala.lista_puestos.bloquear();
        for (const TTareaCliente *p : bloqueo)
            nombres << p->direccion;
    }
    nombres.removeDuplicates();
    for (const QString &nombre : std::as_const(nombres)) {
        const auto it = m_resueltos.constFind(nombre);
        if (it == m_resueltos.constEnd())
            continue;
        // A name with no address is tried again sooner than one that has addresses.
        const qint64 edad = ahora - m_resueltoEn.value(nombre);
        if (edad >= (it->isEmpty() ? kReintentoNombreMs : kRefrescoNombreMs))
            resolver(nombre);
    }
}

void TServidorPuestos::resuelto(const QString &nombre, const QList<QHostAddress> &direcciones)
{
    m_resolviendo.remove(nombre);
    const qint64 ahora = Clock::current().monotonicMs();
    if (direcciones.isEmpty() && !m_resueltos.value(nombre).isEmpty()) {
        // A name server that does not answer now takes no station off: the name keeps the
        // addresses it had and is tried again as soon as one without addresses would be.
        m_resueltoEn.insert(nombre, ahora - kRefrescoNombreMs + kReintentoNombreMs);
        return;
    }
    m_resueltos.insert(nombre, direcciones);
    m_resueltoEn.insert(nombre, ahora);
    // The link drops from now on what names it from another address.
    m_enlace.poner_direcciones_nombre(nombre, direcciones);
    // What waited for this name is applied now, or dropped; it does not wait again.
    const QList<Espera> esperas = m_esperas.take(nombre);
    for (const Espera &e : esperas)
        aplicar(e.conexion, e.mensaje, e.origen, false);
    if (!esperas.isEmpty())
        m_manejador.terminar_turno();
}

TServidorPuestos::Origen TServidorPuestos::origen_de(const TTareaCliente &puesto,
                                                    const QHostAddress &origen) const
{
    const QHostAddress ip(puesto.direccion);
    if (!ip.isNull())
        return ip.isEqual(origen, QHostAddress::ConvertV4MappedToIPv4) ? Origen::Suyo : Origen::Ajeno;
    const auto it = m_resueltos.constFind(puesto.direccion);
    if (it != m_resueltos.constEnd()) {
        for (const QHostAddress &a : *it) {
            if (a.isEqual(origen, QHostAddress::ConvertV4MappedToIPv4))
                return Origen::Suyo;
        }
        // A message never starts a lookup: the names are looked up at loading, when a record
        // is built and now and then (refrescar_nombres).
        return Origen::Ajeno;
    }
    // The name's first lookup is under way.
    return m_resolviendo.value(puesto.direccion) ? Origen::PorResolver : Origen::Ajeno;
}

bool TServidorPuestos::esperar(const QString &nombre, quint64 conexion,
                               const Protocolo::Mensaje &mensaje, const QHostAddress &origen)
{
    QList<Espera> &cola = m_esperas[nombre];
    if (cola.size() >= kMaxEnEspera)
        return false;
    const quint64 id = ++m_ultimaEspera;
    cola.append(Espera{id, conexion, mensaje, origen});
    QTimer::singleShot(m_esperaNombreMs, this, [this, nombre, id] { caducar(nombre, id); });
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

void TServidorPuestos::aplicar(quint64 conexion, const Protocolo::Mensaje &mensaje,
                               const QHostAddress &origen, bool podemos_esperar)
{
    auto bloqueo = m_sala.lista_puestos.bloquear();
    // The first record named takes the message, and only from its own address.
    TTareaCliente *p = m_sala.lista_puestos.buscar_direccion(mensaje.identidad1, mensaje.identidad2);
    const Origen de = p ? origen_de(*p, origen) : Origen::Ajeno;
    if (de == Origen::PorResolver && podemos_esperar && esperar(p->direccion, conexion, mensaje, origen))
        return;
    if (de != Origen::Suyo) {
        emit mensajeLeido(nullptr);
        return;
    }
    // A connection closed since is not taken: the next send finds none.
    if (conexion) {
        if (p->conexion != conexion) {
            olvidar_conexion(*p);
            p->conexion = conexion;
            m_porConexion[conexion].append(p);
        }
        m_enlace.asignar_conexion(p->num_puesto, conexion);
        m_sala.marcar_conectado(*p);
    }
    p->carga_recibida = mensaje.carga;
    m_manejador.procesar_respuesta(*p);
    emit mensajeLeido(p);
}

void TServidorPuestos::olvidar_conexion(TTareaCliente &puesto)
{
    const auto it = m_porConexion.find(puesto.conexion);
    if (it == m_porConexion.end())
        return;
    it->removeAll(&puesto);
    if (it->isEmpty())
        m_porConexion.erase(it);
}
