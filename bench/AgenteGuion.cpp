/*
 * Runs one station's agent on its own thread. ejecutar binds a blocking TCP socket to the
 * station's address, connects to the console on loopback, sends the naming MSG and then runs the
 * script. Every call the script makes reads what the console sent, splits it into texts at each
 * carriage return and stamps each with its arrival time. parar sets m_parar from another thread,
 * and every send and wait loop checks it about every 100 ms.
 */
#include "AgenteGuion.h"

#include "EnlaceOpciones.h"
#include "Medidas.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

using Medidas::ahoraUs;

AgenteGuion::~AgenteGuion()
{
    // Joins the thread before the members it uses are destroyed.
    parar();
}

void AgenteGuion::arrancar(quint16 puerto, Guion guion)
{
    // The script is moved into the lambda, so it lives as long as the thread does.
    m_hilo = std::thread([this, puerto, guion = std::move(guion)] { ejecutar(puerto, guion); });
}

void AgenteGuion::parar()
{
    m_parar = true;
    if (m_hilo.joinable())
        m_hilo.join();
}

void AgenteGuion::ejecutar(quint16 puerto, const Guion &guion)
{
    m_id = direccionPuesto(m_puesto).toString().toLatin1();
    m_fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int uno = 1;
    setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &uno, sizeof uno);
    // A send that TCP holds back gives up now and then to see whether the agent stops.
    const timeval limite{0, 100 * 1000};
    setsockopt(m_fd, SOL_SOCKET, SO_SNDTIMEO, &limite, sizeof limite);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    // Binding to the station's own address before connect makes the console see the connection
    // come from that address.
    local.sin_addr.s_addr = htonl(direccionPuesto(m_puesto).toIPv4Address());
    sockaddr_in consola{};
    consola.sin_family = AF_INET;
    consola.sin_port = htons(puerto);
    consola.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(m_fd, reinterpret_cast<sockaddr *>(&local), sizeof local) == 0 &&
        connect(m_fd, reinterpret_cast<sockaddr *>(&consola), sizeof consola) == 0) {
        // The script runs only once this first message went out whole.
        m_conectado = enviar("MSG\t");
        if (m_conectado)
            guion(*this);
    }
    close(m_fd);
    m_fd = -1;
    m_terminado = true;
}

bool AgenteGuion::enviar(const QByteArray &carga)
{
    // With m_id A, carga X goes out as A TAB A TAB X. A partial send resumes at offset hecho.
    const QByteArray msg = m_id + '\t' + m_id + '\t' + carga;
    qsizetype hecho = 0;
    while (hecho < msg.size()) {
        if (m_parar.load())
            return false;
        const ssize_t n = send(m_fd, msg.constData() + hecho, size_t(msg.size() - hecho), MSG_NOSIGNAL);
        if (n > 0) {
            hecho += n;
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
            // Held back: what the console sent meanwhile is read, so that it never gives up on
            // the station for texts left unread.
            leer(0);
            continue;
        }
        return false;
    }
    ++m_enviados;
    m_bytes += msg.size();
    leer(0);
    return true;
}

bool AgenteGuion::leer(qint64 esperaUs)
{
    pollfd p{m_fd, POLLIN, 0};
    // The wait is rounded up to whole ms: 1500 us polls for 2 ms, and 0 does not wait at all.
    if (poll(&p, 1, int((esperaUs + 999) / 1000)) <= 0)
        return false;
    char buffer[4096];
    bool algo = false;
    for (;;) {
        const ssize_t n = recv(m_fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n <= 0)
            break;
        algo = true;
        const qint64 ahora = ahoraUs();
        for (ssize_t k = 0; k < n; ++k) {
            if (buffer[k] != '\r') {
                // A text longer than 256 bytes is cut to its first 256. The carriage return itself
                // is never kept.
                if (m_pendiente.size() < 256)
                    m_pendiente.push_back(buffer[k]);
                continue;
            }
            m_textos.append({QByteArray::fromStdString(m_pendiente), ahora});
            m_pendiente.clear();
        }
        // Texts nobody waited for are not kept for ever.
        if (m_textos.size() > 64)
            m_textos.remove(0, m_textos.size() - 64);
    }
    return algo;
}

QByteArray AgenteGuion::esperar(const QList<QByteArray> &prefijos, qint64 hastaUs, qint64 *llegadaUs)
{
    for (;;) {
        while (!m_textos.isEmpty()) {
            const auto [texto, llegada] = m_textos.takeFirst();
            // A text that matches no prefix is consumed and dropped, not kept for a later call.
            bool vale = prefijos.isEmpty();
            for (const QByteArray &p : prefijos)
                vale = vale || texto.startsWith(p);
            if (!vale)
                continue;
            if (llegadaUs)
                *llegadaUs = llegada;
            // An empty text comes back as a lone carriage return, so it can be told apart from the
            // empty timeout result.
            return texto.isEmpty() ? QByteArray("\r") : texto;
        }
        const qint64 falta = hastaUs - ahoraUs();
        if (m_parar.load() || falta <= 0)
            return {};
        // Waits at most 100 ms at a time, so m_parar is checked at least that often.
        leer(qMin<qint64>(falta, 100000));
    }
}

void AgenteGuion::olvidar()
{
    leer(0);
    m_textos.clear();
}

bool AgenteGuion::dormirHasta(qint64 hastaUs)
{
    for (;;) {
        const qint64 falta = hastaUs - ahoraUs();
        if (m_parar.load())
            return false;
        if (falta <= 0)
            return true;
        // Short waits sleep to the deadline; longer ones read what comes meanwhile.
        if (falta < 2000) {
            timespec t{};
            t.tv_sec = time_t(hastaUs / 1000000);
            t.tv_nsec = long(hastaUs % 1000000) * 1000;
            clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &t, nullptr);
            leer(0);
            return true;
        }
        // Example: with 50 ms left it polls for 49 ms. When about 1 ms is left, the branch above
        // sleeps to the absolute monotonic deadline.
        leer(qMin<qint64>(falta - 1000, 100000));
    }
}
