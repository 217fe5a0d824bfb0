#pragma once

#include <functional>
#include <optional>

#include "QuorvelleCore/Foundation/Time.h"

namespace qv::notes {

/// Debounces the edits of one document: after a quiet period without changes the callback fires once, and
/// also once changes have kept coming for `longestWait` without such a pause, so that steady typing is saved
/// too. It owns no timer and reads no clock: the caller passes the time of each change and polls with the time
/// now. Main thread only.
class AutosaveScheduler final {
public:
    static constexpr SteadyClock::duration defaultLongestWait = std::chrono::seconds(3);

    AutosaveScheduler(SteadyClock::duration delay, std::function<void()> onFire,
                      SteadyClock::duration longestWait = defaultLongestWait);
    AutosaveScheduler(const AutosaveScheduler&) = delete;
    AutosaveScheduler& operator=(const AutosaveScheduler&) = delete;

    SteadyClock::duration delay() const { return m_delay; }
    SteadyClock::duration longestWait() const { return m_longestWait; }
    bool hasPendingChange() const { return m_lastChange.has_value(); }

    /// Restarts the quiet period.
    void textChanged(SteadyClock::time_point at);
    /// Fires when a change is pending and `delay` has passed since it (exactly `delay` fires), or when
    /// `longestWait` has passed since the first change not yet flushed.
    void flushIfDue(SteadyClock::time_point now);
    /// Fires at once when a change is pending. Owners call it before they let go of the scheduler.
    void flushNow();

private:
    void fire();

    SteadyClock::duration m_delay;
    std::function<void()> m_onFire;
    SteadyClock::duration m_longestWait;
    std::optional<SteadyClock::time_point> m_firstChange;
    std::optional<SteadyClock::time_point> m_lastChange;
};

}  // namespace qv::notes
