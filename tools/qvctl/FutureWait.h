#pragma once

#include <type_traits>

#include <QEventLoop>
#include <QFuture>
#include <QFutureWatcher>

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

}  // namespace qvctl
