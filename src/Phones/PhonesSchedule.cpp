#include "Phones/PhonesSchedule.h"

#include <algorithm>
#include <map>
#include <utility>

#include <QObject>
#include <QPointer>

#include "PhonesCore/Sleeper.h"

namespace qv::phones {

Schedule continuousSchedule(QObject* receiver)
{
    QPointer<QObject> target(receiver);
    return [target](std::chrono::nanoseconds delay, std::function<void()> action) {
        if (!target)
            return;
        phonescore::ContinuousSleeper::shared()->sleep(delay, target.data(),
                                                       [action = std::move(action)](phonescore::WaitEnd) { action(); });
    };
}

struct ManualSchedule::State {
    std::chrono::nanoseconds now{0};
    quint64 nextOrder = 0;
    std::map<std::pair<std::chrono::nanoseconds, quint64>, std::function<void()>> waiting;
    std::vector<std::chrono::nanoseconds> requested;
};

ManualSchedule::ManualSchedule() : m_state(std::make_shared<State>()) {}

Schedule ManualSchedule::schedule() const
{
    std::weak_ptr<State> weak = m_state;
    return [weak](std::chrono::nanoseconds delay, std::function<void()> action) {
        const auto state = weak.lock();
        if (!state)
            return;
        state->requested.push_back(delay);
        state->waiting.emplace(std::pair(state->now + std::max(delay, std::chrono::nanoseconds(0)), state->nextOrder++),
                               std::move(action));
    };
}

void ManualSchedule::advance(std::chrono::nanoseconds by)
{
    const auto until = m_state->now + by;
    while (!m_state->waiting.empty() && m_state->waiting.begin()->first.first <= until) {
        auto due = m_state->waiting.begin();
        m_state->now = std::max(m_state->now, due->first.first);
        auto action = std::move(due->second);
        m_state->waiting.erase(due);
        action();
    }
    m_state->now = until;
}

std::chrono::nanoseconds ManualSchedule::now() const
{
    return m_state->now;
}

std::vector<std::chrono::nanoseconds> ManualSchedule::requested() const
{
    return m_state->requested;
}

std::vector<std::chrono::nanoseconds> ManualSchedule::pending() const
{
    std::vector<std::chrono::nanoseconds> due;
    for (const auto& [key, action] : m_state->waiting)
        due.push_back(key.first);
    return due;
}

}  // namespace qv::phones
