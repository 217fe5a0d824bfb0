#pragma once

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <type_traits>

#include "QuorvelleCore/Foundation/IoPool.h"

namespace qv::explorer {

/// Runs an operation on the I/O pool against a time limit. The caller gets the operation's value when it comes in
/// time, and none at the time-out or when the caller's own token is raised; it never waits for the loser. The
/// operation runs with a stop token of its own, raised as soon as the caller has its answer, and ends on its own.
class TimeoutRace final {
public:
    TimeoutRace() = delete;

    /// `operation(std::stop_token)` gives a T. When T is itself optional, an empty T comes back as a present,
    /// empty value, distinct from the none of a time-out. Durations of zero or less time out at once unless the
    /// value is already there.
    template <class F, class T = std::invoke_result_t<std::decay_t<F>, std::stop_token>>
    static std::optional<T> run(std::chrono::nanoseconds within, F&& operation, std::stop_token stop)
    {
        auto arbiter = std::make_shared<Arbiter<T>>();
        IoJob<void> work = runIo(
            [arbiter, op = std::forward<F>(operation)](std::stop_token own) mutable { arbiter->settle(op(own)); });
        // Dropping `work` on return raises the operation's token; the pool thread ends it later.
        return arbiter->await(deadline(within), stop);
    }

    /// The same race on the I/O pool for callers on the GUI thread: the value arrives through the job's future,
    /// and dropping the job stops the race and the operation.
    template <class F, class T = std::invoke_result_t<std::decay_t<F>, std::stop_token>>
    static IoJob<std::optional<T>> start(std::chrono::nanoseconds within, F&& operation)
    {
        return runIo([within, op = std::forward<F>(operation)](std::stop_token stop) mutable {
            return run(within, std::move(op), stop);
        });
    }

private:
    template <class T>
    class Arbiter {
    public:
        void settle(T value)
        {
            {
                std::lock_guard lock(m_mutex);
                if (m_value)
                    return;
                m_value.emplace(std::move(value));
            }
            m_settled.notify_all();
        }

        std::optional<T> await(std::chrono::steady_clock::time_point deadline, std::stop_token stop)
        {
            std::unique_lock lock(m_mutex);
            // The first side to settle wins: a value already there is handed over even to a stopped caller.
            m_settled.wait_until(lock, stop, deadline, [this] { return m_value.has_value(); });
            return std::move(m_value);
        }

    private:
        std::mutex m_mutex;
        std::condition_variable_any m_settled;
        std::optional<T> m_value;
    };

    static std::chrono::steady_clock::time_point deadline(std::chrono::nanoseconds within)
    {
        // Bounded so that "hours" or a huge duration never overflows the clock's range.
        constexpr auto longest = std::chrono::nanoseconds(std::chrono::hours(24 * 365 * 100));
        const auto now = std::chrono::steady_clock::now();
        return now + std::clamp(within, std::chrono::nanoseconds::zero(), longest);
    }
};

}  // namespace qv::explorer
