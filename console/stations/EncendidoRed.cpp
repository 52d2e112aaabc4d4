/*
 * Builds and sends Wake-on-LAN packets and finds a station's MAC from its address. obtener_mac
 * resolves the name, sends a NetBIOS node-status request with a random id over a connected UDP
 * socket, and waits up to espera_ms for the matching answer, which leer_nbstat parses. When that
 * yields nothing it reads the neighbour table file. Socket closes its descriptor whenever a
 * function leaves.
 */
#include "EncendidoRed.h"

#include <QFile>
#include <QRandomGenerator>
#include <QStringList>

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

namespace {

constexpr quint16 kTipoNbstat = 0x0021;

class Socket
{
public:
    Socket() : fd(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {}
    ~Socket()
    {
        if (fd >= 0)
            ::close(fd);
    }
    Socket(const Socket &) = delete;
    Socket &operator=(const Socket &) = delete;
    int fd;
};

// A dotted literal is taken as is. Anything else goes to the resolver restricted to IPv4, and the
// first address returned is used.
bool ipv4(const QString &nombre, in_addr *addr)
{
    const QByteArray n = nombre.trimmed().toLatin1();
    if (n.isEmpty())
        return false;
    if (::inet_pton(AF_INET, n.constData(), addr) == 1)
        return true;
    addrinfo pista{};
    pista.ai_family = AF_INET;
    pista.ai_socktype = SOCK_DGRAM;
    addrinfo *res = nullptr;
    if (::getaddrinfo(n.constData(), nullptr, &pista, &res) != 0 || !res)
        return false;
    *addr = reinterpret_cast<sockaddr_in *>(res->ai_addr)->sin_addr;
    ::freeaddrinfo(res);
    return true;
}

// Six zero bytes give empty text; otherwise lower-case pairs such as "00-1a-2b-3c-4d-5e".
QString texto_mac(const uchar *b)
{
    if (!(b[0] | b[1] | b[2] | b[3] | b[4] | b[5]))
        return {};
    return QString::asprintf("%.2x-%.2x-%.2x-%.2x-%.2x-%.2x", b[0], b[1], b[2], b[3], b[4], b[5]);
}

// Reads big-endian; callers check that i + 1 lies inside d.
quint16 u16(const QByteArray &d, int i)
{
    return quint16((uchar(d.at(i)) << 8) | uchar(d.at(i + 1)));
}

// Skips a name written as labels (or ending in a pointer); the offset after it, or -1.
int saltar_nombre(const QByteArray &d, int i)
{
    while (i < d.size()) {
        const uchar largo = uchar(d.at(i));
        if (largo == 0)
            return i + 1;
        // Top bits 11 mark a two-byte pointer that ends the name, while 01 and 10 are not valid
        // length bytes.
        if ((largo & 0xC0) == 0xC0)
            return i + 2 <= d.size() ? i + 2 : -1;
        if (largo & 0xC0)
            return -1;
        i += 1 + largo;
    }
    return -1;
}

} // namespace

QByteArray paquete_wol(const QString &mac)
{
    // Only the first 12 characters left after removing separators are read, so "00-11-22-33-44-55"
    // and "001122334455" give the same bytes.
    QString limpio = mac;
    limpio.remove(QLatin1Char('-')).remove(QLatin1Char(':'));
    if (limpio.size() < 12)
        return {};
    QByteArray bytes;
    for (int i = 0; i < 6; ++i) {
        bool ok = false;
        const uint v = limpio.mid(i * 2, 2).toUInt(&ok, 16);
        bytes.append(char(ok ? v : 0));
    }
    QByteArray paquete(6, char(0xFF));
    for (int i = 0; i < 16; ++i)
        paquete.append(bytes);
    return paquete;
}

void enviar_wol(const QString &mac, const QString &direccion)
{
    const QByteArray paquete = paquete_wol(mac);
    if (paquete.isEmpty())
        return;
    sockaddr_in destino{};
    destino.sin_family = AF_INET;
    destino.sin_port = htons(9);
    // A destination that cannot be resolved, or a socket that cannot be opened, sends nothing.
    if (direccion.isEmpty())
        destino.sin_addr.s_addr = htonl(INADDR_BROADCAST);
    else if (!ipv4(direccion, &destino.sin_addr))
        return;
    Socket s;
    if (s.fd < 0)
        return;
    const int si = 1;
    ::setsockopt(s.fd, SOL_SOCKET, SO_BROADCAST, &si, sizeof si);
    if (::connect(s.fd, reinterpret_cast<sockaddr *>(&destino), sizeof destino) == 0)
        (void)::send(s.fd, paquete.constData(), size_t(paquete.size()), 0);
}

QByteArray peticion_nbstat(quint16 id)
{
    QByteArray p;
    // The id goes first, high byte first, which is where leer_nbstat matches it with u16(d, 0).
    p.append(char(id >> 8)).append(char(id & 0xFF));
    p.append(QByteArray::fromHex("0000" "0001" "0000" "0000" "0000"));
    // "*" padded with NULs to 16 bytes, each half-byte as 'A' + value.
    p.append(char(0x20)).append("CK").append(QByteArray(30, 'A')).append(char(0));
    p.append(QByteArray::fromHex("0021" "0001"));
    return p;
}

QString leer_nbstat(const QByteArray &d, quint16 id)
{
    if (d.size() < 12 || u16(d, 0) != id)
        return {};
    int i = 12;
    // The question count sits at offset 4 of the 12-byte header. Each question is a name followed
    // by 4 bytes of type and class.
    for (int q = u16(d, 4); q > 0; --q) {
        i = saltar_nombre(d, i);
        if (i < 0 || i + 4 > d.size())
            return {};
        i += 4;
    }
    i = saltar_nombre(d, i);
    if (i < 0 || i + 10 > d.size() || u16(d, i) != kTipoNbstat)
        return {};
    // After the answer name come type, class and a 4-byte TTL, so the data length is at offset 8.
    const int largo = u16(d, i + 8);
    const int datos = i + 10;
    if (largo < 1 || datos + largo > d.size())
        return {};
    // The data opens with a name count, then 18 bytes per name, then the MAC. With 3 names the MAC
    // is at datos + 1 + 54, and it must lie wholly inside the declared data.
    const int nombres = uchar(d.at(datos));
    const int mac = datos + 1 + 18 * nombres;
    if (mac + 6 > datos + largo)
        return {};
    return texto_mac(reinterpret_cast<const uchar *>(d.constData()) + mac);
}

QString mac_de_tabla_vecinos(const QString &tabla, const QString &ip)
{
    const QStringList lineas = tabla.split(QLatin1Char('\n'));
    for (int i = 1; i < lineas.size(); ++i) {
        const QStringList c = lineas.at(i).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (c.size() < 4 || c.at(0) != ip)
            continue;
        bool ok = false;
        const uint flags = c.at(2).toUInt(&ok, 16);
        if (!ok || !(flags & 0x2))
            continue;
        const QStringList pares = c.at(3).split(QLatin1Char(':'));
        if (pares.size() != 6)
            continue;
        uchar b[6];
        bool bien = true;
        for (int k = 0; k < 6 && bien; ++k) {
            b[k] = uchar(pares.at(k).toUInt(&bien, 16));
            bien = bien && pares.at(k).size() == 2;
        }
        if (bien)
            return texto_mac(b);
    }
    return {};
}

QString obtener_mac(const QString &nombre, const ConsultaMac &consulta)
{
    in_addr addr{};
    if (!ipv4(nombre, &addr))
        return {};
    char texto[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &addr, texto, sizeof texto);
    // The neighbour table is searched for this dotted form, so a host name is looked up by its
    // resolved address.
    const QString ip = QString::fromLatin1(texto);

    QString mac;
    Socket s;
    if (s.fd >= 0) {
        sockaddr_in destino{};
        destino.sin_family = AF_INET;
        destino.sin_port = htons(consulta.puerto);
        destino.sin_addr = addr;
        // bounded excludes its upper limit, so the id is 1 to 0xFFFF.
        const quint16 id = quint16(QRandomGenerator::global()->bounded(1, 0x10000));
        const QByteArray peticion = peticion_nbstat(id);
        if (::connect(s.fd, reinterpret_cast<sockaddr *>(&destino), sizeof destino) == 0
            && ::send(s.fd, peticion.constData(), size_t(peticion.size()), 0) == peticion.size()) {
            using namespace std::chrono;
            const auto limite = steady_clock::now() + milliseconds(consulta.espera_ms);
            // Answers of other ids (a late one of an earlier query) are skipped until the limit.
            while (mac.isEmpty()) {
                const auto queda = duration_cast<milliseconds>(limite - steady_clock::now()).count();
                if (queda <= 0)
                    break;
                pollfd p{s.fd, POLLIN, 0};
                if (::poll(&p, 1, int(queda)) <= 0)
                    break;
                QByteArray respuesta(1500, Qt::Uninitialized);
                const ssize_t n = ::recv(s.fd, respuesta.data(), size_t(respuesta.size()), 0);
                if (n < 0)
                    break;
                respuesta.truncate(int(n));
                mac = leer_nbstat(respuesta, id);
                // An answer bearing this id that yields no MAC ends the wait at once. Answers with
                // other ids only use up time until the limit.
                if (mac.isEmpty() && respuesta.size() >= 2 && u16(respuesta, 0) == id)
                    break;
            }
        }
    }
    // No socket, a failed send, a timeout or an unreadable answer all fall back to the table; a
    // file that cannot be opened gives empty text.
    if (mac.isEmpty()) {
        QFile f(consulta.tabla_vecinos);
        if (f.open(QIODevice::ReadOnly))
            mac = mac_de_tabla_vecinos(QString::fromLatin1(f.readAll()), ip);
    }
    return mac;
}
