// What one connection may send before it is given up: bytes per read and per second.
#include "CuotaLectura.h"

#include <gtest/gtest.h>

#include <vector>

TEST(CuotaLectura, AReadOrASecondOverItsBoundIsRefused)
{
    struct Lectura {
        qint64 bytes;
        qint64 ms;
    };
    struct Caso {
        const char *nombre;
        std::vector<Lectura> lecturas;
        // Index of the first read refused, -1 for none.
        int refusada;
    };
    constexpr qint64 K = 1024;
    const Caso casos[] = {
        {"station messages", {{300, 0}, {300, 10}, {2 * K, 999}}, -1},
        {"one read of exactly 64 KB", {{64 * K, 0}}, -1},
        {"one read over 64 KB", {{64 * K + 1, 0}}, 0},
        {"256 KB in one second", {{64 * K, 0}, {64 * K, 300}, {64 * K, 600}, {64 * K, 999}}, -1},
        {"over 256 KB in one second", {{64 * K, 0}, {64 * K, 300}, {64 * K, 600}, {64 * K, 900}, {1, 999}}, 4},
        {"the second starts again", {{64 * K, 0}, {64 * K, 300}, {64 * K, 600}, {64 * K, 900}, {64 * K, 1000}}, -1},
        {"a new second is counted from its first read",
         {{64 * K, 0}, {64 * K, 1500}, {64 * K, 1600}, {64 * K, 2400}, {64 * K, 2499}, {1, 2499}}, 5},
    };
    for (const Caso &c : casos) {
        TCuotaLectura cuota(64 * K, 256 * K);
        int refusada = -1;
        for (int i = 0; i < int(c.lecturas.size()) && refusada < 0; ++i) {
            if (!cuota.admite(c.lecturas[size_t(i)].bytes, 1000000 + c.lecturas[size_t(i)].ms))
                refusada = i;
        }
        EXPECT_EQ(refusada, c.refusada) << c.nombre;
    }
}
