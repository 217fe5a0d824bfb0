#include "PowerHelperCore/RecordingSleepBlocker.h"

namespace qv::powerhelper {

qv::Expected<void, SleepBlockerError> RecordingSleepBlocker::engage()
{
    const std::lock_guard lock(m_mutex);
    m_calls.append(QStringLiteral("engage"));
    if (m_engageError)
        return qv::Unexpected(*m_engageError);
    m_engaged = true;
    return {};
}

qv::Expected<void, SleepBlockerError> RecordingSleepBlocker::release()
{
    const std::lock_guard lock(m_mutex);
    m_calls.append(QStringLiteral("release"));
    if (m_releaseError)
        return qv::Unexpected(*m_releaseError);
    m_engaged = false;
    return {};
}

std::optional<bool> RecordingSleepBlocker::isEngaged()
{
    const std::lock_guard lock(m_mutex);
    return m_engaged;
}

QStringList RecordingSleepBlocker::calls() const
{
    const std::lock_guard lock(m_mutex);
    return m_calls;
}

void RecordingSleepBlocker::clearCalls()
{
    const std::lock_guard lock(m_mutex);
    m_calls.clear();
}

void RecordingSleepBlocker::setEngageError(std::optional<SleepBlockerError> error)
{
    const std::lock_guard lock(m_mutex);
    m_engageError = error;
}

void RecordingSleepBlocker::setReleaseError(std::optional<SleepBlockerError> error)
{
    const std::lock_guard lock(m_mutex);
    m_releaseError = error;
}

}  // namespace qv::powerhelper
