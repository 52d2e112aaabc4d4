// The sends' timer wheel: what is due comes out once, earliest first; a deadline missed by a
// stall is sent at once and the next one stays on the period grid.
#include "RuedaEnvios.h"

#include <gtest/gtest.h>

#include <map>
#include <random>

namespace {

std::vector<TRuedaEnvios::Vencido> tomar(TRuedaEnvios &rueda, qint64 ahora)
{
    std::vector<TRuedaEnvios::Vencido> v;
    rueda.vencidos(ahora, v);
    return v;
}

} // namespace

TEST(RuedaEnvios, NextDeadlineStaysOnTheGridAfterAStall)
{
    struct Caso {
        qint64 plazo, periodo, ahora, siguiente;
    };
    const Caso casos[] = {
        {1000, 1000, 1000, 2000},   // on time
        {1000, 1000, 1010, 2000},   // a little late: no drift
        {1000, 1000, 1300, 2000},   // a 300 ms stall
        {1000, 1000, 2000, 3000},   // stalled onto the next deadline: that one is not sent twice
        {1000, 1000, 3499, 4000},   // two periods missed: sent once, next on the grid
        {1000, 50, 1175, 1200},
        {1000, 5000, 1000, 6000},
    };
    for (const Caso &c : casos) {
        EXPECT_EQ(TRuedaEnvios::siguiente_en_rejilla(c.plazo, c.periodo, c.ahora), c.siguiente)
            << c.plazo << " " << c.periodo << " " << c.ahora;
    }
}

// The sends' timer is set for the first slot not taken yet: when the work of a take outlasted
// its slot, the slots that fell due meanwhile are taken at once, not at the boundary after.
TEST(RuedaEnvios, TheNextTakeIsTheFirstSlotNotTakenAtOnceWhenItHasPassed)
{
    struct Caso {
        const char *nombre;
        qint64 tomado;   // when the last take ran; -1 for none
        qint64 ahora;
        qint64 siguiente;
    };
    const Caso casos[] = {
        {"before the first take: the next boundary", -1, 1010, 1025},
        {"on a boundary before the first take", -1, 1000, 1025},
        {"just after a take", 1000, 1003, 1025},
        {"a take late in its slot", 1010, 1012, 1025},
        {"the take outlasted its slot", 1000, 1030, 1030},
        {"the take outlasted three slots", 1000, 1090, 1090},
        {"a late take took its slot", 1030, 1031, 1050},
    };
    for (const Caso &c : casos) {
        TRuedaEnvios rueda(25, 64);
        if (c.tomado >= 0)
            tomar(rueda, c.tomado);
        EXPECT_EQ(rueda.siguiente_toma(c.ahora), c.siguiente) << c.nombre;
    }
}

TEST(RuedaEnvios, EachDeadlineComesOutOnceAtItsTime)
{
    TRuedaEnvios rueda(25, 64);
    rueda.programar(1, 1000);
    rueda.programar(2, 1025);
    rueda.programar(3, 1000 + 64 * 25 * 3 + 50);   // three turns of the wheel away
    EXPECT_TRUE(tomar(rueda, 975).empty());
    auto v = tomar(rueda, 1000);
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(v[0].puesto, 1);
    EXPECT_TRUE(tomar(rueda, 1010).empty());
    v = tomar(rueda, 1025);
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(v[0].puesto, 2);
    for (qint64 t = 1050; t < 1000 + 64 * 25 * 3 + 50; t += 25) {
        ASSERT_TRUE(tomar(rueda, t).empty()) << t;
    }
    v = tomar(rueda, 1000 + 64 * 25 * 3 + 50);
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(v[0].puesto, 3);
    EXPECT_EQ(rueda.size(), 0u);
}

TEST(RuedaEnvios, AStallLongerThanTheWheelGivesEveryStationOnceInDeadlineOrder)
{
    TRuedaEnvios rueda(25, 16);
    for (int p = 0; p < 100; ++p)
        rueda.programar(p, 1000 + 25 * ((p * 7) % 40));
    const auto v = tomar(rueda, 1000 + 25 * 400);
    ASSERT_EQ(v.size(), 100u);
    std::map<int, int> veces;
    for (std::size_t i = 0; i < v.size(); ++i) {
        ++veces[v[i].puesto];
        if (i > 0) {
            EXPECT_LE(v[i - 1].plazoMs, v[i].plazoMs);
        }
    }
    EXPECT_EQ(veces.size(), 100u);
}

TEST(RuedaEnvios, MovedAndRemovedDeadlinesAreNotSent)
{
    TRuedaEnvios rueda(25, 64);
    rueda.programar(1, 1000);
    rueda.programar(2, 1000);
    rueda.programar(1, 1500);   // moved
    rueda.quitar(2);
    EXPECT_TRUE(tomar(rueda, 1000).empty());
    const auto v = tomar(rueda, 1500);
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(v[0].puesto, 1);
    // A deadline already passed when it is set comes out at the next take.
    tomar(rueda, 2000);
    rueda.programar(4, 1900);
    ASSERT_EQ(tomar(rueda, 2001).size(), 1u);
}

// The wheel driven as the network thread drives it: each due station is rescheduled on its
// grid. Over random wake-ups (late by up to a few periods), every station is sent at most once
// per wake-up, never twice for one deadline, and each send lies on its own grid or is the
// catch-up of a stall.
TEST(RuedaEnvios, RandomWakeUpsKeepEveryStationOnItsGrid)
{
    constexpr qint64 kPeriodo = 1000;
    constexpr int kPuestos = 500;
    TRuedaEnvios rueda(25, 4096);
    std::map<int, qint64> base;
    for (int p = 0; p < kPuestos; ++p) {
        base[p] = rueda.en_ranura(10000 + kPeriodo * p / kPuestos);
        rueda.programar(p, base[p]);
    }
    std::mt19937 azar(12);
    std::uniform_int_distribution<int> paso(1, 40);
    std::map<int, qint64> ultimo;
    qint64 ahora = 10000;
    for (int i = 0; i < 5000; ++i) {
        ahora += paso(azar) == 40 ? 2500 : paso(azar);   // now and then a stall
        std::vector<TRuedaEnvios::Vencido> v;
        rueda.vencidos(ahora, v);
        std::map<int, int> veces;
        for (const auto &e : v) {
            ASSERT_EQ(++veces[e.puesto], 1);
            ASSERT_LE(e.plazoMs, ahora);
            ASSERT_EQ((e.plazoMs - base[e.puesto]) % kPeriodo, 0) << "off the grid";
            if (ultimo.count(e.puesto)) {
                ASSERT_GT(e.plazoMs, ultimo[e.puesto]);
            }
            ultimo[e.puesto] = e.plazoMs;
            const qint64 sig = TRuedaEnvios::siguiente_en_rejilla(e.plazoMs, kPeriodo, ahora);
            ASSERT_GT(sig, ahora);
            ASSERT_LE(sig, ahora + kPeriodo);
            rueda.programar(e.puesto, sig);
        }
    }
    EXPECT_EQ(rueda.size(), std::size_t(kPuestos));
}
