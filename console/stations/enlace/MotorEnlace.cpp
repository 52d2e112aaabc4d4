// Asio first: Qt's keyword macros must not reach its headers.
#include <asio.hpp>

#include "MotorEnlace.h"

#include "Cp1252.h"
#include "CuotaLectura.h"
#include "LimiteFicheros.h"
#include "RanuraPuesto.h"
#include "RegistroDespertares.h"
#include "RuedaEnvios.h"

#include <QFile>
#include <QHash>

#include <atomic>
#include <chrono>
#include <cstring>
#include <future>
#include <list>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <malloc.h>
#include <sys/socket.h>
#include <unistd.h>

using asio::ip::tcp;

namespace {

asio::ip::address normal(const asio::ip::address &a)
{
    if (a.is_v6() && a.to_v6().is_v4_mapped())
        return asio::ip::make_address_v4(asio::ip::v4_mapped, a.to_v6());
    return a;
}

asio::ip::address a_asio(const QHostAddress &a)
{
    bool v4 = false;
    const quint32 ip4 = a.toIPv4Address(&v4);
    if (v4)
        return asio::ip::address_v4(ip4);
    const Q_IPV6ADDR ip6 = a.toIPv6Address();
    asio::ip::address_v6::bytes_type bytes;
    std::memcpy(bytes.data(), ip6.c, bytes.size());
    return normal(asio::ip::address_v6(bytes));
}

QHostAddress a_qt(const asio::ip::address &a)
{
    if (a.is_v4())
        return QHostAddress(a.to_v4().to_uint());
    const auto bytes = a.to_v6().to_bytes();
    return QHostAddress(bytes.data());
}

int cola_del_sistema()
{
    QFile f(QStringLiteral("/proc/sys/net/core/somaxconn"));
    if (!f.open(QIODevice::ReadOnly))
        return 4096;
    return qMax(4096, f.readAll().trimmed().toInt());
}

void cerrar_con_rst(int fd)
{
    const linger l{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
    ::close(fd);
}

struct Conexion {
    Conexion(tcp::socket s, qint64 ahoraMs, qint64 atrasoMs)
        : sock(std::move(s)), cuota(TMotorEnlace::kMaxPorSegundo, TMotorEnlace::kReservaLectura, ahoraMs, atrasoMs)
    {
    }
    tcp::socket sock;
    quint64 id = 0;
    asio::ip::address origen;
    std::string clave;
    qint64 abiertaMs = 0;
    TCuotaLectura cuota;
    // The stations whose sends go on this connection.
    std::vector<int> puestos;
    // The station its messages last named, before the window thread hands it over.
    int nombrado = -1;
    // Its messages in the batch that is filling (numbered lote), and their bytes.
    quint64 lote = 0;
    int enEspera = 0;
    qint64 bytesEnEspera = 0;
    // Not read until the window thread takes the batch its messages are in.
    bool detenida = false;
    bool sin_nombre = false;
    std::list<Conexion *>::iterator en_todas;
    std::list<Conexion *>::iterator en_direccion;
    QByteArray salida;
    bool vaciando = false;
    bool reenvio = false;
    bool cerrada = false;
};

struct Puesto {
    QByteArray direccion;
    std::vector<asio::ip::address> direcciones;
    // Known by host name: its addresses are the name's.
    bool por_nombre = false;
    // A host name whose first lookup has not answered: the window thread decides.
    bool por_resolver = false;
    std::shared_ptr<TRanuraPuesto> ranura;
    Conexion *conexion = nullptr;
    bool pausado = false;
    qint64 restanteMs = -1;
    // Offline already reported since the station last got a connection.
    bool avisado = false;
};

} // namespace

struct TMotorEnlace::Impl {
    Impl(Reloj r, AvisoLote a) : reloj(std::move(r)), aviso(std::move(a)) {}

    Reloj reloj;
    AvisoLote aviso;
    asio::io_context io;
    std::optional<asio::executor_work_guard<asio::io_context::executor_type>> guardia;
    tcp::acceptor aceptor{io};
    asio::steady_timer tic{io};
    TRegistroDespertares despertares;
    std::thread hilo;

    std::atomic<qint32> intervalo{5000};
    std::atomic<qint32> inactividad{60000};
    std::atomic<quint16> puerto{0};
    std::atomic<int> n_conexiones{0};
    std::atomic<quint64> descartados{0};
    std::atomic<quint64> excedidas{0};
    std::atomic<quint64> vueltas{0};
    std::atomic<qint64> presupuesto{0};

    TRuedaEnvios rueda{kRanuraMs};
    // The deadline of the sends' timer by the link's clock, and how late the thread has been
    // beyond a slot, in all, up to that timer's last wake-up.
    qint64 plazo_tic = 0;
    qint64 atraso_pasado = 0;
    std::vector<TRuedaEnvios::Vencido> vencidos;
    std::unordered_map<int, Puesto> puestos;
    QHash<QByteArray, std::vector<int>> por_direccion;
    // The addresses of the host names looked up so far.
    QHash<QByteArray, std::vector<asio::ip::address>> nombres;
    std::unordered_map<quint64, std::shared_ptr<Conexion>> conexiones;
    std::list<Conexion *> sin_nombre;
    std::unordered_map<std::string, std::list<Conexion *>> sin_nombre_dir;
    quint64 siguiente_id = 1;
    std::vector<char> buffer = std::vector<char>(std::size_t(kMaxMensaje));
    int fd_de_reserva = -1;
    std::size_t pico = 0;
    std::chrono::steady_clock::time_point ultimo_recorte = std::chrono::steady_clock::now();

    std::mutex mutex_lote;
    std::vector<TEventoEnlace> lote;
    // Under mutex_lote: the number of the batch filling, and whether a connection waits for it
    // to be taken.
    quint64 generacion = 1;
    bool hay_detenidas = false;
    // The bytes of the messages in it.
    std::atomic<qint64> bytes_lote{0};
    // Connections not read until their messages are taken.
    std::vector<std::weak_ptr<Conexion>> detenidas;
    std::atomic<int> n_detenidas{0};

    template <typename F>
    void en_red(F &&f)
    {
        asio::post(io, [this, f = std::forward<F>(f)]() mutable {
            const TRegistroDespertares::Medida medida(despertares);
            f();
        });
    }

    // Hands an event over; a message of connection de counts among its messages waiting,
    // and true is returned once they reach their bound.
    bool evento(TEventoEnlace e, Conexion *de = nullptr)
    {
        const auto inicio = despertares.activo() ? TRegistroDespertares::Reloj::now()
                                                 : TRegistroDespertares::Reloj::time_point();
        bool primero = false;
        bool lleno = false;
        {
            const std::lock_guard<std::mutex> l(mutex_lote);
            primero = lote.empty();
            if (de) {
                if (de->lote != generacion) {
                    de->lote = generacion;
                    de->enEspera = 0;
                    de->bytesEnEspera = 0;
                }
                ++de->enEspera;
                de->bytesEnEspera += e.bytes.size();
                bytes_lote += e.bytes.size();
                lleno = de->enEspera >= kMaxEnEspera || de->bytesEnEspera >= kMaxBytesEnEspera ||
                        bytes_lote.load() >= kMaxBytesLote;
            }
            lote.push_back(std::move(e));
        }
        if (primero && aviso)
            aviso();
        if (despertares.activo())
            despertares.sumar_aviso(TRegistroDespertares::Reloj::now() - inicio);
        return lleno;
    }

    // The connection is not read until the batch its messages are in has been taken; false
    // when it has been already.
    bool detener_lectura(const std::shared_ptr<Conexion> &c)
    {
        {
            const std::lock_guard<std::mutex> l(mutex_lote);
            if (c->lote != generacion)
                return false;
            hay_detenidas = true;
        }
        c->detenida = true;
        c->cuota.detener(reloj(), atraso());
        detenidas.push_back(c);
        n_detenidas = int(detenidas.size());
        return true;
    }

    // After a batch was taken and handed on: the connections whose messages it held are read
    // again; those whose messages wait in the batch filling now wait for the next.
    void reanudar_lecturas()
    {
        quint64 g = 0;
        {
            const std::lock_guard<std::mutex> l(mutex_lote);
            g = generacion;
        }
        std::vector<std::shared_ptr<Conexion>> listas;
        std::erase_if(detenidas, [&](const std::weak_ptr<Conexion> &w) {
            const std::shared_ptr<Conexion> c = w.lock();
            if (!c || c->cerrada)
                return true;
            if (c->lote == g)
                return false;
            listas.push_back(c);
            return true;
        });
        n_detenidas = int(detenidas.size());
        if (!detenidas.empty()) {
            const std::lock_guard<std::mutex> l(mutex_lote);
            hay_detenidas = true;
        }
        for (const std::shared_ptr<Conexion> &c : listas) {
            c->detenida = false;
            c->cuota.reanudar(reloj(), atraso());
            leer(c);
        }
    }

    // Connections ------------------------------------------------------------------------

    void aceptar()
    {
        aceptor.async_accept([this](std::error_code ec, tcp::socket s) {
            const TRegistroDespertares::Medida medida(despertares);
            if (!aceptor.is_open())
                return;
            if (!ec)
                aceptada(std::move(s));
            else if (ec == asio::error::no_descriptors || ec.value() == ENFILE)
                rechazar_pendiente();
            aceptar();
        });
    }

    // Out of descriptors: the spare one makes room to accept and close the waiting connection.
    void rechazar_pendiente()
    {
        if (fd_de_reserva >= 0) {
            ::close(fd_de_reserva);
            const int fd = ::accept4(aceptor.native_handle(), nullptr, nullptr, SOCK_CLOEXEC);
            if (fd >= 0)
                cerrar_con_rst(fd);
        }
        fd_de_reserva = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    }

    std::size_t max_sin_nombre() const { return puestos.size() + 256; }

    void aceptada(tcp::socket s)
    {
        std::error_code ec;
        if (qint64(conexiones.size()) >= presupuesto.load()) {
            // At the limit: accepted and closed at once, so that it does not wait in the queue.
            s.set_option(asio::socket_base::linger(true, 0), ec);
            s.close(ec);
            return;
        }
        const tcp::endpoint otro = s.remote_endpoint(ec);
        if (ec)
            return;
        s.non_blocking(true, ec);
        auto c = std::make_shared<Conexion>(std::move(s), reloj(), atraso());
        c->id = siguiente_id++;
        c->origen = normal(otro.address());
        c->clave = c->origen.to_string();
        c->abiertaMs = reloj();
        conexiones.emplace(c->id, c);
        n_conexiones = int(conexiones.size());
        pico = std::max(pico, conexiones.size());
        poner_sin_nombre(c.get());
        // The oldest of those that have named no station go first.
        auto &dir = sin_nombre_dir[c->clave];
        while (dir.size() > std::size_t(kSinNombrePorDireccion))
            cerrar(dir.front(), true);
        while (sin_nombre.size() > max_sin_nombre())
            cerrar(sin_nombre.front(), true);
        if (!c->cerrada)
            leer(c);
    }

    void poner_sin_nombre(Conexion *c)
    {
        c->sin_nombre = true;
        c->en_todas = sin_nombre.insert(sin_nombre.end(), c);
        auto &dir = sin_nombre_dir[c->clave];
        c->en_direccion = dir.insert(dir.end(), c);
    }

    void quitar_sin_nombre(Conexion *c)
    {
        if (!c->sin_nombre)
            return;
        c->sin_nombre = false;
        sin_nombre.erase(c->en_todas);
        const auto it = sin_nombre_dir.find(c->clave);
        it->second.erase(c->en_direccion);
        if (it->second.empty())
            sin_nombre_dir.erase(it);
    }

    // Closes and forgets the connection; c is gone afterwards.
    void cerrar(Conexion *c, bool nuestro)
    {
        if (c->cerrada)
            return;
        c->cerrada = true;
        quitar_sin_nombre(c);
        for (int p : c->puestos) {
            const auto it = puestos.find(p);
            if (it != puestos.end() && it->second.conexion == c)
                it->second.conexion = nullptr;
        }
        if (!c->puestos.empty() || c->reenvio) {
            TEventoEnlace e;
            e.tipo = TEventoEnlace::Tipo::Cerrada;
            e.conexion = c->id;
            evento(std::move(e));
        }
        std::error_code ec;
        // Closing ourselves: no lingering state is kept for the peer.
        if (nuestro)
            c->sock.set_option(asio::socket_base::linger(true, 0), ec);
        c->sock.close(ec);
        c->salida = QByteArray();
        conexiones.erase(c->id);
        n_conexiones = int(conexiones.size());
    }

    void leer(const std::shared_ptr<Conexion> &c)
    {
        c->sock.async_wait(tcp::socket::wait_read, [this, c](std::error_code ec) {
            const TRegistroDespertares::Medida medida(despertares);
            if (c->cerrada)
                return;
            if (ec) {
                cerrar(c.get(), false);
                return;
            }
            leido(c);
        });
    }

    // One read event. What it delivers is one message, up to kMaxMensaje bytes (or
    // kMaxMensajeAlLimite): what waits beyond is read at the next event, after the other
    // connections' turn, as the next message.
    void leido(const std::shared_ptr<Conexion> &c)
    {
        // Sends first: under a flood the reads that are ready would keep the timer's wake-up
        // waiting behind them.
        if (reloj() >= plazo_tic)
            vuelta();
        qint64 tope = kMaxMensaje;
        if (bytes_lote.load() >= kMaxBytesLote) {
            // What waits for the window thread is at its bound: a connection with messages
            // among it is read once they are taken; one without is heard, a message's worth.
            bool espera = false;
            {
                const std::lock_guard<std::mutex> l(mutex_lote);
                espera = c->lote == generacion && c->enEspera > 0;
            }
            if (espera && detener_lectura(c))
                return;
            tope = kMaxMensajeAlLimite;
        }
        qint64 total = 0;
        bool fin = false;
        while (total < tope) {
            std::error_code e;
            const std::size_t n = c->sock.read_some(
                asio::buffer(buffer.data() + total, std::size_t(tope - total)), e);
            if (e == asio::error::would_block || e == asio::error::try_again)
                break;
            if (e) {
                fin = true;
                break;
            }
            total += qint64(n);
        }
        // A connection that sends more than any station would is closed: it would cost the
        // others their sends.
        if (total > 0 && !c->cuota.admite(total, reloj(), atraso())) {
            cortar(*c);
            return;
        }
        const bool lleno = total > 0 && recibido(*c, QByteArray(buffer.data(), qsizetype(total)));
        if (fin)
            cerrar(c.get(), false);
        else if (!lleno || !detener_lectura(c))
            leer(c);
    }

    void cortar(Conexion &c)
    {
        ++excedidas;
        TEventoEnlace e;
        e.tipo = TEventoEnlace::Tipo::Cortada;
        e.conexion = c.id;
        e.puesto = c.puestos.empty() ? c.nombrado : c.puestos.front();
        e.origen = a_qt(c.origen);
        evento(std::move(e));
        cerrar(&c, true);
    }

    // The first station named id that could take a message from origen, or -1.
    int nombrado(const QByteArray &id, const asio::ip::address &origen) const
    {
        const auto it = por_direccion.constFind(id);
        if (it == por_direccion.constEnd())
            return -1;
        for (int p : *it) {
            const Puesto &q = puestos.at(p);
            if (q.por_resolver)
                return p;
            for (const auto &a : q.direcciones) {
                if (a == origen)
                    return p;
            }
        }
        return -1;
    }

    // A message read; true when the connection's messages waiting reached their bound.
    bool recibido(Conexion &c, QByteArray bytes)
    {
        const qsizetype tab1 = bytes.indexOf('\t');
        const QByteArray id1 = tab1 < 0 ? bytes : bytes.left(tab1);
        QByteArray id2;
        if (tab1 >= 0) {
            const qsizetype tab2 = bytes.indexOf('\t', tab1 + 1);
            id2 = tab2 < 0 ? bytes.mid(tab1 + 1) : bytes.mid(tab1 + 1, tab2 - tab1 - 1);
        }
        // Only a station named in the message, from its own address, may take it.
        int p = nombrado(id2, c.origen);
        if (p < 0)
            p = nombrado(id1, c.origen);
        if (p < 0) {
            ++descartados;
            return false;
        }
        c.nombrado = p;
        c.reenvio = true;
        TEventoEnlace e;
        e.tipo = TEventoEnlace::Tipo::Mensaje;
        e.conexion = c.id;
        e.origen = a_qt(c.origen);
        e.bytes = std::move(bytes);
        return evento(std::move(e), &c);
    }

    // Sends ------------------------------------------------------------------------------

    bool escribir(Conexion &c, const QByteArray &bytes)
    {
        if (!c.salida.isEmpty()) {
            if (c.salida.size() + bytes.size() > kMaxSalida) {
                cerrar(&c, true);
                return false;
            }
            c.salida += bytes;
            return true;
        }
        std::error_code e;
        std::size_t n = c.sock.write_some(asio::buffer(bytes.constData(), std::size_t(bytes.size())), e);
        if (e == asio::error::would_block || e == asio::error::try_again) {
            n = 0;
        } else if (e) {
            cerrar(&c, false);
            return false;
        }
        if (qsizetype(n) < bytes.size()) {
            c.salida = bytes.mid(qsizetype(n));
            vaciar(conexiones.at(c.id));
        }
        return true;
    }

    void vaciar(const std::shared_ptr<Conexion> &c)
    {
        if (c->vaciando)
            return;
        c->vaciando = true;
        c->sock.async_wait(tcp::socket::wait_write, [this, c](std::error_code ec) {
            const TRegistroDespertares::Medida medida(despertares);
            c->vaciando = false;
            if (c->cerrada)
                return;
            if (ec) {
                cerrar(c.get(), false);
                return;
            }
            std::error_code e;
            const std::size_t n = c->sock.write_some(
                asio::buffer(c->salida.constData(), std::size_t(c->salida.size())), e);
            if (e && e != asio::error::would_block && e != asio::error::try_again) {
                cerrar(c.get(), false);
                return;
            }
            c->salida.remove(0, qsizetype(e ? 0 : n));
            if (!c->salida.isEmpty())
                vaciar(c);
        });
    }

    void enviar(int p, Puesto &q)
    {
        const auto inicio = despertares.activo() ? TRegistroDespertares::Reloj::now()
                                                 : TRegistroDespertares::Reloj::time_point();
        const QByteArray bytes = q.ranura->tomar();
        if (despertares.activo())
            despertares.sumar_ranura(TRegistroDespertares::Reloj::now() - inicio);
        // Nothing to say this period (an end of use not yet written): no send, and no send
        // that failed.
        if (bytes.isEmpty())
            return;
        const bool enviado = q.conexion && escribir(*q.conexion, bytes);
        if (!enviado && !q.avisado) {
            q.avisado = true;
            TEventoEnlace e;
            e.tipo = TEventoEnlace::Tipo::SinConexion;
            e.puesto = p;
            e.conexion = q.conexion ? q.conexion->id : 0;
            evento(std::move(e));
        }
    }

    // How late the network thread has been so far, in all: what its handlers ran after the
    // sends' timer was due by more than a slot. It only grows.
    qint64 atraso() const
    {
        return atraso_pasado + qMax<qint64>(0, reloj() - plazo_tic - kRanuraMs);
    }

    void programar_tic()
    {
        // The next slot not taken yet, not the next one after now: sends that fell due while
        // the last wake-up's work went on go at once, not one slot later.
        const qint64 ahora = reloj();
        const qint64 espera = qBound<qint64>(0, rueda.siguiente_toma(ahora) - ahora, kRanuraMs);
        plazo_tic = ahora + espera;
        despertares.programado();
        tic.expires_after(std::chrono::milliseconds(espera));
        tic.async_wait([this, plazo = tic.expiry()](std::error_code ec) {
            if (ec)
                return;
            atraso_pasado = atraso();
            despertares.despertar(plazo);
            const TRegistroDespertares::Medida medida(despertares);
            vuelta();
            despertares.fin_despertar();
            programar_tic();
        });
    }

    // One wake-up: the sends that are due, the idle connections, the memory after a flood.
    void vuelta()
    {
        const qint64 ahora = reloj();
        vencidos.clear();
        rueda.vencidos(ahora, vencidos);
        const qint32 periodo = intervalo.load();
        for (const TRuedaEnvios::Vencido &v : vencidos) {
            const auto it = puestos.find(v.puesto);
            if (it == puestos.end() || it->second.pausado)
                continue;
            enviar(v.puesto, it->second);
            despertares.enviado(v.plazoMs);
            rueda.programar(v.puesto, TRuedaEnvios::siguiente_en_rejilla(v.plazoMs, periodo, ahora));
        }
        const qint64 limite = inactividad.load();
        while (!sin_nombre.empty() && sin_nombre.front()->abiertaMs + limite <= ahora)
            cerrar(sin_nombre.front(), true);
        recortar();
        ++vueltas;
    }

    void recortar()
    {
        const auto t = std::chrono::steady_clock::now();
        if (t - ultimo_recorte < std::chrono::seconds(1))
            return;
        ultimo_recorte = t;
        if (pico < conexiones.size() + 256)
            return;
        // A flood has ended: its memory goes back to the system.
        conexiones.rehash(0);
        sin_nombre_dir.rehash(0);
        std::vector<TRuedaEnvios::Vencido>().swap(vencidos);
        malloc_trim(0);
        pico = conexiones.size();
    }

    // Stations ---------------------------------------------------------------------------

    void quitar(int p)
    {
        const auto it = puestos.find(p);
        if (it == puestos.end())
            return;
        rueda.quitar(p);
        if (Conexion *c = it->second.conexion) {
            std::erase(c->puestos, p);
            if (c->puestos.empty()) {
                c->abiertaMs = reloj();
                poner_sin_nombre(c);
            }
        }
        auto d = por_direccion.find(it->second.direccion);
        if (d != por_direccion.end()) {
            std::erase(*d, p);
            if (d->empty())
                por_direccion.erase(d);
        }
        puestos.erase(it);
    }

    void asignar(int p, quint64 id)
    {
        const auto it = puestos.find(p);
        if (it == puestos.end())
            return;
        Puesto &q = it->second;
        const auto ci = conexiones.find(id);
        Conexion *nueva = ci == conexiones.end() ? nullptr : ci->second.get();
        Conexion *vieja = q.conexion;
        q.avisado = false;
        if (nueva && nueva == vieja)
            return;
        if (vieja)
            std::erase(vieja->puestos, p);
        q.conexion = nueva;
        if (nueva) {
            quitar_sin_nombre(nueva);
            nueva->puestos.push_back(p);
        }
        // One connection per station: the newer replaces the older.
        if (vieja && vieja->puestos.empty())
            cerrar(vieja, true);
    }

    void cerrar_todo()
    {
        std::error_code ec;
        aceptor.close(ec);
        tic.cancel();
        while (!conexiones.empty())
            cerrar(conexiones.begin()->second.get(), false);
    }
};

TMotorEnlace::TMotorEnlace(Reloj reloj, AvisoLote aviso) : d(std::make_unique<Impl>(std::move(reloj), std::move(aviso)))
{
}

TMotorEnlace::~TMotorEnlace()
{
    detener();
    if (d->fd_de_reserva >= 0)
        ::close(d->fd_de_reserva);
}

bool TMotorEnlace::arrancar(const QHostAddress &direccion, quint16 puerto, QString *error)
{
    if (d->hilo.joinable())
        return true;
    const bool cualquiera = direccion == QHostAddress(QHostAddress::Any);
    const tcp::endpoint ep(cualquiera ? asio::ip::address(asio::ip::address_v6::any()) : a_asio(direccion), puerto);
    std::error_code ec;
    d->aceptor.open(ep.protocol(), ec);
    if (!ec && cualquiera)
        d->aceptor.set_option(asio::ip::v6_only(false), ec);
    if (!ec)
        d->aceptor.set_option(asio::socket_base::reuse_address(true), ec);
    if (!ec)
        d->aceptor.bind(ep, ec);
    if (!ec)
        d->aceptor.listen(cola_del_sistema(), ec);
    if (ec) {
        if (error)
            *error = QString::fromStdString(ec.message());
        std::error_code ignorado;
        d->aceptor.close(ignorado);
        return false;
    }
    d->puerto = d->aceptor.local_endpoint(ec).port();
    const qint64 limite = LimiteFicheros::elevar();
    d->presupuesto = qMax<qint64>(16, limite - LimiteFicheros::abiertos() - kReservaFicheros);
    d->fd_de_reserva = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    d->guardia.emplace(d->io.get_executor());
    d->en_red([this] {
        d->aceptar();
        d->programar_tic();
    });
    d->hilo = std::thread([this] { d->io.run(); });
    return true;
}

void TMotorEnlace::detener()
{
    if (!d->hilo.joinable())
        return;
    d->en_red([this] {
        d->cerrar_todo();
        d->guardia.reset();
        d->io.stop();
    });
    d->hilo.join();
}

quint16 TMotorEnlace::puerto() const
{
    return d->puerto.load();
}

void TMotorEnlace::setIntervalo(qint32 ms)
{
    d->intervalo = qMax(1, ms);
}

qint32 TMotorEnlace::intervalo() const
{
    return d->intervalo.load();
}

void TMotorEnlace::setLimiteInactividad(qint32 ms)
{
    d->inactividad = qMax(0, ms);
}

void TMotorEnlace::registrar(int puesto, const QString &direccion, const QList<QHostAddress> &direcciones,
                             std::shared_ptr<TRanuraPuesto> ranura, qint32 primeraEsperaMs)
{
    Puesto q;
    q.direccion = Cp1252::fromUnicode(direccion);
    for (const QHostAddress &a : direcciones)
        q.direcciones.push_back(a_asio(a));
    q.ranura = std::move(ranura);
    d->en_red([this, puesto, q = std::move(q), primeraEsperaMs]() mutable {
        d->quitar(puesto);
        // Known by host name: the addresses of its last lookup.
        q.por_nombre = q.direcciones.empty();
        if (q.por_nombre) {
            const auto nombre = d->nombres.constFind(q.direccion);
            if (nombre != d->nombres.constEnd())
                q.direcciones = *nombre;
            else
                q.por_resolver = !q.direccion.isEmpty();
        }
        d->por_direccion[q.direccion].push_back(puesto);
        d->puestos.emplace(puesto, std::move(q));
        d->rueda.programar(puesto, d->rueda.en_ranura(d->reloj() + qMax(0, primeraEsperaMs)));
    });
}

void TMotorEnlace::poner_direcciones_nombre(const QString &nombre, const QList<QHostAddress> &direcciones)
{
    std::vector<asio::ip::address> v;
    for (const QHostAddress &a : direcciones)
        v.push_back(a_asio(a));
    d->en_red([this, clave = Cp1252::fromUnicode(nombre), v = std::move(v)]() mutable {
        const auto it = d->por_direccion.constFind(clave);
        if (it != d->por_direccion.constEnd()) {
            for (int p : *it) {
                Puesto &q = d->puestos.at(p);
                if (q.por_nombre) {
                    q.direcciones = v;
                    q.por_resolver = false;
                }
            }
        }
        d->nombres.insert(clave, std::move(v));
    });
}

void TMotorEnlace::quitar(int puesto)
{
    d->en_red([this, puesto] { d->quitar(puesto); });
}

void TMotorEnlace::pausar(int puesto)
{
    d->en_red([this, puesto] {
        const auto it = d->puestos.find(puesto);
        if (it == d->puestos.end() || it->second.pausado)
            return;
        it->second.pausado = true;
        it->second.restanteMs = d->rueda.programado(puesto) ? d->rueda.plazo(puesto) - d->reloj() : -1;
        d->rueda.quitar(puesto);
    });
}

void TMotorEnlace::reanudar(int puesto)
{
    d->en_red([this, puesto] {
        const auto it = d->puestos.find(puesto);
        if (it == d->puestos.end() || !it->second.pausado)
            return;
        it->second.pausado = false;
        // A resumed station goes on with the wait it was in.
        const qint64 espera = it->second.restanteMs >= 0 ? it->second.restanteMs : d->intervalo.load();
        d->rueda.programar(puesto, d->rueda.en_ranura(d->reloj() + espera));
    });
}

void TMotorEnlace::asignar_conexion(int puesto, quint64 conexion)
{
    d->en_red([this, puesto, conexion] { d->asignar(puesto, conexion); });
}

void TMotorEnlace::asignar_conexiones(std::vector<std::pair<int, quint64>> asignaciones)
{
    d->en_red([this, v = std::move(asignaciones)] {
        for (const auto &[puesto, conexion] : v)
            d->asignar(puesto, conexion);
    });
}

void TMotorEnlace::enviar_ahora(int puesto)
{
    d->en_red([this, puesto] {
        const auto it = d->puestos.find(puesto);
        if (it != d->puestos.end())
            d->enviar(puesto, it->second);
    });
}

void TMotorEnlace::registrar_despertares()
{
    d->en_red([this] { d->despertares.activar(d->reloj); });
}

std::vector<TRegistroDespertares::Despertar> TMotorEnlace::despertares()
{
    return d->despertares.tomar();
}

std::vector<TRegistroDespertares::Envio> TMotorEnlace::envios_registrados()
{
    return d->despertares.tomar_envios();
}

void TMotorEnlace::despertar()
{
    d->en_red([this] { d->vuelta(); });
}

void TMotorEnlace::sincronizar()
{
    if (!d->hilo.joinable() || d->hilo.get_id() == std::this_thread::get_id())
        return;
    std::promise<void> hecho;
    d->en_red([&hecho] { hecho.set_value(); });
    hecho.get_future().wait();
}

std::vector<TEventoEnlace> TMotorEnlace::tomar_lote()
{
    std::vector<TEventoEnlace> lote;
    const std::lock_guard<std::mutex> l(d->mutex_lote);
    lote.swap(d->lote);
    ++d->generacion;
    d->bytes_lote = 0;
    return lote;
}

void TMotorEnlace::liberar_lecturas()
{
    bool reanudar = false;
    {
        const std::lock_guard<std::mutex> l(d->mutex_lote);
        reanudar = std::exchange(d->hay_detenidas, false);
    }
    if (reanudar)
        d->en_red([this] { d->reanudar_lecturas(); });
}

int TMotorEnlace::conexiones() const
{
    return d->n_conexiones.load();
}

quint64 TMotorEnlace::descartados() const
{
    return d->descartados.load();
}

quint64 TMotorEnlace::excedidas() const
{
    return d->excedidas.load();
}

int TMotorEnlace::detenidas() const
{
    return d->n_detenidas.load();
}

quint64 TMotorEnlace::vueltas() const
{
    return d->vueltas.load();
}

qint64 TMotorEnlace::bytes_pendientes() const
{
    return d->bytes_lote.load();
}

int TMotorEnlace::pendientes() const
{
    const std::lock_guard<std::mutex> l(d->mutex_lote);
    return int(d->lote.size());
}

qint64 TMotorEnlace::presupuesto_conexiones() const
{
    return d->presupuesto.load();
}
