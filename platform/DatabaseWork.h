#pragma once

#include <QtGlobal>

// The console's own long work with the database on another thread, marked while it runs, so
// that the window thread's periodic saves (the tick's, the minute's, the print monitor's) make
// way for it instead of waiting for it or reporting a lock of another program.

// Work that writes a great deal to disk: a reindex, a compaction, a copy of the database. The
// saves are put off meanwhile: a commit waits until the disk has taken everything written
// before it, and behind such work that holds the window thread far longer than a tick. After
// kMaxDeferMs of it they are written again whatever the wait, so that a crash meanwhile loses
// no more than that.
class BulkWrite
{
public:
    BulkWrite();
    ~BulkWrite();
    BulkWrite(const BulkWrite &) = delete;
    BulkWrite &operator=(const BulkWrite &) = delete;

    // Asked on the window thread: whether its periodic saves wait now. The time is counted on
    // Clock::current() from the first time it is asked while such work runs.
    static bool defersSaves();

    static constexpr qint64 kMaxDeferMs = 30000;
};

// A read in short parts on a connection of its own (a report's rows), each part a statement let
// go before the next. A save that must not wait for a lock waits meanwhile for the end of the
// part being read, at most kPartWaitMs, instead of failing at once (NoBusyWait); one that fails
// all the same is tried again as usual, but not told as another program's lock.
class PartedRead
{
public:
    PartedRead();
    ~PartedRead();
    PartedRead(const PartedRead &) = delete;
    PartedRead &operator=(const PartedRead &) = delete;

    static bool running();
    // Whether a save refused on a lock (busy) met such a read, not another program: it is tried
    // again as usual, but not told as another program's lock.
    static bool explains(bool busy) { return busy && running(); }

    static constexpr int kPartWaitMs = 50;
};
