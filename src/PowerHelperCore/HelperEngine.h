#pragma once

#include <memory>
#include <mutex>

#include "PowerHelperCore/HelperPolicy.h"
#include "PowerHelperCore/SleepBlocker.h"

namespace qv::powerhelper {

/// The daemon's one owner of the keep-awake state: the policy behind a lock, its actions carried out on the
/// blocker with the lock held, so one decision and one blocker call run at a time. A refused engage shows in the
/// status and is retried while the policy wants to hold; a failed release is retried at the next event that
/// changes nothing. Lines go to "app.quorvelle.energy.helper".
class HelperEngine final {
public:
    HelperEngine(std::shared_ptr<SleepBlocker> blocker, QString build);

    HelperStatus status() const;
    bool releasePending() const;

    /// Clears a block an earlier run may have left.
    void start();
    void shutdown();

    HelperStatus hold(qint64 connection, const KeepAwakeRequest& request, BootTime now);
    HelperStatus withdraw(qint64 connection);
    void connectionClosed(qint64 connection);
    void tick(BootTime now);
    void sourceChanged(PowerSource source, std::optional<qint64> batteryPercent);
    void thermalChanged(ThermalState state, BootTime now);

private:
    void carryOut(std::optional<HelperPolicy::Action> action, const QString& reason);
    void engageStep(const QString& reason);
    void releaseStep(const QString& reason);

    mutable std::mutex m_mutex;
    std::shared_ptr<SleepBlocker> m_blocker;
    HelperPolicy m_policy;
    bool m_releasePending = false;
};

}  // namespace qv::powerhelper
