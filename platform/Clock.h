#pragma once

#include <QDateTime>

// Time as the console sees it: monotonic milliseconds for counting, local date and time for
// what is shown and stored. Tests install a ManualClock.
class Clock
{
public:
    virtual ~Clock() = default;
    virtual qint64 monotonicMs() const = 0;
    virtual QDateTime now() const = 0;
    QDate today() const { return now().date(); }

    static Clock &current();
    // nullptr restores the system clock. The caller keeps ownership.
    static void set(Clock *clock);
};

class SystemClock : public Clock
{
public:
    qint64 monotonicMs() const override;
    QDateTime now() const override;
};

class ManualClock : public Clock
{
public:
    explicit ManualClock(const QDateTime &start = QDateTime(QDate(2026, 1, 5), QTime(10, 0)))
        : m_now(start) {}
    qint64 monotonicMs() const override { return m_ms; }
    QDateTime now() const override { return m_now; }
    // Moves both clocks forward.
    void advance(qint64 ms) { m_ms += ms; m_now = m_now.addMSecs(ms); }
    void setNow(const QDateTime &now) { m_now = now; }

private:
    qint64 m_ms = 1000000;
    QDateTime m_now;
};
