/*
 * Hands out one process-wide clock: the system clock unless another has been installed through
 * set.
 */
#include "Clock.h"

#include <QElapsedTimer>

namespace {
SystemClock systemClock;
Clock *installed = nullptr;
}

Clock &Clock::current()
{
    return installed ? *installed : systemClock;
}

void Clock::set(Clock *clock)
{
    installed = clock;
}

qint64 SystemClock::monotonicMs() const
{
    // The timer starts on the first call, so monotonic values count from first use.
    static QElapsedTimer timer = [] { QElapsedTimer t; t.start(); return t; }();
    return timer.elapsed();
}

QDateTime SystemClock::now() const
{
    return QDateTime::currentDateTime();
}
