// Refused logins hold a guessing station or account back: five refusals within a minute start a
// block that doubles at each new one up to five minutes, an accepted login clears both, and
// ten thousand guesses at one account take days of the console's clock.
#include "FrenoLogin.h"

#include <gtest/gtest.h>

namespace {

constexpr qint64 kS = 1000;
const QString kAna = QStringLiteral("ANA");

// Refusals of station 1 for ANA, one a second from t on; the block the last one starts.
qint64 rechazos(TFrenoLogin &f, qint64 &t, int n)
{
    qint64 retardo = 0;
    for (int i = 0; i < n; ++i, t += kS)
        retardo = f.rechazado(1, kAna, t);
    return retardo;
}

TEST(FrenoLogin, FiveRefusalsWithinAMinuteStartABlockThatDoublesUpToFiveMinutes)
{
    TFrenoLogin f;
    qint64 t = 0;
    EXPECT_EQ(rechazos(f, t, 4), 0);
    EXPECT_FALSE(f.frenado(1, kAna, t));
    EXPECT_EQ(f.rechazado(1, kAna, t), 10 * kS);
    // The station, for any account; the account, at any station and in any letter case.
    EXPECT_TRUE(f.frenado(1, QStringLiteral("OTRA"), t + 10 * kS - 1));
    EXPECT_TRUE(f.frenado(1, QString(), t));
    EXPECT_TRUE(f.frenado(2, QStringLiteral("ana"), t));
    EXPECT_FALSE(f.frenado(2, QStringLiteral("OTRA"), t));
    EXPECT_FALSE(f.frenado(1, kAna, t + 10 * kS));

    for (const qint64 esperado : {20, 40, 80, 160, 300, 300}) {
        t += 300 * kS;
        EXPECT_FALSE(f.frenado(1, kAna, t));
        EXPECT_EQ(rechazos(f, t, 5), esperado * kS);
        EXPECT_TRUE(f.frenado(1, kAna, t));
    }
}

TEST(FrenoLogin, RefusalsSpreadOverMoreThanAMinuteStartNoBlock)
{
    TFrenoLogin f;
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(f.rechazado(1, kAna, i * 15 * kS), 0) << i;
    EXPECT_FALSE(f.frenado(1, kAna, 20 * 15 * kS));
}

TEST(FrenoLogin, AnAcceptedLoginClearsItsStationAndItsAccount)
{
    TFrenoLogin f;
    qint64 t = 0;
    rechazos(f, t, 4);
    f.aceptado(1, kAna);
    // Four more within the same minute: the count began again.
    EXPECT_EQ(rechazos(f, t, 4), 0);
    EXPECT_EQ(rechazos(f, t, 1), 10 * kS);
    t += 10 * kS;
    EXPECT_EQ(rechazos(f, t, 5), 20 * kS);
    t += 20 * kS;
    f.aceptado(1, QStringLiteral("ana"));
    EXPECT_EQ(f.contados(), 0);
    // The next block is the first one again.
    EXPECT_EQ(rechazos(f, t, 5), 10 * kS);

    // Refusals that name no account count for the station only.
    TFrenoLogin g;
    for (int i = 0; i < 5; ++i)
        g.rechazado(3, QString(), i * kS);
    EXPECT_TRUE(g.frenado(3, kAna, 5 * kS));
    EXPECT_FALSE(g.frenado(4, kAna, 5 * kS));
}

TEST(FrenoLogin, AStationOrAccountQuietForAnHourIsForgotten)
{
    TFrenoLogin f;
    qint64 t = 0;
    rechazos(f, t, 5);
    EXPECT_EQ(f.contados(), 2);
    t += TFrenoLogin::kOlvidoMs;
    f.rechazado(9, QString(), t);
    EXPECT_EQ(f.contados(), 1);
}

// The best a guessing station can do: it tries again the moment a block ends, five guesses at
// a time. Each guess that is actually checked is counted until 10,000 have been.
TEST(FrenoLogin, TenThousandGuessesTakeDays)
{
    TFrenoLogin f;
    qint64 t = 0;
    int comprobadas = 0;
    while (comprobadas < 10000) {
        if (f.frenado(1, kAna, t)) {
            t += kS;
            continue;
        }
        ++comprobadas;
        f.rechazado(1, kAna, t);
        t += 100;
    }
    const double horas = double(t) / 3600.0 / 1000.0;
    std::printf("10,000 checked guesses took %.1f hours of the console's clock\n", horas);
    EXPECT_GE(horas, 160.0);
}

} // namespace
