// The link under a low open-file limit, each case in a child process of its own (the limit is
// lowered there for good): the limit is reported once, and connections beyond what the
// descriptors allow are accepted and closed at once while the process keeps descriptors for
// its own files.
#include "EnlacePuestos.h"

#include <QTemporaryFile>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace {

constexpr rlim_t kLimite = 320;

void bajar_limite()
{
    const rlimit rl{kLimite, kLimite};
    if (setrlimit(RLIMIT_NOFILE, &rl) != 0)
        std::exit(3);
}

// A client socket from 127.0.4.N, connected (blocking) to the port; -1 when refused.
int conectar(quint16 puerto, int n)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(0x7f000400u + unsigned(n));
    sockaddr_in destino{};
    destino.sin_family = AF_INET;
    destino.sin_port = htons(puerto);
    destino.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr *>(&local), sizeof local) != 0 ||
        ::connect(fd, reinterpret_cast<sockaddr *>(&destino), sizeof destino) != 0) {
        if (fd >= 0)
            ::close(fd);
        return -1;
    }
    return fd;
}

// Whether the other side closed the connection within timeoutMs.
bool cerrada(int fd, int timeoutMs)
{
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, timeoutMs) <= 0)
        return false;
    char c;
    return ::recv(fd, &c, 1, MSG_DONTWAIT) <= 0;
}

void limite_dicho_una_vez()
{
    bajar_limite();
    TEnlacePuestos enlace;
    int avisos = 0;
    qint64 necesarios = 0;
    QObject::connect(&enlace, &TEnlacePuestos::limiteFicherosBajo, [&](qint64 limite, qint64 n) {
        ++avisos;
        necesarios = n;
        if (limite != qint64(kLimite))
            std::exit(4);
    });
    for (int p = 1; p <= 100; ++p)
        enlace.registrar(p, QStringLiteral("10.0.0.%1").arg(p), {}, 1000);
    if (avisos != 1)
        std::exit(5);
    if (necesarios <= qint64(kLimite))
        std::exit(6);
    std::exit(0);
}

void conexiones_de_sobra_cerradas_al_aceptarlas()
{
    bajar_limite();
    TEnlacePuestos enlace;
    QString error;
    if (!enlace.arrancar(0, QHostAddress::LocalHost, &error))
        std::exit(3);
    std::vector<int> clientes;
    for (int n = 1; n <= 60; ++n) {
        const int fd = conectar(enlace.puerto(), n);
        if (fd < 0)
            std::exit(4);
        clientes.push_back(fd);
        enlace.sincronizar();
    }
    // The first ones are held, those beyond what is left after the reserve are closed.
    if (cerrada(clientes.front(), 100))
        std::exit(5);
    if (!cerrada(clientes.back(), 5000))
        std::exit(6);
    if (enlace.conexiones() >= 60 || enlace.conexiones() < 1)
        std::exit(7);
    // The process still has descriptors for its own files.
    std::vector<std::unique_ptr<QTemporaryFile>> ficheros;
    for (int i = 0; i < 100; ++i) {
        ficheros.push_back(std::make_unique<QTemporaryFile>());
        if (!ficheros.back()->open())
            std::exit(8);
    }
    std::exit(0);
}

} // namespace

TEST(LimiteFicheros, ALowLimitIsReportedOnce)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(limite_dicho_una_vez(), ::testing::ExitedWithCode(0), "");
}

TEST(LimiteFicheros, AtTheLimitNewConnectionsAreClosedAndTheReserveStays)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(conexiones_de_sobra_cerradas_al_aceptarlas(), ::testing::ExitedWithCode(0), "");
}
