// Refused logins hold a guessing station or account back: five refusals within a minute start a
// block that doubles at each new one up to five minutes; twenty within an hour hold it back
// until the oldest of them is an hour old; an accepted login clears its own account only; a
// station logs in at most five times a minute. Models of a guesser that paces itself under the
// minute's horizon and of one that sprays many accounts show what a day of guessing gets.
#include "FrenoLogin.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

constexpr qint64 kS = 1000;
constexpr qint64 kDia = 24 * 3600 * kS;
const QString kAna = QStringLiteral("ANA");

// Refusals of station 1 for ANA, one a second from t on; the account's block the last one starts.
qint64 rechazos(TFrenoLogin &f, qint64 &t, int n)
{
    qint64 retardo = 0;
    for (int i = 0; i < n; ++i, t += kS)
        retardo = f.rechazado(1, kAna, t).cuenta;
    return retardo;
}

TEST(FrenoLogin, FiveRefusalsWithinAMinuteStartABlockThatDoublesUpToFiveMinutes)
{
    TFrenoLogin f;
    qint64 t = 0;
    EXPECT_EQ(rechazos(f, t, 4), 0);
    EXPECT_FALSE(f.frenado(1, kAna, t));
    const TFrenoLogin::Bloqueos b = f.rechazado(1, kAna, t);
    EXPECT_EQ(b.cuenta, 10 * kS);
    EXPECT_EQ(b.puesto, 10 * kS);
    // The station, for any account; the account, at any station and in any letter case.
    EXPECT_TRUE(f.frenado(1, QStringLiteral("OTRA"), t + 10 * kS - 1));
    EXPECT_TRUE(f.frenado(1, QString(), t));
    EXPECT_TRUE(f.frenado(2, QStringLiteral("ana"), t));
    EXPECT_FALSE(f.frenado(2, QStringLiteral("OTRA"), t));
    EXPECT_FALSE(f.frenado(1, kAna, t + 10 * kS));

    // Twenty minutes between the bursts: no hour holds twenty refusals, none is an hour quiet.
    for (const qint64 esperado : {20, 40, 80, 160, 300, 300}) {
        t += 20 * 60 * kS;
        EXPECT_FALSE(f.frenado(1, kAna, t));
        EXPECT_EQ(rechazos(f, t, 5), esperado * kS);
        EXPECT_TRUE(f.frenado(1, kAna, t));
    }
}

TEST(FrenoLogin, RefusalsSpreadOverMoreThanAMinuteStartNoBlockUntilTheHourIsFull)
{
    TFrenoLogin f;
    for (int i = 0; i < TFrenoLogin::kIntentosHora - 1; ++i) {
        const TFrenoLogin::Bloqueos b = f.rechazado(1, kAna, i * 15 * kS);
        EXPECT_EQ(b.puesto, 0) << i;
        EXPECT_EQ(b.cuenta, 0) << i;
    }
    qint64 t = (TFrenoLogin::kIntentosHora - 1) * 15 * kS;
    EXPECT_FALSE(f.frenado(1, kAna, t));
    // The twentieth within the hour: held back until the first of them is an hour old.
    const TFrenoLogin::Bloqueos b = f.rechazado(1, kAna, t);
    EXPECT_EQ(b.cuenta, TFrenoLogin::kHoraMs - t);
    EXPECT_EQ(b.puesto, TFrenoLogin::kHoraMs - t);
    EXPECT_TRUE(f.frenado(2, kAna, TFrenoLogin::kHoraMs - 1));
    EXPECT_TRUE(f.frenado(1, QStringLiteral("OTRA"), TFrenoLogin::kHoraMs - 1));
    EXPECT_FALSE(f.frenado(2, kAna, TFrenoLogin::kHoraMs));
    // One more then fills it again, until the second of them is an hour old.
    EXPECT_EQ(f.rechazado(2, kAna, TFrenoLogin::kHoraMs).cuenta, 15 * kS);
}

TEST(FrenoLogin, AnAcceptedLoginClearsItsOwnAccountOnly)
{
    TFrenoLogin f;
    qint64 t = 0;
    rechazos(f, t, 4);
    f.aceptado(1, kAna, t);
    // The account starts again; the station keeps its four, so its fifth blocks it.
    const TFrenoLogin::Bloqueos b = f.rechazado(1, kAna, t);
    EXPECT_EQ(b.puesto, 10 * kS);
    EXPECT_EQ(b.cuenta, 0);
    EXPECT_TRUE(f.frenado(1, QStringLiteral("OTRA"), t));
    EXPECT_FALSE(f.frenado(2, kAna, t));

    // A station that logs in to its own account between guesses at others is blocked all the same.
    TFrenoLogin g;
    qint64 bloqueo = 0;
    for (int i = 0; i < 5; ++i) {
        g.aceptado(3, QStringLiteral("MIA"), i * 2 * kS);
        bloqueo = g.rechazado(3, QStringLiteral("OTRA%1").arg(i), i * 2 * kS + kS).puesto;
    }
    EXPECT_EQ(bloqueo, 10 * kS);
    EXPECT_TRUE(g.frenado(3, QStringLiteral("MIA"), 10 * kS));
    // Refusals that name no account count for the station only.
    TFrenoLogin h;
    for (int i = 0; i < 5; ++i)
        h.rechazado(3, QString(), i * kS);
    EXPECT_TRUE(h.frenado(3, kAna, 5 * kS));
    EXPECT_FALSE(h.frenado(4, kAna, 5 * kS));
}

TEST(FrenoLogin, AStationLogsInAtMostFiveTimesAMinute)
{
    TFrenoLogin f;
    for (int i = 0; i < TFrenoLogin::kAceptados; ++i) {
        EXPECT_FALSE(f.frenado(1, kAna, i * kS)) << i;
        f.aceptado(1, kAna, i * kS);
    }
    EXPECT_TRUE(f.frenado(1, kAna, TFrenoLogin::kAceptados * kS));
    EXPECT_TRUE(f.frenado(1, QString(), TFrenoLogin::kVentanaMs - 1));
    EXPECT_FALSE(f.frenado(2, kAna, TFrenoLogin::kAceptados * kS));
    // The first of them leaves the minute: one more.
    EXPECT_FALSE(f.frenado(1, kAna, TFrenoLogin::kVentanaMs));
    EXPECT_EQ(f.contados(), 0);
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

// A guesser: one guess every `paso` of the console's clock, never while it is held back; each
// guess goes to `cuenta(i)` from `puesto(i)` (i counts the guesses checked) and is refused.
// aceptar: it logs in to an account of its own at that station before each guess. The guesses
// checked within `duracion`.
template<class Cuenta, class Puesto>
int adivinar(qint64 paso, qint64 duracion, Cuenta cuenta, Puesto puesto, bool aceptar)
{
    TFrenoLogin f;
    int comprobadas = 0;
    for (qint64 t = 0; t < duracion; t += paso) {
        const qint32 p = puesto(comprobadas);
        const QString c = cuenta(comprobadas);
        if (aceptar && !f.frenado(p, QStringLiteral("PROPIA"), t))
            f.aceptado(p, QStringLiteral("PROPIA"), t);
        if (f.frenado(p, c, t))
            continue;
        ++comprobadas;
        f.rechazado(p, c, t);
    }
    return comprobadas;
}

// The paced guesser stays under the minute's horizon (one guess every 15 s, four a minute) at
// one account. From one station, or from a different station for each guess, it gets at most
// twenty guesses an hour: 480 a day, so a four-digit password takes it weeks (it took a day).
TEST(FrenoLogin, APacedGuesserGetsTwentyGuessesAnHourAtAnAccount)
{
    const auto ana = [](int) { return kAna; };
    for (const bool rotando : {false, true}) {
        const int dia = adivinar(15 * kS, kDia, ana, [rotando](int i) { return rotando ? 1 + i % 500 : 1; }, true);
        EXPECT_EQ(dia, 24 * TFrenoLogin::kIntentosHora) << rotando;
        std::printf("paced guesser at one account, %s: %d guesses checked in a day (4 a minute: 5,760)\n",
                    rotando ? "from a new station each time" : "from one station", dia);
    }
    // Every four-digit password: twenty days of guessing do not get through them.
    const int veinte = adivinar(15 * kS, 20 * kDia, ana, [](int) { return 1; }, true);
    std::printf("paced guesser at one account: %d of 10,000 guesses checked in twenty days\n", veinte);
    EXPECT_LT(veinte, 10000);
}

// The spraying guesser tries a different account at each guess from one station, paced under
// the minute's horizon, and logs in to an account of its own between guesses (which cleared the
// station's count). It gets at most twenty guesses an hour from that station.
TEST(FrenoLogin, ASprayingStationGetsTwentyGuessesAnHour)
{
    const int dia = adivinar(15 * kS, kDia, [](int i) { return QStringLiteral("C%1").arg(i); },
                             [](int) { return 7; }, true);
    EXPECT_EQ(dia, 24 * TFrenoLogin::kIntentosHora);
    std::printf("spraying station: %d guesses checked in a day\n", dia);
    // As fast as it likes: the minute's horizon and the hour's both hold it.
    const int rapido = adivinar(2 * kS, kDia, [](int i) { return QStringLiteral("C%1").arg(i); },
                                [](int) { return 7; }, true);
    EXPECT_LE(rapido, 24 * TFrenoLogin::kIntentosHora);
}

} // namespace
