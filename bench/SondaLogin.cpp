/*
 * Opens station sockets from distinct loopback addresses, and runs a probe thread that logs one
 * station in every 100 ms, timing each login up to the first CR of its answer. Each finished
 * attempt goes into the answered list or the unanswered list under m_mutex, so respuestas and
 * sinRespuesta can copy them while the thread runs. The thread ends on parar, on a short send, or
 * when the socket closes or fails.
 */
#include "SondaLogin.h"

#include "Medidas.h"

#include <QString>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

using Medidas::ahoraUs;

int conectarPuesto(int n, quint16 puerto)
{
    const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    // The local address is 127.0.0.n, so the console sees each station under its own address.
    local.sin_addr.s_addr = htonl(0x7f000000u | quint32(n));
    sockaddr_in consola{};
    consola.sin_family = AF_INET;
    consola.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    consola.sin_port = htons(puerto);
    const int uno = 1;
    // Any failure closes the socket, if one was made, and returns -1.
    if (s < 0 || bind(s, reinterpret_cast<sockaddr *>(&local), sizeof local) != 0
        || connect(s, reinterpret_cast<sockaddr *>(&consola), sizeof consola) != 0) {
        if (s >= 0)
            close(s);
        return -1;
    }
    // Nagle off, so each small message leaves at once and is not held to coalesce with the next.
    setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &uno, sizeof uno);
    return s;
}

QByteArray identidadPuesto(int n)
{
    const QByteArray ip = QByteArrayLiteral("127.0.0.") + QByteArray::number(n);
    return ip + '\t' + ip + '\t';
}

// The login message is built once: the identity, then CLI, login and pass separated by tabs.
SondaLogin::SondaLogin(int socket, int puesto, const QByteArray &login, const QByteArray &pass)
    : m_socket(socket), m_mensaje(identidadPuesto(puesto) + QByteArrayLiteral("CLI\t") + login + '\t' + pass)
{
}

SondaLogin::~SondaLogin()
{
    parar();
}

void SondaLogin::arrancar()
{
    m_hilo = std::thread([this] {
        while (!m_parar) {
            const qint64 desde = ahoraUs();
            // A send that is not taken whole ends the thread, and later logins are not attempted.
            if (send(m_socket, m_mensaje.constData(), size_t(m_mensaje.size()), MSG_NOSIGNAL) != m_mensaje.size())
                return;
            QByteArray leido;
            bool respondido = false;
            while (!m_parar && !respondido) {
                pollfd p{m_socket, POLLIN, 0};
                // A 50 ms poll lets parar be seen within that time even when nothing arrives; a
                // timeout just loops.
                if (poll(&p, 1, 50) <= 0)
                    continue;
                char b[512];
                const ssize_t n = recv(m_socket, b, sizeof b, 0);
                // Zero or an error means the console closed or the socket failed, which ends the
                // probe.
                if (n <= 0)
                    return;
                leido.append(b, int(n));
                // Everything read since the send is kept, so a CR is found even when it arrives in
                // a later read.
                respondido = leido.contains('\r');
            }
            const qint64 us = ahoraUs() - desde;
            {
                // A login cut short by parar is stored as unanswered, with how long it had waited.
                const std::lock_guard<std::mutex> cerrojo(m_mutex);
                (respondido ? m_respuestas : m_sinRespuesta).push_back({desde, us});
            }
            // The next login is due 100 ms after this one's send. An answer taking 30 ms leaves a
            // 70 ms sleep; an answer taking over 100 ms sends the next login at once.
            const qint64 siguiente = desde + 100000 - ahoraUs();
            if (siguiente > 0 && !m_parar)
                usleep(useconds_t(siguiente));
        }
    });
}

void SondaLogin::parar()
{
    m_parar = true;
    if (m_hilo.joinable())
        m_hilo.join();
}

std::vector<SondaLogin::Respuesta> SondaLogin::respuestas()
{
    const std::lock_guard<std::mutex> cerrojo(m_mutex);
    // A copy is returned under the lock, so the caller is not disturbed by the thread appending.
    return m_respuestas;
}

std::vector<SondaLogin::Respuesta> SondaLogin::sinRespuesta()
{
    const std::lock_guard<std::mutex> cerrojo(m_mutex);
    return m_sinRespuesta;
}
