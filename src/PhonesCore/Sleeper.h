#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <QObject>

#include "QuorvelleCore/Foundation/BootClock.h"

namespace qv::phonescore {

/// How a wait ended: its time ran out, or it was called off before.
enum class WaitEnd { elapsed, cancelled };

/// Waits for a duration without a thread: the caller hands over what is to run once the time is up (or once the
/// wait was called off) and goes on. Thousands of waits cost thousands of queued callbacks. A callback runs
/// exactly once, never under a lock of the caller's; it must be quick and never block.
class Sleeper {
public:
    using Duration = std::chrono::nanoseconds;
    using Callback = std::function<void(WaitEnd)>;

    Sleeper() = default;
    virtual ~Sleeper() = default;
    Sleeper(const Sleeper&) = delete;
    Sleeper& operator=(const Sleeper&) = delete;

    virtual void sleep(Duration duration, Callback done) = 0;
    /// The same, `done` run on `receiver`'s thread through its event loop; nothing runs once the receiver is gone.
    void sleep(Duration duration, QObject* receiver, Callback done);
};

/// The phones' timers on the continuous clock (`qv::BootClock`): a wait started before a suspend ends after the
/// time it was given, the suspended time counted. One thread serves every wait, sleeping on a `timerfd` of
/// `CLOCK_BOOTTIME`, and runs the callbacks on itself, earliest deadline first and in arrival order among equal
/// ones. Destroying it calls every wait still queued off (`cancelled`) and joins the thread.
class ContinuousSleeper final : public Sleeper {
public:
    ContinuousSleeper();
    ~ContinuousSleeper() override;

    /// The process's one service, made on first use.
    static std::shared_ptr<ContinuousSleeper> shared();

    using Sleeper::sleep;
    /// A negative duration counts as none; one past the clock's range waits until the end of time.
    void sleep(Duration duration, Callback done) override;

private:
    struct Wait {
        BootTime deadline;
        quint64 order;
        Callback done;
    };

    void serve(std::stop_token stop);
    void wake();

    std::mutex m_mutex;
    std::vector<Wait> m_waits;  // a heap on (deadline, order), earliest at the front
    quint64 m_arrivals = 0;
    int m_timerFd = -1;
    int m_wakeFd = -1;
    std::jthread m_thread;
};

/// A sleeper that tests release by hand; production code never builds one. Waits are kept in arrival order,
/// whatever their durations, until `fireAll` or `cancelAll`.
class ManualSleeper final : public Sleeper {
public:
    using Sleeper::sleep;
    void sleep(Duration duration, Callback done) override;

    /// Waits now queued.
    qsizetype pending() const;
    /// Takes every queued wait and runs them as elapsed, in arrival order, on the calling thread; waits that arrive
    /// meanwhile stay for the next call. Returns how many ran.
    qsizetype fireAll();
    /// The same, as called off.
    qsizetype cancelAll();
    /// Runs the oldest queued wait alone as elapsed; false when none waits.
    bool fireOldest();
    /// Blocks until at least `count` waits are queued, or the bound passes; false then.
    bool waitForPending(qsizetype count, std::chrono::milliseconds bound = std::chrono::seconds(60)) const;

private:
    qsizetype releaseAll(WaitEnd end);

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_arrived;
    std::vector<Callback> m_waiting;
};

}  // namespace qv::phonescore
