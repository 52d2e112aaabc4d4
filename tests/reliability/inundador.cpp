// Floods a port with connections from given local addresses: each connects, sends one message
// (optional) and stays open until the other side closes it. Prints what happened.
//   inundador PORT COUNT FIRST_ADDRESS ADDRESSES [MESSAGE]
// The addresses are FIRST_ADDRESS and the ones after it (127.0.3.1 4 -> .1 .2 .3 .4). In the
// message, %a stands for the connection's own address.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Descriptors of the connections still open; recoger drops the ones the other side has closed, and
// the flood loop appends each new one.
std::vector<int> abiertas;
long cerradas_por_el_otro = 0;

// Closes the connections the other side has closed; waits up to timeoutMs for one.
void recoger(int timeoutMs)
{
    std::vector<pollfd> p(abiertas.size());
    for (std::size_t i = 0; i < abiertas.size(); ++i)
        p[i] = {abiertas[i], POLLIN, 0};
    // On a timeout or a poll error nothing is touched, so every connection stays in abiertas.
    if (::poll(p.data(), p.size(), timeoutMs) <= 0)
        return;
    std::vector<int> quedan;
    char buf[4096];
    for (const pollfd &e : p) {
        // A hang-up or error ends the connection; otherwise a readable socket is read without
        // blocking, where 0 bytes (peer closed) or any error but EAGAIN also ends it, and received
        // data is thrown away.
        bool fin = (e.revents & (POLLHUP | POLLERR)) != 0;
        if (!fin && (e.revents & POLLIN)) {
            const ssize_t n = ::recv(e.fd, buf, sizeof buf, MSG_DONTWAIT);
            fin = n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
        }
        if (fin) {
            ::close(e.fd);
            ++cerradas_por_el_otro;
        } else {
            quedan.push_back(e.fd);
        }
    }
    // Only the connections not ended are kept.
    abiertas.swap(quedan);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 5) {
        std::fprintf(stderr, "usage: inundador PORT COUNT FIRST_ADDRESS ADDRESSES [MESSAGE]\n");
        return 2;
    }
    // The soft descriptor limit is raised to the hard one; tope keeps 64 descriptors spare below
    // it.
    rlimit rl{};
    getrlimit(RLIMIT_NOFILE, &rl);
    rl.rlim_cur = rl.rlim_max;
    setrlimit(RLIMIT_NOFILE, &rl);
    const long tope = long(rl.rlim_cur) - 64;

    const int puerto = std::atoi(argv[1]);
    const long cuantas = std::atol(argv[2]);
    in_addr primera{};
    inet_pton(AF_INET, argv[3], &primera);
    // At least 1, so the modulo below never divides by zero.
    const unsigned direcciones = unsigned(std::max(1, std::atoi(argv[4])));
    const std::string plantilla = argc > 5 ? argv[5] : "";

    long fallidas = 0;
    for (long i = 0; i < cuantas; ++i) {
        // At the limit it waits up to 100 rounds of 100 ms (about 10 s) for the other side to
        // close some; if still full, this connection counts as failed.
        for (int espera = 0; long(abiertas.size()) >= tope && espera < 100; ++espera)
            recoger(100);
        if (long(abiertas.size()) >= tope) {
            ++fallidas;
            continue;
        }
        // Every 500 connections, a sweep that does not wait.
        if (i % 500 == 0)
            recoger(0);
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) {
            ++fallidas;
            recoger(10);
            continue;
        }
        const int uno = 1;
        ::setsockopt(fd, IPPROTO_IP, IP_BIND_ADDRESS_NO_PORT, &uno, sizeof uno);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = htonl(ntohl(primera.s_addr) + unsigned(i) % direcciones);
        sockaddr_in destino{};
        destino.sin_family = AF_INET;
        destino.sin_port = htons(uint16_t(puerto));
        // The target is always 127.0.0.1.
        destino.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(fd, reinterpret_cast<sockaddr *>(&local), sizeof local) != 0 ||
            ::connect(fd, reinterpret_cast<sockaddr *>(&destino), sizeof destino) != 0) {
            ::close(fd);
            ++fallidas;
            continue;
        }
        if (!plantilla.empty()) {
            char texto[INET_ADDRSTRLEN] = {};
            inet_ntop(AF_INET, &local.sin_addr, texto, sizeof texto);
            std::string m = plantilla;
            // Each %a becomes the dotted address, which holds no %a, so the search from the start
            // ends.
            for (std::size_t at = m.find("%a"); at != std::string::npos; at = m.find("%a"))
                m.replace(at, 2, texto);
            ::send(fd, m.data(), m.size(), MSG_NOSIGNAL);
        }
        abiertas.push_back(fd);
    }
    // A last 200 ms sweep so late closes by the other side are counted.
    recoger(200);
    std::printf("conexiones %ld fallidas %ld cerradas_por_el_otro %ld abiertas_al_final %zu\n", cuantas,
                fallidas, cerradas_por_el_otro, abiertas.size());
    for (int fd : abiertas)
        ::close(fd);
    return 0;
}
