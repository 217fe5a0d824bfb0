#pragma once

#include <chrono>
#include <functional>

#include <QCoreApplication>
#include <QDeadlineTimer>

namespace qv::test {

/// Runs the event loop until `done` holds; false when `bound` passes first. The bound only limits how long a
/// failing test waits: it is generous because a loaded two-core machine running several display suites at once takes
/// many seconds to start a program or map a window.
inline bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds bound = std::chrono::seconds(60))
{
    QDeadlineTimer deadline(bound);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

}  // namespace qv::test
