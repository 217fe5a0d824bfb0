#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <type_traits>

#include <QAbstractEventDispatcher>
#include <QEventLoop>
#include <QFuture>
#include <QFutureWatcher>
#include <QTimer>

namespace qvctl {

/// Runs the event loop until `future` finishes (its continuations may need this thread) and gives its result.
template <class T>
T waitFor(const QFuture<T>& future)
{
    QEventLoop loop;
    QFutureWatcher<T> watcher;
    QObject::connect(&watcher, &QFutureWatcher<T>::finished, &loop, &QEventLoop::quit);
    watcher.setFuture(future);
    if (!future.isFinished())
        loop.exec();
    if constexpr (!std::is_void_v<T>)
        return future.result();
}

/// Runs the event loop until `done()` holds, or until `bound` has passed; whether it holds. The loop sleeps until
/// something comes (a posted answer, a timer, a socket) and asks `done` each time it has handled what came, before
/// it sleeps again: nothing spins, whatever the wait. `done` may only change through this thread's events.
inline bool runEventsUntil(const std::function<bool()>& done, std::optional<std::chrono::milliseconds> bound)
{
    if (done())
        return true;
    QEventLoop loop;
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, &loop, [&] {
        if (done())
            loop.quit();
    });
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    if (bound)
        limit.start(*bound);
    loop.exec();
    return done();
}

}  // namespace qvctl
