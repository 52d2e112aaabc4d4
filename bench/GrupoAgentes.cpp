/*
 * Runs fake stations in groups. Each group has one thread that drives all of its stations' TCP
 * connections to the console on loopback through a single epoll loop. Other threads reach a group
 * only by queueing an Orden under the mutex and writing the eventfd; the loop wakes on it, takes
 * the whole queue and carries the orders out, so the sockets and per-station connection state are
 * touched only on the loop thread. Each station binds its own loopback address, greets the console
 * and logs the arrival time of every carriage return it receives. It either sends once and waits
 * for one of the expected answers, or sends on a repeating schedule spread over the period.
 */
#include "GrupoAgentes.h"

#include "EnlaceOpciones.h"
#include "Medidas.h"

#include <QByteArray>

#include <algorithm>
#include <queue>

#include <arpa/inet.h>
#include <cerrno>
#include <ctime>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <string>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using Medidas::ahoraUs;
using Medidas::relojUs;

// A station's socket: its connect is in progress, it has greeted the console and is read from, or
// it is closed.
enum class Estado : int { Conectando, Conectado, Cerrado };

// The epoll tag of the eventfd. Station tags are their index within the group.
constexpr quint32 kAviso = 0xffffffffu;

} // namespace

std::vector<std::unique_ptr<GrupoAgentes>> GrupoAgentes::repartir(int puestos, int hilos)
{
    std::vector<std::unique_ptr<GrupoAgentes>> grupos;
    // There are never more threads than stations, and the remainder goes one each to the first
    // groups: 10 stations on 3 threads give groups of 4, 3 and 3 starting at 0, 4 and 7.
    hilos = qMin(hilos, puestos);
    int primero = 0;
    for (int h = 0; h < hilos; ++h) {
        const int cuantos = puestos / hilos + (h < puestos % hilos ? 1 : 0);
        grupos.push_back(std::make_unique<GrupoAgentes>(primero, cuantos));
        primero += cuantos;
    }
    return grupos;
}

GrupoAgentes::GrupoAgentes(int primero, int cuantos)
    : m_primero(primero),
      m_cuantos(cuantos),
      m_envio(size_t(cuantos)),
      m_respuesta(size_t(cuantos)),
      m_llegadas(size_t(cuantos))
{
    for (int j = 0; j < cuantos; ++j) {
        // -1 means no send or answer has been timed yet.
        m_envio[size_t(j)] = -1;
        m_respuesta[size_t(j)] = -1;
    }
    // If eventfd fails, m_aviso stays negative and the destructor does not close it.
    m_aviso = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
}

GrupoAgentes::~GrupoAgentes()
{
    // The loop thread is joined before the eventfd it waits on is closed.
    detener();
    if (m_aviso >= 0)
        close(m_aviso);
}

void GrupoAgentes::arrancar(quint16 puerto)
{
    m_hilo = std::thread([this, puerto] { ejecutar(puerto); });
}

void GrupoAgentes::detener()
{
    // The loop checks m_parar once per pass, and each pass waits at most 20 ms for events.
    m_parar = true;
    if (m_hilo.joinable())
        m_hilo.join();
}

void GrupoAgentes::pedir(Orden orden)
{
    {
        const std::lock_guard<std::mutex> l(m_mutex);
        m_ordenes.push_back(std::move(orden));
    }
    // Each write adds 1 to the eventfd counter. The loop drains it with one read and handles every
    // queued order, so several writes before a wake-up cost only one pass.
    const quint64 uno = 1;
    (void)!write(m_aviso, &uno, sizeof uno);
}

void GrupoAgentes::enviar(int desde, int hasta, std::function<QByteArray(int)> carga, QList<QByteArray> respuestas)
{
    Orden o;
    // The range is clipped to this group's stations; a range outside them leaves desde at or above
    // hasta, and nothing is sent.
    o.desde = qMax(desde, m_primero);
    o.hasta = qMin(hasta, m_primero + m_cuantos);
    o.carga = std::move(carga);
    o.respuestas = std::move(respuestas);
    pedir(std::move(o));
}

void GrupoAgentes::cerrar()
{
    Orden o;
    o.tipo = Orden::Tipo::Cerrar;
    pedir(std::move(o));
}

void GrupoAgentes::repetir(int desde, int hasta, qint64 periodoUs, std::function<QByteArray(int)> carga)
{
    Orden o;
    o.tipo = Orden::Tipo::Repetir;
    o.desde = qMax(desde, m_primero);
    o.hasta = qMin(hasta, m_primero + m_cuantos);
    // The period is at least 1 us.
    o.periodoUs = qMax<qint64>(1, periodoUs);
    o.carga = std::move(carga);
    pedir(std::move(o));
}

void GrupoAgentes::callar()
{
    Orden o;
    o.tipo = Orden::Tipo::Callar;
    pedir(std::move(o));
}

void GrupoAgentes::ejecutar(quint16 puerto)
{
    const int ep = epoll_create1(EPOLL_CLOEXEC);
    std::vector<int> fds(size_t(m_cuantos), -1);
    std::vector<Estado> estados(size_t(m_cuantos), Estado::Cerrado);
    // While a station waits for its answer: the texts it expects, and what it has read of the
    // current text.
    std::vector<char> esperando(size_t(m_cuantos), 0);
    std::vector<std::string> pendiente(static_cast<size_t>(m_cuantos));
    QList<QByteArray> respuestas;
    int conectando = 0;
    // The repeated sends: when each station sends next, earliest first.
    using Turno = std::pair<qint64, int>;
    std::priority_queue<Turno, std::vector<Turno>, std::greater<Turno>> turnos;
    std::function<QByteArray(int)> cargaRepetida;
    qint64 periodoRepetido = 0;
    sockaddr_in consola{};
    consola.sin_family = AF_INET;
    consola.sin_port = htons(puerto);
    consola.sin_addr.s_addr = htonl(INADDR_LOOPBACK);

    // Only a station still connecting counts as failed. A connected station that drops is closed
    // without touching m_fallidos.
    const auto fallar = [&](int j) {
        if (fds[size_t(j)] >= 0)
            close(fds[size_t(j)]);
        fds[size_t(j)] = -1;
        if (estados[size_t(j)] == Estado::Conectando) {
            --conectando;
            ++m_fallidos;
        }
        estados[size_t(j)] = Estado::Cerrado;
    };
    const auto conectado = [&](int j) {
        const QByteArray id = direccionPuesto(m_primero + j).toString().toLatin1();
        const QByteArray msg = id + '\t' + id + "\tMSG\t";
        // A short write of the greeting counts as a failure. After the greeting the socket is
        // watched only for input, which drops the EPOLLOUT used to notice the end of the connect.
        if (send(fds[size_t(j)], msg.constData(), size_t(msg.size()), MSG_NOSIGNAL) != msg.size()) {
            fallar(j);
            return;
        }
        estados[size_t(j)] = Estado::Conectado;
        --conectando;
        ++m_conectados;
        m_ultimaConexionUs = ahoraUs();
        epoll_event ev{};
        ev.events = EPOLLIN;
        ev.data.u32 = quint32(j);
        epoll_ctl(ep, EPOLL_CTL_MOD, fds[size_t(j)], &ev);
    };
    const auto atender = [&](const Orden &o) {
        if (o.tipo == Orden::Tipo::Callar) {
            // Callar empties the schedule but leaves the connections open.
            turnos = {};
            return;
        }
        if (o.tipo == Orden::Tipo::Repetir) {
            turnos = {};
            cargaRepetida = o.carga;
            periodoRepetido = o.periodoUs;
            const qint64 ahora = ahoraUs();
            // n is at least 1 so an empty range does not divide by zero. Stations are spread
            // evenly over one period from now: 4 stations with a period of 1000000 us go at +0,
            // +250000, +500000 and +750000.
            const int n = qMax(1, o.hasta - o.desde);
            for (int puesto = o.desde; puesto < o.hasta; ++puesto)
                turnos.push({ahora + (puesto - o.desde) * o.periodoUs / n, puesto - m_primero});
            return;
        }
        if (o.tipo == Orden::Tipo::Cerrar) {
            // Closing does not count failures or change conectando, and the schedule is left as it
            // is; closed stations are skipped when their turn comes.
            for (int j = 0; j < m_cuantos; ++j) {
                if (fds[size_t(j)] >= 0)
                    close(fds[size_t(j)]);
                fds[size_t(j)] = -1;
                estados[size_t(j)] = Estado::Cerrado;
            }
            m_cerradosUs = ahoraUs();
            return;
        }
        // A one-off send replaces the expected answers and resets the answered count. Every
        // station in range forgets its last answer, but only connected ones are sent to and start
        // waiting; a short write leaves the station not waiting.
        respuestas = o.respuestas;
        m_respondidos = 0;
        for (int puesto = o.desde; puesto < o.hasta; ++puesto) {
            const int j = puesto - m_primero;
            m_respuesta[size_t(j)] = -1;
            esperando[size_t(j)] = 0;
            if (estados[size_t(j)] != Estado::Conectado)
                continue;
            const QByteArray id = direccionPuesto(puesto).toString().toLatin1();
            const QByteArray msg = id + '\t' + id + '\t' + o.carga(puesto);
            pendiente[size_t(j)].clear();
            esperando[size_t(j)] = 1;
            m_envio[size_t(j)] = ahoraUs();
            if (send(fds[size_t(j)], msg.constData(), size_t(msg.size()), MSG_NOSIGNAL) != msg.size())
                esperando[size_t(j)] = 0;
        }
    };
    // Texts of station j while it waits for its answer.
    const auto leerTextos = [&](int j, const char *bytes, ssize_t n, qint64 ahora) {
        // Texts end at a carriage return. The bytes before it collect in pendiente, keeping at
        // most 256. A text that begins with any expected answer ends the wait with this arrival
        // time, and the bytes after it in the same read are not looked at.
        std::string &p = pendiente[size_t(j)];
        for (ssize_t k = 0; k < n && esperando[size_t(j)]; ++k) {
            if (bytes[k] != '\r') {
                if (p.size() < 256)
                    p.push_back(bytes[k]);
                continue;
            }
            for (const QByteArray &r : std::as_const(respuestas)) {
                if (p.compare(0, size_t(r.size()), r.constData(), size_t(r.size())) == 0) {
                    esperando[size_t(j)] = 0;
                    m_respuesta[size_t(j)] = ahora;
                    ++m_respondidos;
                    break;
                }
            }
            p.clear();
        }
    };

    epoll_event aviso{};
    aviso.events = EPOLLIN;
    aviso.data.u32 = kAviso;
    epoll_ctl(ep, EPOLL_CTL_ADD, m_aviso, &aviso);

    // Every connect is started before any is waited for.
    for (int j = 0; j < m_cuantos; ++j) {
        m_llegadas[size_t(j)].reserve(256);
        // A failed socket or bind leaves the station closed and counted as failed. A connect that
        // returns EINPROGRESS finishes later, when epoll reports the socket writable or readable.
        const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0) {
            ++m_fallidos;
            continue;
        }
        fds[size_t(j)] = fd;
        estados[size_t(j)] = Estado::Conectando;
        ++conectando;
        const int uno = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &uno, sizeof uno);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        // Binding each socket to its station's own address gives every connection a distinct
        // source address.
        local.sin_addr.s_addr = htonl(direccionPuesto(m_primero + j).toIPv4Address());
        if (bind(fd, reinterpret_cast<sockaddr *>(&local), sizeof local) != 0) {
            fallar(j);
            continue;
        }
        const int r = connect(fd, reinterpret_cast<sockaddr *>(&consola), sizeof consola);
        if (r != 0 && errno != EINPROGRESS) {
            fallar(j);
            continue;
        }
        epoll_event ev{};
        ev.events = EPOLLOUT | EPOLLIN;
        ev.data.u32 = quint32(j);
        epoll_ctl(ep, EPOLL_CTL_ADD, fd, &ev);
    }
    // If no connect is in progress, connecting is over at once.
    if (conectando == 0)
        m_conexionTerminada = true;

    std::vector<epoll_event> eventos(1024);
    char buffer[65536];
    // The repeated sends that are due: one write each; what TCP does not take whole is held back.
    const auto repetirDebidos = [&] {
        const qint64 ahora = ahoraUs();
        // Each handled turn moves on by one period, but never to more than a period before now.
        // With a period of 1000 ms, a turn due at 5000 ms and handled at 7500 ms goes next to 6500
        // ms, not to 6000 ms.
        while (!turnos.empty() && turnos.top().first <= ahora) {
            auto [cuando, j] = turnos.top();
            turnos.pop();
            if (estados[size_t(j)] == Estado::Conectado) {
                const QByteArray id = direccionPuesto(m_primero + j).toString().toLatin1();
                const QByteArray msg = id + '\t' + id + '\t' + cargaRepetida(m_primero + j);
                // MSG_DONTWAIT keeps a full socket buffer from blocking the loop. A partial write
                // counts as held back, and its remainder is never sent.
                const ssize_t n = send(fds[size_t(j)], msg.constData(), size_t(msg.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
                if (n == msg.size())
                    ++m_repetidos;
                else
                    ++m_retenidos;
                if (n > 0)
                    m_bytesRepetidos += n;
            }
            // A turn missed by more than a period is not made up.
            cuando += periodoRepetido;
            turnos.push({qMax(cuando, ahora - periodoRepetido), j});
        }
    };

    while (!m_parar.load()) {
        int espera = 20;
        if (!turnos.empty())
            espera = int(std::clamp<qint64>((turnos.top().first - ahoraUs() + 999) / 1000, 0, 20));
        const int n = epoll_wait(ep, eventos.data(), int(eventos.size()), espera);
        // One clock reading per pass stamps every arrival read in that pass.
        const qint64 ahora = ahoraUs();
        for (int e = 0; e < n; ++e) {
            if (eventos[size_t(e)].data.u32 == kAviso) {
                quint64 cuenta = 0;
                (void)!read(m_aviso, &cuenta, sizeof cuenta);
                std::deque<Orden> ordenes;
                {
                    const std::lock_guard<std::mutex> l(m_mutex);
                    ordenes.swap(m_ordenes);
                }
                for (const Orden &o : ordenes)
                    atender(o);
                continue;
            }
            const int j = int(eventos[size_t(e)].data.u32);
            const int fd = fds[size_t(j)];
            if (fd < 0)
                continue;
            // For a connect in progress, SO_ERROR tells success from failure; on success the
            // station sends its greeting.
            if (estados[size_t(j)] == Estado::Conectando) {
                int error = 0;
                socklen_t largo = sizeof error;
                if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &largo) != 0 || error != 0)
                    fallar(j);
                else if (eventos[size_t(e)].events & (EPOLLOUT | EPOLLIN))
                    conectado(j);
                if (conectando == 0)
                    m_conexionTerminada = true;
                continue;
            }
            // Each ready socket is read until it would block. Every carriage return received is
            // logged as an arrival, whether or not the station is waiting for an answer.
            for (;;) {
                const ssize_t leidos = recv(fd, buffer, sizeof buffer, 0);
                if (leidos > 0) {
                    for (ssize_t k = 0; k < leidos; ++k) {
                        if (buffer[k] == '\r')
                            m_llegadas[size_t(j)].push_back(ahora);
                    }
                    if (esperando[size_t(j)])
                        leerTextos(j, buffer, leidos, ahora);
                    continue;
                }
                // End of stream or a real error closes the station. EINTR also ends the reading,
                // and the socket is read again on a later pass.
                if (leidos == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
                    fallar(j);
                break;
            }
        }
        repetirDebidos();
    }
    for (int fd : fds) {
        if (fd >= 0)
            close(fd);
    }
    close(ep);
    // The thread's own CPU time is read last, so it covers the loop's whole run.
    m_cpuHiloUs = relojUs(CLOCK_THREAD_CPUTIME_ID);
}
