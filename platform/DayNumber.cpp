/*
 * Converts Qt dates and times to and from the stored forms: day numbers from a fixed epoch,
 * seconds since midnight, and REAL serials whose fraction is the part of the day.
 */
#include "DayNumber.h"

#include <cmath>

namespace {

constexpr qint64 kMsPerDay = 86400000;
constexpr int kSecondsPerDay = 86400;

QDate epoch()
{
    return QDate(1899, 12, 30);
}

} // namespace

namespace DayNumber {

int fromDate(const QDate &date)
{
    // An invalid date gives 0, which is also the epoch's own number.
    return date.isValid() ? int(epoch().daysTo(date)) : 0;
}

QDate toDate(int dayNumber)
{
    return epoch().addDays(dayNumber);
}

int secondsOfDay(const QTime &time)
{
    return time.isValid() ? time.msecsSinceStartOfDay() / 1000 : 0;
}

QTime timeOfDay(int seconds)
{
    // Values outside one day wrap around midnight.
    const int inDay = ((seconds % kSecondsPerDay) + kSecondsPerDay) % kSecondsPerDay;
    // For example -3600 becomes ((-3600 % 86400) + 86400) % 86400 = 82800, that is 23:00:00.
    return QTime::fromMSecsSinceStartOfDay(inDay * 1000);
}

double serial(const QDateTime &dateTime)
{
    if (!dateTime.isValid())
        return 0.0;
    // The serial counts the local date and clock time.
    const QDateTime local = dateTime.toLocalTime();
    return fromDate(local.date()) + double(local.time().msecsSinceStartOfDay()) / double(kMsPerDay);
}

QDateTime fromSerial(double serial)
{
    // Rounded to the millisecond: a fraction of a day is seldom exact in binary.
    const qint64 totalMs = std::llround(serial * double(kMsPerDay));
    qint64 days = totalMs / kMsPerDay;
    qint64 ms = totalMs % kMsPerDay;
    // Division truncates toward zero. For example -0.25 gives -21600000 ms, so days 0 and ms
    // -21600000, corrected here to day -1 and 64800000 ms: 18:00 on the day before the epoch.
    if (ms < 0) {
        ms += kMsPerDay;
        --days;
    }
    return QDateTime(epoch().addDays(days), QTime::fromMSecsSinceStartOfDay(int(ms)));
}

} // namespace DayNumber
