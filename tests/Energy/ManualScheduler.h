#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include "Energy/EnergyScheduler.h"

namespace qv::energy::test {

/// Time advanced by hand; it remembers every delay and interval it was asked for.
class ManualScheduler final : public EnergyScheduler {
public:
    using ms = std::chrono::milliseconds;

    Subscription once(ms delay, std::function<void()> task) override { return add(delay, false, std::move(task)); }
    Subscription every(ms interval, std::function<void()> task) override
    {
        return add(interval, true, std::move(task));
    }

    /// Runs every task that falls due up to now + `by`, in time order, tasks added meanwhile included.
    void advance(ms by)
    {
        const ms target = m_state->now + by;
        for (;;) {
            std::shared_ptr<Task> due;
            for (const auto& t : m_state->tasks) {
                if (t->live && t->due <= target && (!due || t->due < due->due))
                    due = t;
            }
            if (!due)
                break;
            m_state->now = due->due;
            if (due->repeats)
                due->due += due->interval;
            else
                due->live = false;
            auto task = due->task;
            task();
        }
        m_state->now = target;
    }

    const std::vector<ms>& onceDelays() const { return m_state->onceDelays; }
    const std::vector<ms>& everyIntervals() const { return m_state->everyIntervals; }
    /// Intervals of the repeating tasks still running.
    std::vector<ms> liveIntervals() const
    {
        std::vector<ms> out;
        for (const auto& t : m_state->tasks)
            if (t->live && t->repeats)
                out.push_back(t->interval);
        return out;
    }
    int liveOnce() const
    {
        int n = 0;
        for (const auto& t : m_state->tasks)
            n += t->live && !t->repeats ? 1 : 0;
        return n;
    }

private:
    struct Task {
        ms due;
        ms interval;
        bool repeats;
        std::function<void()> task;
        bool live = true;
    };
    struct State {
        ms now{0};
        std::vector<std::shared_ptr<Task>> tasks;
        std::vector<ms> onceDelays;
        std::vector<ms> everyIntervals;
    };

    Subscription add(ms delay, bool repeats, std::function<void()> task)
    {
        (repeats ? m_state->everyIntervals : m_state->onceDelays).push_back(delay);
        auto t = std::make_shared<Task>(Task{m_state->now + delay, delay, repeats, std::move(task)});
        m_state->tasks.push_back(t);
        return Subscription([weak = std::weak_ptr<Task>(t)] {
            if (auto task = weak.lock())
                task->live = false;
        });
    }

    std::shared_ptr<State> m_state = std::make_shared<State>();
};

}  // namespace qv::energy::test
