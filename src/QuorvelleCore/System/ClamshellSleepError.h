#pragma once

#include <cerrno>

namespace qv {

/// A failure to reach the power-management service, with its errno.
struct ClamshellSleepError {
    int code = 0;

    bool operator==(const ClamshellSleepError&) const = default;

    static constexpr ClamshellSleepError noConnection() { return ClamshellSleepError{ENOTCONN}; }
};

}  // namespace qv
