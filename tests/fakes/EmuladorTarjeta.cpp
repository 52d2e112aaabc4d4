/*
 * Emulates a 256-byte memory card behind a TCP link to a virtual reader. insertar connects and
 * starts a thread running bucle, which reads length-prefixed frames: one-byte frames are handled
 * in place, and longer ones go to responder, which logs each APDU and answers reads, code checks
 * and writes from m_memoria. All state is shared under m_mutex between that thread and the test's
 * setters. The m_soltar condition lets soltar or retirar release an answer held by the delay
 * faults. retirar shuts the socket down so the thread's blocking recv returns, then joins the
 * thread.
 */
#include "EmuladorTarjeta.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

namespace {
bool leer_todo(int fd, char *p, size_t n)
{
    while (n > 0) {
        // recv may return fewer bytes than asked, so it loops until n reaches zero; a return of 0
        // (peer closed) or an error ends the frame with false.
        const ssize_t r = ::recv(fd, p, n, 0);
        if (r <= 0)
            return false;
        p += r;
        n -= size_t(r);
    }
    return true;
}

bool enviar_trama(int fd, const QByteArray &bytes)
{
    QByteArray t;
    // Prefix is the length as two big-endian bytes, then the payload; for a 5-byte payload the
    // frame starts 00 05.
    t.append(char((bytes.size() >> 8) & 0xFF));
    t.append(char(bytes.size() & 0xFF));
    t.append(bytes);
    return ::send(fd, t.constData(), size_t(t.size()), MSG_NOSIGNAL) == t.size();
}

QByteArray sw(uint8_t a, uint8_t b)
{
    QByteArray r;
    r.append(char(a));
    r.append(char(b));
    return r;
}
} // namespace

EmuladorTarjeta::EmuladorTarjeta()
    : m_memoria(256, '\0'), m_clave(QByteArray::fromHex("5e2c9a")), m_atr(atr_personal())
{
}

EmuladorTarjeta::~EmuladorTarjeta()
{
    // Joining the thread here keeps bucle from touching members after they are destroyed.
    retirar();
}

QByteArray EmuladorTarjeta::atr_personal()
{
    return QByteArray::fromHex("3B06A21310919000");
}

QByteArray EmuladorTarjeta::tarjeta_personal(const QByteArray &login, const QByteArray &pass,
                                              const QByteArray &nombre, char tipo, const QByteArray &marca,
                                              char emision)
{
    // Layout: bytes 0–7 are A0..A7, the mark from 0x08, the issue byte at 0x1D, login at 0x20 (15
    // bytes), tipo at 0x2F, pass at 0x30 (16 bytes) and the name from 0x40 to the end (192 bytes);
    // every byte not written stays zero.
    QByteArray m(256, '\0');
    for (int i = 0; i < 8; ++i)
        m[i] = char(0xA0 + i);
    m.replace(0x08, marca.size(), marca);
    m[0x1D] = emision;
    m.replace(0x20, qMin<qsizetype>(login.size(), 15), login.left(15));
    m[0x2F] = tipo;
    m.replace(0x30, qMin<qsizetype>(pass.size(), 16), pass.left(16));
    m.replace(0x40, qMin<qsizetype>(nombre.size(), 192), nombre.left(192));
    return m.left(256);
}

void EmuladorTarjeta::setMemoria(const QByteArray &bytes)
{
    std::lock_guard l(m_mutex);
    // Truncates or zero-pads to exactly 256 bytes, so responder's address checks against 256
    // always match the buffer; 10 input bytes get 246 zeros after them.
    m_memoria = bytes.left(256);
    m_memoria.resize(256, '\0');
}

QByteArray EmuladorTarjeta::memoria() const
{
    std::lock_guard l(m_mutex);
    return m_memoria;
}

void EmuladorTarjeta::setClave(const QByteArray &clave)
{
    std::lock_guard l(m_mutex);
    m_clave = clave;
}

void EmuladorTarjeta::setAtr(const QByteArray &atr)
{
    std::lock_guard l(m_mutex);
    m_atr = atr;
}

int EmuladorTarjeta::intentos() const
{
    std::lock_guard l(m_mutex);
    return m_intentos;
}

void EmuladorTarjeta::setIntentos(int n)
{
    std::lock_guard l(m_mutex);
    m_intentos = n;
}

void EmuladorTarjeta::setRespuestaCorta(int bytes)
{
    std::lock_guard l(m_mutex);
    m_corta = bytes;
}

void EmuladorTarjeta::setLecturaRechazada(bool si)
{
    std::lock_guard l(m_mutex);
    m_lecturaRechazada = si;
}

void EmuladorTarjeta::setLentitud(uint8_t ins, int ms)
{
    std::lock_guard l(m_mutex);
    m_insLenta = ins;
    m_lentitudMs = ms;
    // Clearing m_suelto keeps an earlier soltar from releasing the new delay at once.
    m_suelto = false;
}

void EmuladorTarjeta::retener(uint8_t ins)
{
    // A delay of -1 makes responder wait on m_soltar with no timeout.
    setLentitud(ins, -1);
}

void EmuladorTarjeta::soltar()
{
    {
        std::lock_guard l(m_mutex);
        m_suelto = true;
    }
    m_soltar.notify_all();
}

void EmuladorTarjeta::setRetirarEn(uint8_t ins, int n)
{
    std::lock_guard l(m_mutex);
    // An n of zero or less stores INS 0, which responder treats as off.
    m_insRetirar = n > 0 ? ins : 0;
    m_retirarCuenta = n;
}

void EmuladorTarjeta::setCaducidadClave(int ms)
{
    std::lock_guard l(m_mutex);
    m_caducidadMs = ms;
    // Expiry counts from the moment it is set, not from the last command before it.
    m_ultimaOrdenMs = m_relojMs;
}

void EmuladorTarjeta::avanzar(int ms)
{
    std::lock_guard l(m_mutex);
    m_relojMs += ms;
}

bool EmuladorTarjeta::insertar(uint16_t puerto)
{
    // Drops any earlier connection first, so only one thread runs bucle at a time.
    retirar();
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(puerto);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
        ::close(fd);
        return false;
    }
    // TCP_NODELAY sends each small frame at once rather than waiting to batch them.
    const int uno = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &uno, sizeof uno);
    {
        std::lock_guard l(m_mutex);
        m_fd = fd;
        m_insertada = true;
        m_verificada = false;
        m_suelto = false;
    }
    m_hilo = std::thread([this, fd] { bucle(fd); });
    return true;
}

void EmuladorTarjeta::retirar()
{
    {
        std::lock_guard l(m_mutex);
        if (m_fd >= 0)
            ::shutdown(m_fd, SHUT_RDWR);
        // Releases a responder waiting on m_soltar; otherwise join would wait forever on a held
        // answer.
        m_suelto = true;
    }
    m_soltar.notify_all();
    if (m_hilo.joinable())
        m_hilo.join();
    std::lock_guard l(m_mutex);
    // The fd is closed only after the join, so bucle never reads a closed descriptor.
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_insertada = false;
}

bool EmuladorTarjeta::insertada() const
{
    std::lock_guard l(m_mutex);
    return m_insertada;
}

QList<QByteArray> EmuladorTarjeta::registro() const
{
    std::lock_guard l(m_mutex);
    return m_registro;
}

QList<QByteArray> EmuladorTarjeta::escrituras_aceptadas() const
{
    std::lock_guard l(m_mutex);
    return m_escrituras;
}

void EmuladorTarjeta::limpiar_registro()
{
    std::lock_guard l(m_mutex);
    m_registro.clear();
    m_escrituras.clear();
}

int EmuladorTarjeta::contar(uint8_t ins) const
{
    std::lock_guard l(m_mutex);
    int n = 0;
    for (const QByteArray &a : m_registro)
        n += a.size() > 1 && uint8_t(a.at(1)) == ins ? 1 : 0;
    return n;
}

void EmuladorTarjeta::bucle(int fd)
{
    for (;;) {
        char cabecera[2];
        if (!leer_todo(fd, cabecera, 2))
            break;
        const int n = (uint8_t(cabecera[0]) << 8) | uint8_t(cabecera[1]);
        QByteArray trama(n, '\0');
        // A zero-length frame reads no body and falls through to responder as an empty APDU.
        if (n > 0 && !leer_todo(fd, trama.data(), size_t(n)))
            break;
        if (n == 1) {
            std::unique_lock l(m_mutex);
            switch (uint8_t(trama.at(0))) {
            case 0x00:   // power off
            case 0x01:   // power on
            case 0x02:   // reset
                m_verificada = false;
                break;
            case 0x04: {
                // The ATR is copied and the lock dropped before sending, so a slow send does not
                // block the test's setters.
                const QByteArray atr = m_atr;
                l.unlock();
                if (!enviar_trama(fd, atr))
                    return;
                break;
            }
            default:
                break;
            }
            continue;
        }
        bool cortar = false;
        const QByteArray respuesta = responder(trama, &cortar);
        if (cortar)
            break;
        if (!enviar_trama(fd, respuesta))
            break;
    }
    // Marks the card as out when the peer closes or a send fails; the fd itself is closed by
    // retirar.
    std::lock_guard l(m_mutex);
    m_insertada = false;
    ::shutdown(fd, SHUT_RDWR);
}

QByteArray EmuladorTarjeta::responder(const QByteArray &apdu, bool *retirar)
{
    std::unique_lock l(m_mutex);
    // Every APDU is logged before any fault applies, so a dropped or held command still shows in
    // registro.
    m_registro << apdu;
    // Worked case: with a 1000 ms expiry, a command at 0 and then avanzar(1500), the gap 1500 >
    // 1000 clears the accepted code.
    if (m_caducidadMs > 0 && m_relojMs - m_ultimaOrdenMs > m_caducidadMs)
        m_verificada = false;
    m_ultimaOrdenMs = m_relojMs;
    const uint8_t ins = apdu.size() > 1 ? uint8_t(apdu.at(1)) : 0;
    // Counts down per matching INS: setRetirarEn(0xD6, 2) lets the first D6 through and cuts on
    // the second; resetting to 0 makes it fire once.
    if (m_insRetirar && ins == m_insRetirar && --m_retirarCuenta <= 0) {
        m_insRetirar = 0;
        *retirar = true;
        return {};
    }
    if (m_insLenta && ins == m_insLenta) {
        if (m_lentitudMs < 0)
            m_soltar.wait(l, [this] { return m_suelto; });
        else if (m_lentitudMs > 0)
            m_soltar.wait_for(l, std::chrono::milliseconds(m_lentitudMs), [this] { return m_suelto; });
    }
    if (apdu.size() < 5 || apdu.at(0) != 0)
        return sw(0x6E, 0x00);
    const int p1 = uint8_t(apdu.at(2)), p2 = uint8_t(apdu.at(3)), p3 = uint8_t(apdu.at(4));
    const int direccion = p1 * 256 + p2;
    switch (ins) {
    case 0xB0: {
        if (m_lecturaRechazada)
            return sw(0x69, 0x86);
        if (direccion >= 256)
            return sw(0x6B, 0x00);
        // P3 of 0 asks for 256 bytes; the count is clipped at the end of memory, so address F0
        // with P3 0 gives 16 bytes.
        int n = p3 == 0 ? 256 : p3;
        n = qMin(n, 256 - direccion);
        if (m_corta >= 0)
            n = qMin(n, m_corta);
        return m_memoria.mid(direccion, n) + sw(0x90, 0x00);
    }
    case 0x20: {
        // With no tries left, every code attempt is refused, even a correct one, and the count is
        // not changed.
        if (m_intentos == 0)
            return sw(0x69, 0x83);
        if (p3 != 3 || apdu.size() != 8)
            return sw(0x67, 0x00);
        // A match restores three tries; a miss reports the tries left in the low nibble, so from 3
        // a wrong code answers 63 C2.
        if (apdu.mid(5, 3) == m_clave) {
            m_intentos = 3;
            m_verificada = true;
            return sw(0x90, 0x00);
        }
        --m_intentos;
        m_verificada = false;
        return sw(0x63, uint8_t(0xC0 | m_intentos));
    }
    case 0xD6: {
        // The body must be exactly P3 bytes after the 5-byte header.
        if (apdu.size() != 5 + p3)
            return sw(0x67, 0x00);
        if (!m_verificada)
            return sw(0x69, 0x82);
        // Bytes below 0x20 (the fixed marks) are never writable, even after the code is accepted.
        if (direccion < 0x20)
            return sw(0x69, 0x86);
        if (direccion + p3 > 256)
            return sw(0x6B, 0x00);
        m_memoria.replace(direccion, p3, apdu.mid(5));
        m_escrituras << apdu;
        return sw(0x90, 0x00);
    }
    default:
        return sw(0x6D, 0x00);
    }
}
