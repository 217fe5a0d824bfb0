#pragma once

#include <optional>
#include <type_traits>
#include <utility>

#include <QFuture>
#include <QFutureWatcher>
#include <QObject>

namespace qv {

/// Runs `done` on the owner's thread once the future finishes, unless the owner is gone by then, with the
/// result (none for a future cancelled without one): a watcher owned by the owner cannot outlive it, which a
/// continuation bound to a context object may.
template <class T, class F>
void whenFinished(const QFuture<T>& future, QObject* owner, F&& done)
{
    auto* watcher = new QFutureWatcher<T>(owner);
    QObject::connect(watcher, &QFutureWatcher<T>::finished, owner, [watcher, done = std::forward<F>(done)]() mutable {
        watcher->deleteLater();
        if constexpr (std::is_void_v<T>) {
            done();
        } else {
            std::optional<T> result;
            if (watcher->future().resultCount() > 0)
                result.emplace(watcher->result());
            done(std::as_const(result));
        }
    });
    watcher->setFuture(future);
}

}  // namespace qv
