#include "WindowKit/ManualDelayScheduler.h"

#include <algorithm>

namespace qv::windowkit {

ManualDelayScheduler::ManualDelayScheduler() : m_state(std::make_shared<State>()) {}

ManualDelayScheduler::~ManualDelayScheduler() = default;

qv::Subscription ManualDelayScheduler::schedule(std::chrono::milliseconds delay, std::function<void()> task)
{
    const quint64 id = m_state->nextID++;
    m_state->tasks.emplace(id, Task{m_state->now + std::max(delay, std::chrono::milliseconds(0)), std::move(task)});
    return qv::Subscription([weak = std::weak_ptr<State>(m_state), id] {
        if (const auto state = weak.lock())
            state->tasks.erase(id);
    });
}

void ManualDelayScheduler::advance(std::chrono::milliseconds by)
{
    const auto state = m_state;
    const SteadyClock::time_point target = state->now + by;
    for (;;) {
        auto next = state->tasks.end();
        for (auto it = state->tasks.begin(); it != state->tasks.end(); ++it)
            if (it->second.due <= target && (next == state->tasks.end() || it->second.due < next->second.due))
                next = it;
        if (next == state->tasks.end())
            break;
        state->now = next->second.due;
        const std::function<void()> run = std::move(next->second.run);
        state->tasks.erase(next);
        run();
    }
    state->now = target;
}

SteadyClock::time_point ManualDelayScheduler::now() const
{
    return m_state->now;
}

SteadyNow ManualDelayScheduler::clock() const
{
    return [weak = std::weak_ptr<State>(m_state)] {
        const auto state = weak.lock();
        return state ? state->now : SteadyClock::time_point{};
    };
}

qsizetype ManualDelayScheduler::pendingCount() const
{
    return qsizetype(m_state->tasks.size());
}

}  // namespace qv::windowkit
