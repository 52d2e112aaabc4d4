#pragma once

#include <QEventLoop>
#include <QMetaObject>

#include <functional>
#include <thread>

// Runs work on a thread of its own and returns once it has ended, while the calling thread's
// event loop goes on: windows paint, timers fire, and what the work posts back (a queued
// QMetaObject::invokeMethod) is handled as it comes, before this returns. The work must never
// wait for the calling thread, nor touch its objects but by posting.
inline void runOffThread(const std::function<void()> &work)
{
    QEventLoop loop;
    std::thread worker([&] {
        work();
        // Queued behind everything the work has posted.
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    // Only an application that quits ends the loop before the work: it is waited for, as it
    // waits for nothing here.
    worker.join();
}
