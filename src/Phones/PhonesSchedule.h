#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

class QObject;

namespace qv::phones {

/// The phones' timer service: runs an action once after a duration, on the main thread. Production counts on the
/// continuous clock, so a wait started before a suspend ends after the time it was given; tests drive a manual one.
using Schedule = std::function<void(std::chrono::nanoseconds delay, std::function<void()> action)>;

/// The production service: `ContinuousSleeper::shared()`, delivered on `receiver`'s thread. The action also runs when
/// the wait ends early; nothing runs once the receiver is gone.
Schedule continuousSchedule(QObject* receiver);

/// A timer service on a manual clock for tests and qvctl: nothing runs until `advance` moves time past an action's
/// due time; actions due at the same instant run in the order they were scheduled. Main thread only.
class ManualSchedule final {
public:
    ManualSchedule();

    /// The service to hand over; it outlives this object harmlessly (its actions then never run).
    Schedule schedule() const;
    /// Moves the clock forward, running every action that falls due on the way at its own instant, those scheduled
    /// meanwhile included.
    void advance(std::chrono::nanoseconds by);
    /// The clock, from 0.
    std::chrono::nanoseconds now() const;
    /// The delays asked for so far, in order.
    std::vector<std::chrono::nanoseconds> requested() const;
    /// When each waiting action falls due, earliest first.
    std::vector<std::chrono::nanoseconds> pending() const;

    struct State;

private:
    std::shared_ptr<State> m_state;
};

}  // namespace qv::phones
