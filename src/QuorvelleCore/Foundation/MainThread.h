#pragma once

#include <utility>

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>

namespace qv {

/// True on the thread of the application object (or, before one exists, the thread that loaded QtCore).
bool isMainThread();

/// From any thread: `call(*target)` runs later on the main thread, when `target` still exists then. The pointer is
/// only read there, so the target may go meanwhile.
template <class T, class F>
void postToMain(QPointer<T> target, F&& call)
{
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [target = std::move(target), call = std::forward<F>(call)]() mutable {
            if (target)
                call(*target);
        },
        Qt::QueuedConnection);
}

}  // namespace qv

/// Programmer error when state owned by the main thread is touched elsewhere.
#define QV_ASSERT_MAIN_THREAD() Q_ASSERT_X(::qv::isMainThread(), Q_FUNC_INFO, "must run on the main thread")
