#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace qv::explorer {

/// Turns a burst of change signals into one emission, a window after the burst's first signal; later signals of
/// the burst neither extend nor move the deadline, so a steady stream gives one emission per window. Used on the
/// main thread.
class Coalescer final {
public:
    /// Seconds on one clock; the production clock is the steady one, so a step of the wall clock (NTP, a manual
    /// change) cannot hold back an emission.
    using Now = std::function<double()>;
    /// Runs the action once `delay` seconds have passed.
    using Schedule = std::function<void(double delay, std::function<void()> action)>;

    Coalescer(std::chrono::nanoseconds window, Now now, Schedule schedule, std::function<void()> emit);
    ~Coalescer();
    Coalescer(const Coalescer&) = delete;
    Coalescer& operator=(const Coalescer&) = delete;

    /// The steady clock in seconds.
    static Now systemNow();
    /// A single-shot timer on the main thread; the delay is bounded to what a timer takes.
    static Schedule mainQueueSchedule();

    /// A change that happened at `time`, a reading of the coalescer's clock.
    void signal(double time);
    /// Emits at once when a burst is pending and its window has passed at `time`.
    void flushIfDue(double time);
    /// Forgets the pending burst; a flush already scheduled then finds nothing to emit.
    void cancel();
    double window() const { return m_window; }

private:
    void scheduledFlush();
    void scheduleFlush(double delay);

    double m_window;
    std::function<void()> m_emit;
    Now m_now;
    Schedule m_schedule;
    std::optional<double> m_pendingSince;
    bool m_scheduled = false;
    // Flush callbacks hold this weakly and do nothing once the coalescer is gone.
    std::shared_ptr<Coalescer*> m_self;
};

}  // namespace qv::explorer
