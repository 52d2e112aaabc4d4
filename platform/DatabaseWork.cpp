/*
 * Process-wide counters record running bulk writes and parted reads; each guard raises its counter
 * when built and lowers it when destroyed. defersSaves times each stretch of bulk writing from the
 * window thread's first question about it.
 */
#include "DatabaseWork.h"

#include "Clock.h"

#include <atomic>

namespace {

std::atomic<int> s_writing{0};
// Counts the stretches of bulk writing: a new one starts a new wait.
std::atomic<quint64> s_stretch{0};
std::atomic<int> s_reading{0};

// Window thread only.
quint64 s_seenStretch = 0;
qint64 s_seenAtMs = 0;

} // namespace

BulkWrite::BulkWrite()
{
    // Only the first of overlapping bulk writes starts a new stretch, so later ones join its
    // deferral window.
    if (s_writing.fetch_add(1) == 0)
        s_stretch.fetch_add(1);
}

BulkWrite::~BulkWrite()
{
    s_writing.fetch_sub(1);
}

bool BulkWrite::defersSaves()
{
    if (s_writing.load() == 0)
        return false;
    const qint64 now = Clock::current().monotonicMs();
    const quint64 stretch = s_stretch.load();
    if (stretch != s_seenStretch) {
        s_seenStretch = stretch;
        s_seenAtMs = now;
    }
    return now - s_seenAtMs < kMaxDeferMs;
}

PartedRead::PartedRead()
{
    s_reading.fetch_add(1);
}

PartedRead::~PartedRead()
{
    s_reading.fetch_sub(1);
}

bool PartedRead::running()
{
    return s_reading.load() > 0;
}
