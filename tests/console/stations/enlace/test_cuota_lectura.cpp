// What one connection may send before it is given up: its own rate, with a reserve, and the
// bytes that piled up while the console did not read it (it stopped reading it, or its network
// thread was late) never held against it.
#include "CuotaLectura.h"

#include <gtest/gtest.h>

#include <vector>

TEST(CuotaLectura, AConnectionIsJudgedOnItsOwnRateNotOnWhenItWasRead)
{
    constexpr qint64 K = 1024;
    constexpr qint64 kRitmo = 256 * K;
    constexpr qint64 kReserva = 1024 * K;
    struct Paso {
        enum Que { Lee, Detiene, Reanuda } que;
        qint64 ms;
        qint64 bytes = 0;
        // How late the network thread has been so far, in all.
        qint64 atrasoMs = 0;
    };
    struct Caso {
        const char *nombre;
        std::vector<Paso> pasos;
        // Index of the first read refused, -1 for none.
        int refusada;
    };
    const auto lee = [](qint64 ms, qint64 bytes, qint64 atrasoMs = 0) { return Paso{Paso::Lee, ms, bytes, atrasoMs}; };
    const auto detiene = [](qint64 ms) { return Paso{Paso::Detiene, ms}; };
    const auto reanuda = [](qint64 ms) { return Paso{Paso::Reanuda, ms}; };
    const Caso casos[] = {
        {"station messages", {lee(0, 300), lee(10, 300), lee(999, 2 * K)}, -1},
        {"one read of 1 MB: its reserve", {lee(0, kReserva)}, -1},
        {"one byte beyond the reserve", {lee(0, kReserva + 1)}, 0},
        {"80 KB a second for a minute", [&] {
             std::vector<Paso> v;
             for (int s = 0; s < 60; ++s)
                 v.push_back(lee(s * 1000, 80 * K));
             return v;
         }(), -1},
        {"its rate, second after second, once the reserve is spent",
         {lee(0, kReserva), lee(1000, kRitmo), lee(2000, kRitmo), lee(3000, kRitmo + 1)}, 3},
        {"a quiet while refills the reserve and no more",
         {lee(0, kReserva), lee(60000, kReserva), lee(60000, 1)}, 2},
        {"a flood at 1 MB a second is refused after a second",
         {lee(0, 512 * K), lee(500, 512 * K), lee(1000, 512 * K), lee(1500, 512 * K)}, 2},
        // Not read for a minute (its messages waited for the window thread): 80 KB a second
        // piled up, 4.8 MB read at once.
        {"a minute not read, its backlog read at once",
         {lee(0, 80 * K), detiene(0), reanuda(60000), lee(60000, 60 * 80 * K), lee(61000, 80 * K)}, -1},
        {"a backlog beyond its rate while not read",
         {detiene(0), reanuda(10000), lee(10000, kReserva + 10 * kRitmo + 1)}, 2},
        {"what the time not read earned is spent, then the reserve bounds it again",
         {detiene(0), reanuda(10000), lee(10000, kReserva + 10 * kRitmo), lee(20000, kReserva + 1)}, 3},
        // The network thread itself was 20 s late: 80 KB a second piled up meanwhile.
        {"the network thread 20 s late, the backlog read at once",
         {lee(0, 80 * K), lee(21000, 21 * 80 * K, 20000), lee(22000, 80 * K, 20000)}, -1},
        {"a flood during the lateness is not excused by it",
         {lee(0, 80 * K), lee(21000, 21 * 1024 * K, 20000)}, 1},
        {"lateness earns once",
         {lee(0, kReserva), lee(10000, 10 * kRitmo, 10000), lee(20000, kReserva, 10000), lee(20000, 1, 10000)}, 3},
    };
    for (const Caso &c : casos) {
        TCuotaLectura cuota(kRitmo, kReserva, 1000000, 0);
        int refusada = -1;
        for (int i = 0; i < int(c.pasos.size()) && refusada < 0; ++i) {
            const Paso &p = c.pasos[size_t(i)];
            const qint64 ahora = 1000000 + p.ms;
            switch (p.que) {
            case Paso::Lee:
                if (!cuota.admite(p.bytes, ahora, p.atrasoMs))
                    refusada = i;
                break;
            case Paso::Detiene:
                cuota.detener(ahora, p.atrasoMs);
                break;
            case Paso::Reanuda:
                cuota.reanudar(ahora, p.atrasoMs);
                break;
            }
        }
        EXPECT_EQ(refusada, c.refusada) << c.nombre;
    }
}
