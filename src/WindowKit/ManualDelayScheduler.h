#pragma once

#include <map>
#include <memory>

#include "QuorvelleCore/Foundation/Time.h"
#include "WindowKit/DelayScheduler.h"

namespace qv::windowkit {

/// Delays on a manual clock for tests and fixtures: nothing runs until advance() moves time past a
/// task's due time. Tasks due at the same instant run in the order they were scheduled.
class ManualDelayScheduler final : public DelayScheduler {
public:
    ManualDelayScheduler();
    ~ManualDelayScheduler() override;

    qv::Subscription schedule(std::chrono::milliseconds delay, std::function<void()> task) override;

    /// Moves the clock forward, running every task that falls due on the way at its own instant
    /// (tasks scheduled meanwhile included).
    void advance(std::chrono::milliseconds by);

    SteadyClock::time_point now() const;
    /// A clock function reading this scheduler's time.
    SteadyNow clock() const;
    qsizetype pendingCount() const;

private:
    struct Task {
        SteadyClock::time_point due;
        std::function<void()> run;
    };
    struct State {
        SteadyClock::time_point now{std::chrono::hours(1)};
        quint64 nextID = 0;
        std::map<quint64, Task> tasks;  // by scheduling order
    };

    std::shared_ptr<State> m_state;
};

}  // namespace qv::windowkit
