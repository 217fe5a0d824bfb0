#include "NotesCore/AutosaveScheduler.h"

namespace qv::notes {

AutosaveScheduler::AutosaveScheduler(SteadyClock::duration delay, std::function<void()> onFire,
                                     SteadyClock::duration longestWait)
    : m_delay(delay), m_onFire(std::move(onFire)), m_longestWait(longestWait)
{
}

void AutosaveScheduler::textChanged(SteadyClock::time_point at)
{
    if (!m_lastChange)
        m_firstChange = at;
    m_lastChange = at;
}

void AutosaveScheduler::flushIfDue(SteadyClock::time_point now)
{
    if (!m_lastChange)
        return;
    // Steady typing never pauses: it is written once it has gone on for the longest wait.
    if (now - *m_lastChange < m_delay && now - *m_firstChange < m_longestWait)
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
    m_firstChange.reset();
    if (m_onFire)
        m_onFire();
}

}  // namespace qv::notes
