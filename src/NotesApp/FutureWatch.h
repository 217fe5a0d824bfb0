#pragma once

#include <utility>

#include <QFuture>
#include <QFutureWatcher>
#include <QObject>

namespace qv::notesapp {

/// Runs `done` with the future's result on the owner's thread once it finishes, unless the owner is gone by
/// then. (A continuation bound to a context object must not outlive it; a watcher owned by it cannot.)
template <class T, class F>
void whenFinished(const QFuture<T>& future, QObject* owner, F&& done)
{
    auto* watcher = new QFutureWatcher<T>(owner);
    QObject::connect(watcher, &QFutureWatcher<T>::finished, owner, [watcher, done = std::forward<F>(done)]() mutable {
        watcher->deleteLater();
        done(watcher->result());
    });
    watcher->setFuture(future);
}

}  // namespace qv::notesapp
