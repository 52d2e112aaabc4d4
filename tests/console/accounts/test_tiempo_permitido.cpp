// The arithmetic of the time an account may use now, as tables: bands of an access schedule,
// their extension across the bands that follow and across midnight, and the daily, weekly
// and monthly limits. No database.
#include "DayNumber.h"
#include "TiempoPermitido.h"

#include <gtest/gtest.h>

namespace {

using namespace CalculoTiempo;

// Converts hours, which may be fractional, to the milliseconds that resto_franjas and permitido
// work in. For example, h(2.5) is 2.5 × 3,600,000 = 9,000,000. The cast to qint64 truncates toward
// zero.
constexpr qint64 h(double horas)
{
    return qint64(horas * 3600000);
}

// Builds a band from ini to fin hours. In these cases an end at or before the start, as in
// banda(22, 0) or banda(5, 5), stands for a band that reaches midnight or covers the whole day.
Franja banda(double ini, double fin)
{
    return {h(ini), h(fin)};
}

struct CasoFranjas
{
    const char *nombre;
    QList<Franja> hoy;        // in the order of their end, as they are read
    QList<Franja> manana;
    double ahora;
    qint64 resto;             // -1: no band holds the time
    int vecesManana;          // how often the next day's bands were asked for
};

TEST(TiempoPermitido, BandsHoldingTheTimeAndTheirExtension)
{
    // Worked cases: at 10 in 9–12 the gap before 13 stops the extension, so 2 h are left. At 21 in
    // 20–22 followed by 22–0, there are 3 h to midnight, and a next day open all day adds 24,
    // giving h(27). At 23, inside the band that ends at midnight, the next day is never read and 1
    // h is left.
    const CasoFranjas casos[] = {
        {"inside the first of two bands that follow each other", {banda(9, 14), banda(14, 18)}, {},
         13, h(5), 0},
        {"in the second of them", {banda(9, 14), banda(14, 18)}, {}, 15.5, h(2.5), 0},
        {"after every band", {banda(9, 14), banda(14, 18)}, {}, 18.5, -1, 0},
        {"before every band", {banda(9, 14), banda(14, 18)}, {}, 8, -1, 0},
        {"a gap stops the extension", {banda(9, 12), banda(13, 18)}, {}, 10, h(2), 0},
        {"at the very end of a band nothing is left", {banda(9, 14), banda(14, 18)}, {}, 14, 0, 0},
        {"a band of the whole day", {banda(5, 5)}, {}, 3, h(24), 0},
        {"across midnight into the next day", {banda(22, 0), banda(20, 22)}, {banda(0, 1), banda(1, 0)},
         21, h(4), 1},
        {"in the band that crosses midnight: the next day is not added",
         {banda(22, 0), banda(20, 22)}, {banda(0, 1)}, 23, h(1), 0},
        {"early in a band that crossed midnight the day before", {banda(22, 2)}, {}, 1, h(1), 0},
        {"the next day has no band from midnight", {banda(22, 0), banda(20, 22)}, {banda(5, 6)}, 21,
         h(3), 1},
        {"the next day is open all day", {banda(22, 0), banda(20, 22)}, {banda(7, 7)}, 21, h(27), 1},
        {"no bands", {}, {}, 12, -1, 0},
    };
    for (const CasoFranjas &c : casos) {
        SCOPED_TRACE(c.nombre);
        int veces = 0;
        // The lambda counts its calls, so each case also checks that the next day's bands are read
        // exactly vecesManana times, which is once only when the extension reaches midnight.
        EXPECT_EQ(resto_franjas(c.hoy, h(c.ahora), [&] {
                      ++veces;
                      return c.manana;
                  }),
                  c.resto);
        EXPECT_EQ(veces, c.vecesManana);
    }
}

TEST(TiempoPermitido, WhatTheBandsOfADayCoverFromMidnight)
{
    // resto_medianoche gives what the bands cover without a break from midnight on. The band 23–2
    // counts only its 2 h after midnight. Given 0–2 and 5–6, the gap stops it at 2 h. A day whose
    // first band starts at 5 gives 0. A whole-day band 8–8 gives 24 h.
    const struct {
        QList<Franja> bandas;
        qint64 resto;
    } casos[] = {
        {{banda(0, 3)}, h(3)},
        {{banda(23, 2)}, h(2)},
        {{banda(0, 2), banda(5, 6)}, h(2)},
        {{banda(5, 6)}, 0},
        {{banda(5, 6), banda(8, 8)}, h(24)},
        {{}, 0},
    };
    for (const auto &c : casos)
        EXPECT_EQ(resto_medianoche(c.bandas), c.resto);
}

struct CasoLimites
{
    const char *nombre;
    qint64 inicial;     // what the caller passes in (0 = no limit)
    Limites limites;    // seconds
    Usado usado;
    qint64 resto_ms;    // from the schedule: -1 none holds the time, 0 no schedule
    bool permitido;
    qint64 final;       // a afterwards (unchanged when refused)
};

TEST(TiempoPermitido, LimitsAndBandsNarrowWhatMayBeUsed)
{
    // Traces: for "the weekly limit leaves less", the day leaves 3600 − 3000 = 600 and the week
    // 7200 − 6900 = 300, and the smaller, 300, is taken. The fourth field switches only the daily
    // limit; the monthly limit applies with it false. A band of h(0.5) = 1,800,000 ms gives 1,800
    // s. A band of 7,200,999 ms truncates to 7,200 s.
    const CasoLimites casos[] = {
        {"nothing applies", 0, {}, {}, 0, true, 0},
        {"daily limit with 50 of 60 minutes used", 0, {3600, 0, 0, true}, {3000, 3000, 3000}, 0, true, 600},
        {"the daily limit switched off", 0, {3600, 0, 0, false}, {3600, 3600, 3600}, 0, true, 0},
        {"daily limit used up", 0, {3600, 0, 0, true}, {3600, 3600, 3600}, 0, false, 0},
        {"the weekly limit leaves less", 0, {3600, 7200, 0, true}, {3000, 6900, 6900}, 0, true, 300},
        {"the weekly limit used up", 0, {3600, 7200, 0, true}, {0, 7200, 7200}, 0, false, 0},
        {"the monthly limit leaves less", 0, {0, 0, 6000, false}, {0, 0, 5700}, 0, true, 300},
        {"the monthly limit used up", 0, {0, 0, 6000, false}, {0, 0, 6001}, 0, false, 0},
        {"a top-up's credit is narrowed by a weekly limit", 5000, {0, 7200, 0, false}, {0, 6900, 0},
         0, true, 300},
        {"a credit below what the week leaves stays", 100, {0, 7200, 0, false}, {0, 6900, 0}, 0, true, 100},
        {"the daily limit replaces the credit passed", 100, {3600, 0, 0, true}, {3000, 0, 0}, 0, true, 600},
        {"no band holds the time", 0, {}, {}, -1, false, 0},
        {"a band of five hours", 0, {}, {}, h(5), true, 18000},
        {"a band's milliseconds are cut", 0, {}, {}, 7200999, true, 7200},
        {"a band narrows a limit", 0, {3600, 0, 0, true}, {0, 0, 0}, h(0.5), true, 1800},
        {"a limit narrows a band", 0, {3600, 0, 0, true}, {3000, 0, 0}, h(5), true, 600},
        {"a refusal leaves the value passed", 4242, {0, 0, 60, false}, {0, 0, 60}, h(5), false, 4242},
    };
    for (const CasoLimites &c : casos) {
        SCOPED_TRACE(c.nombre);
        qint64 a = c.inicial;
        // permitido writes the seconds allowed into a only when it returns true. A credit passed
        // in stays when it is below what the week leaves (100), and is replaced by what the daily
        // limit leaves (100 becomes 600).
        EXPECT_EQ(permitido(a, c.resto_ms, c.limites, c.usado), c.permitido);
        EXPECT_EQ(a, c.final);
    }
}

TEST(TiempoPermitido, TheWeekStartsOnMondayAndTheMonthOnItsFirstDay)
{
    const struct {
        QDate hoy;
        int dia;
        int aLunes;
        int aPrimero;
    } casos[] = {
        {QDate(2026, 12, 16), 2, 2, 15},    // Wednesday
        {QDate(2026, 12, 20), 6, 6, 19},    // Sunday
        {QDate(2026, 12, 14), 0, 0, 13},    // Monday
        {QDate(2026, 12, 1), 1, 1, 0},      // Tuesday, the week began in November
        {QDate(2027, 2, 28), 6, 6, 27},
    };
    // dia_semana counts Monday as 0 through Sunday as 6. ventanas gives the day numbers of today,
    // of its week's Monday and of its month's first day, so each subtraction is the number of days
    // since that start. When the week began in the previous month, lunes lies before primero, as
    // the Tuesday row shows: 1 day back against 0.
    for (const auto &c : casos) {
        SCOPED_TRACE(c.hoy.toString(Qt::ISODate).toStdString());
        const Ventanas v = ventanas(c.hoy);
        EXPECT_EQ(dia_semana(c.hoy), c.dia);
        EXPECT_EQ(v.hoy, DayNumber::fromDate(c.hoy));
        EXPECT_EQ(v.hoy - v.lunes, c.aLunes);
        EXPECT_EQ(v.hoy - v.primero, c.aPrimero);
    }
}

} // namespace
