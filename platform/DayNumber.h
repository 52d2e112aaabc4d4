#pragma once

#include <QDate>
#include <QDateTime>
#include <QTime>

// Dates as integer day numbers counted from 1899-12-30 (local dates), times of day as seconds
// since midnight, date-times as REAL day serials (day number + fraction of the day).
namespace DayNumber {

int fromDate(const QDate &date);
QDate toDate(int dayNumber);
int secondsOfDay(const QTime &time);
QTime timeOfDay(int seconds);
double serial(const QDateTime &dateTime);
QDateTime fromSerial(double serial);

} // namespace DayNumber
