#pragma once

#include <mutex>

#include <QStringList>

#include "PowerHelperCore/SleepBlocker.h"

namespace qv::powerhelper {

/// A blocker in memory: records "engage" and "release" for every call, failed ones included, and fails with the
/// error it is given. Thread-safe.
class RecordingSleepBlocker final : public SleepBlocker {
public:
    qv::Expected<void, SleepBlockerError> engage() override;
    qv::Expected<void, SleepBlockerError> release() override;
    std::optional<bool> isEngaged() override;

    QStringList calls() const;
    void clearCalls();
    void setEngageError(std::optional<SleepBlockerError> error);
    void setReleaseError(std::optional<SleepBlockerError> error);

private:
    mutable std::mutex m_mutex;
    QStringList m_calls;
    bool m_engaged = false;
    std::optional<SleepBlockerError> m_engageError;
    std::optional<SleepBlockerError> m_releaseError;
};

}  // namespace qv::powerhelper
