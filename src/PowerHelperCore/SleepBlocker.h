#pragma once

#include <optional>

#include "QuorvelleCore/Foundation/Expected.h"

namespace qv::powerhelper {

/// Why the blocker could not do what it was asked: -1 it could not ask, -2 no answer in time, -3 the check back
/// never agreed, a positive code the answer's own (see src/PowerHelperCore/README.md for logind's).
struct SleepBlockerError {
    static constexpr qint32 launchFailed = -1;
    static constexpr qint32 timedOut = -2;
    static constexpr qint32 readbackMismatch = -3;

    qint32 code = launchFailed;

    bool operator==(const SleepBlockerError&) const = default;
};

/// The one system-wide block of sleep. Calls block their caller until the system agrees or refuses.
class SleepBlocker {
public:
    virtual ~SleepBlocker() = default;

    [[nodiscard]] virtual qv::Expected<void, SleepBlockerError> engage() = 0;
    [[nodiscard]] virtual qv::Expected<void, SleepBlockerError> release() = 0;
    /// Absent when it cannot be read.
    virtual std::optional<bool> isEngaged() = 0;
};

}  // namespace qv::powerhelper
