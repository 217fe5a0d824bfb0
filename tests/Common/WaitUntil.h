#pragma once

#include <chrono>
#include <functional>

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTimer>

namespace qv::test {

/// Runs the event loop until `done` holds; false when `bound` passes first. The bound only limits how long a
/// failing test waits: it is generous because a loaded two-core machine running several display suites at once takes
/// many seconds to start a program or map a window.
///
/// The loop waits for events instead of spinning, so that the processors go to the programs the test waits for:
/// every event wakes it at once, and a tick wakes it for what no event announces here (a file, another process).
inline bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds bound = std::chrono::seconds(60))
{
    QDeadlineTimer deadline(bound);
    const bool canWait = QAbstractEventDispatcher::instance() != nullptr;
    QTimer tick;
    if (canWait)
        tick.start(std::chrono::milliseconds(5));
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        if (canWait)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        else
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

}  // namespace qv::test
