#include "GrupoAgentes.h"

#include "EnlaceOpciones.h"

#include <QByteArray>

#include <arpa/inet.h>
#include <cerrno>
#include <ctime>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

qint64 relojUs(clockid_t reloj)
{
    timespec t{};
    clock_gettime(reloj, &t);
    return qint64(t.tv_sec) * 1000000 + t.tv_nsec / 1000;
}

enum class Estado : quint8 { Conectando, Conectado, Cerrado };

} // namespace

qint64 ahoraUs()
{
    return relojUs(CLOCK_MONOTONIC);
}

GrupoAgentes::GrupoAgentes(int primero, int cuantos)
    : m_primero(primero), m_cuantos(cuantos), m_llegadas(size_t(cuantos))
{
}

GrupoAgentes::~GrupoAgentes()
{
    detener();
}

void GrupoAgentes::arrancar(quint16 puerto)
{
    m_hilo = std::thread([this, puerto] { ejecutar(puerto); });
}

void GrupoAgentes::detener()
{
    m_parar = true;
    if (m_hilo.joinable())
        m_hilo.join();
}

void GrupoAgentes::ejecutar(quint16 puerto)
{
    const int ep = epoll_create1(EPOLL_CLOEXEC);
    std::vector<int> fds(size_t(m_cuantos), -1);
    std::vector<Estado> estados(size_t(m_cuantos), Estado::Cerrado);
    int conectando = 0;
    sockaddr_in consola{};
    consola.sin_family = AF_INET;
    consola.sin_port = htons(puerto);
    consola.sin_addr.s_addr = htonl(INADDR_LOOPBACK);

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

    // Every connect is started before any is waited for.
    for (int j = 0; j < m_cuantos; ++j) {
        m_llegadas[size_t(j)].reserve(256);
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
    if (conectando == 0)
        m_conexionTerminada = true;

    std::vector<epoll_event> eventos(1024);
    char buffer[65536];
    while (!m_parar.load()) {
        const int n = epoll_wait(ep, eventos.data(), int(eventos.size()), 20);
        const qint64 ahora = ahoraUs();
        for (int e = 0; e < n; ++e) {
            const int j = int(eventos[size_t(e)].data.u32);
            const int fd = fds[size_t(j)];
            if (fd < 0)
                continue;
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
            for (;;) {
                const ssize_t leidos = recv(fd, buffer, sizeof buffer, 0);
                if (leidos > 0) {
                    for (ssize_t k = 0; k < leidos; ++k) {
                        if (buffer[k] == '\r')
                            m_llegadas[size_t(j)].push_back(ahora);
                    }
                    continue;
                }
                if (leidos == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
                    fallar(j);
                break;
            }
        }
    }
    for (int fd : fds) {
        if (fd >= 0)
            close(fd);
    }
    close(ep);
    m_cpuHiloUs = relojUs(CLOCK_THREAD_CPUTIME_ID);
}
