#pragma once

#include <chrono>
#include <memory>
#include <mutex>

#include <QDBusConnection>

#include "PowerHelperCore/SleepBlocker.h"
#include "QuorvelleCore/Foundation/UniqueFd.h"

namespace qv::powerhelper {

/// Blocks sleep with a logind block inhibitor on the system bus, and checks the result back in logind's list of
/// inhibitors. The lock lives as long as its descriptor, so a daemon that dies leaves no block behind. Calls block
/// their caller, as a tool run would.
class LogindSleepBlocker final : public SleepBlocker {
public:
    struct Timing {
        std::chrono::milliseconds callTimeout{10000};
        int attempts = 20;
        std::chrono::milliseconds pause{50};
    };

    /// "handle-lid-switch" too: logind lets a closed lid suspend past a "sleep" block by default.
    static constexpr const char* what = "sleep:handle-lid-switch";
    static constexpr const char* who = "Quorvelle";
    static constexpr const char* why = "manter acordado";
    static constexpr const char* mode = "block";

    explicit LogindSleepBlocker(QDBusConnection bus = QDBusConnection::systemBus());
    LogindSleepBlocker(QDBusConnection bus, Timing timing);
    ~LogindSleepBlocker() override;

    qv::Expected<void, SleepBlockerError> engage() override;
    qv::Expected<void, SleepBlockerError> release() override;
    std::optional<bool> isEngaged() override;

private:
    /// Whether logind lists a block inhibitor of ours that includes "sleep"; the error code when it cannot be asked.
    qv::Expected<bool, qint32> listsOurs();
    qv::Expected<void, SleepBlockerError> checkBack(bool wanted);

    QDBusConnection m_bus;
    Timing m_timing;
    std::mutex m_mutex;
    std::unique_ptr<qv::UniqueFd> m_lock;
};

/// The code of a logind error answer: 1 access refused, 2 logind not on the bus, 3 anything else; -1 when the
/// bus could not be reached, -2 when no answer came in time.
qint32 logindErrorCode(const QString& errorName);

}  // namespace qv::powerhelper
