#pragma once

#include <chrono>
#include <memory>
#include <stop_token>
#include <type_traits>
#include <utility>

#include <QFuture>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

namespace qv {

/// The pool for blocking I/O (file system, phones, decoding). Never the GUI thread; a high thread cap
/// so that one slow device does not starve the others.
QThreadPool& ioThreadPool();

/// For a program's main once its event loop returned, before the application object and the statics go: a job still
/// running on the I/O pool or Qt's shared one would use them as they are destroyed (a codec library's tables among
/// them) and crash the exit. Queued jobs are dropped and running ones get `grace`. A job still running then (a read
/// hanging on a dead network mount) does not hold the end: the process ends at once with `status`, its output
/// flushed, no static destroyed. Otherwise gives `status` back.
int finishPoolJobsBeforeExit(int status, std::chrono::milliseconds grace = std::chrono::seconds(2));

/// A job on the I/O pool that can be asked to stop. Destroying the handle asks the job to stop;
/// the job sees it through its std::stop_token and returns early.
template <class T>
class IoJob final {
public:
    IoJob() = default;
    IoJob(QFuture<T> future, std::stop_source stop) : m_future(std::move(future)), m_stop(std::move(stop)) {}
    IoJob(IoJob&&) noexcept = default;
    IoJob& operator=(IoJob&& other) noexcept
    {
        if (this != &other) {
            requestStop();
            m_future = std::move(other.m_future);
            m_stop = std::move(other.m_stop);
        }
        return *this;
    }
    IoJob(const IoJob&) = delete;
    IoJob& operator=(const IoJob&) = delete;
    ~IoJob() { requestStop(); }

    const QFuture<T>& future() const { return m_future; }
    void requestStop() { m_stop.request_stop(); }
    std::stop_token stopToken() const { return m_stop.get_token(); }

private:
    QFuture<T> m_future;
    std::stop_source m_stop{std::nostopstate};
};

/// Runs `job(std::stop_token)` on the I/O pool.
template <class F>
auto runIo(F&& job) -> IoJob<std::invoke_result_t<std::decay_t<F>, std::stop_token>>
{
    using R = std::invoke_result_t<std::decay_t<F>, std::stop_token>;
    std::stop_source source;
    auto future = QtConcurrent::run(
        &ioThreadPool(), [token = source.get_token(), f = std::forward<F>(job)]() mutable { return f(token); });
    return IoJob<R>(std::move(future), std::move(source));
}

}  // namespace qv
