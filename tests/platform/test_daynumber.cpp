/*
 * Checks the DayNumber conversions between Qt dates and times and plain numbers: whole days
 * counted from 30 December 1899, seconds since midnight, and a serial that adds the time of day as
 * a fraction of a day. Each table is checked in both directions, so a case fails if either
 * conversion is off.
 */
#include "DayNumber.h"

#include <gtest/gtest.h>

namespace {

TEST(DayNumber, CountsDaysFromTheLastDaysOf1899)
{
    // Day 0 is 1899-12-30, so 1900-01-01 is day 2 and earlier dates go negative. 1900-03-01 is day
    // 61, which shows that no 29 February 1900 is counted.
    const struct
    {
        QDate date;
        int day;
    } cases[] = {
        {QDate(1899, 12, 30), 0},
        {QDate(1899, 12, 31), 1},
        {QDate(1900, 1, 1), 2},
        {QDate(1900, 3, 1), 61},
        {QDate(2000, 2, 29), 36585},
        {QDate(2026, 12, 12), 46368},
        {QDate(1899, 12, 29), -1},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(DayNumber::fromDate(c.date), c.day) << c.date.toString(Qt::ISODate).toStdString();
        EXPECT_EQ(DayNumber::toDate(c.day), c.date) << c.day;
    }
}

TEST(DayNumber, TimesOfDayAreSecondsSinceMidnight)
{
    const struct
    {
        QTime time;
        int seconds;
    } cases[] = {
        {QTime(0, 0), 0},
        {QTime(8, 0), 28800},
        {QTime(12, 30, 15), 45015},
        {QTime(23, 59, 59), 86399},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(DayNumber::secondsOfDay(c.time), c.seconds);
        EXPECT_EQ(DayNumber::timeOfDay(c.seconds), c.time);
    }
    // Milliseconds are dropped, not rounded. Seconds outside one day wrap around it: 86400 is
    // midnight again, and -1 is the last second of the day.
    EXPECT_EQ(DayNumber::secondsOfDay(QTime(10, 0, 0, 999)), 36000);
    EXPECT_EQ(DayNumber::timeOfDay(86400), QTime(0, 0));
    EXPECT_EQ(DayNumber::timeOfDay(-1), QTime(23, 59, 59));
}

TEST(DayNumber, SerialsCarryTheTimeAsAFractionOfTheDay)
{
    const QDateTime morning(QDate(2026, 12, 12), QTime(6, 0));
    // 6:00 is a quarter of a day, so the serial is day 46368 plus 0.25.
    EXPECT_DOUBLE_EQ(DayNumber::serial(morning), 46368.25);
    EXPECT_EQ(DayNumber::fromSerial(46368.25), morning);
    EXPECT_DOUBLE_EQ(DayNumber::serial(QDateTime(QDate(1899, 12, 30), QTime(12, 0))), 0.5);
    EXPECT_EQ(DayNumber::fromSerial(2.0), QDateTime(QDate(1900, 1, 1), QTime(0, 0)));

    // These must round trip to the millisecond. They include a time just before midnight and a
    // date before day 0, whose serial is below zero.
    const QDateTime roundTrips[] = {
        QDateTime(QDate(2026, 12, 12), QTime(23, 59, 59, 999)),
        QDateTime(QDate(2026, 12, 12), QTime(0, 0, 0, 1)),
        QDateTime(QDate(2008, 2, 29), QTime(13, 14, 15, 161)),
        QDateTime(QDate(1899, 12, 28), QTime(18, 0)),
    };
    for (const QDateTime &dt : roundTrips)
        EXPECT_EQ(DayNumber::fromSerial(DayNumber::serial(dt)), dt) << dt.toString(Qt::ISODateWithMs).toStdString();

    // Less than half a millisecond before midnight is the next day.
    EXPECT_EQ(DayNumber::fromSerial(46368.0 + 1.0 - 1e-9), QDateTime(QDate(2026, 12, 13), QTime(0, 0)));
}

} // namespace
