#pragma once

#include <type_traits>
#include <utility>

#include <QFuture>
#include <QString>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

namespace qv {

/// Ordered slow work (draft files, a device session, capture): jobs run one at a time, in submission
/// order, on a dedicated thread. Destroying the executor waits for the running and queued jobs.
/// Never block on a returned future with waitForFinished(): Qt then takes a job that has not started out of the
/// queue and runs it on the waiting thread, ahead of and beside earlier jobs. Wait on a promise of your own, or
/// watch the future.
class SerialExecutor final {
public:
    explicit SerialExecutor(const QString& name = {})
    {
        m_pool.setMaxThreadCount(1);
        m_pool.setObjectName(name);
        m_pool.setExpiryTimeout(-1);
    }
    ~SerialExecutor() { m_pool.waitForDone(); }
    SerialExecutor(const SerialExecutor&) = delete;
    SerialExecutor& operator=(const SerialExecutor&) = delete;

    template <class F>
    auto run(F&& job) -> QFuture<std::invoke_result_t<std::decay_t<F>>>
    {
        return QtConcurrent::run(&m_pool, std::forward<F>(job));
    }

    /// Blocks until every submitted job has finished. For shutdown and tests.
    void waitForIdle() { m_pool.waitForDone(); }

private:
    QThreadPool m_pool;
};

}  // namespace qv
