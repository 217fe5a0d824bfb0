#include "NotesCore/AutosaveScheduler.h"

namespace qv::notes {

AutosaveScheduler::AutosaveScheduler(SteadyClock::duration delay, std::function<void()> onFire)
    : m_delay(delay), m_onFire(std::move(onFire))
{
}

void AutosaveScheduler::textChanged(SteadyClock::time_point at)
{
    m_lastChange = at;
}

void AutosaveScheduler::flushIfDue(SteadyClock::time_point now)
{
    if (!m_lastChange || now - *m_lastChange < m_delay)
        return;
    fire();
}

void AutosaveScheduler::flushNow()
{
    if (m_lastChange)
        fire();
}

void AutosaveScheduler::fire()
{
    // Cleared first: a change made by the callback starts a new period instead of being lost.
    m_lastChange.reset();
    if (m_onFire)
        m_onFire();
}

}  // namespace qv::notes
