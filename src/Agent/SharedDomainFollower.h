#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <set>

#include <QList>
#include <QString>

#include "QuorvelleCore/Foundation/Subscription.h"

namespace qv::windowkit {
class DelayScheduler;
}

namespace qv::agent {

/// Takes up what other programs store in the shared domain: the modules they switch on or off are switched as the
/// user switches them in the agent, then the stored record is read back. A burst of changes is looked at once, and
/// after a look the next one waits `spacing`, so a program writing without end costs a few reads a second. Only a
/// module whose stored switch changed since it was last seen, and whose running state is not what is stored, is
/// switched: the agent's own writes, which come back here too, switch nothing, and a module left running by a
/// refused write or stopped by a failed start is not switched again by another program's unrelated change. Main
/// thread only.
class SharedDomainFollower final {
public:
    static constexpr std::chrono::milliseconds defaultSpacing{250};

    struct ModuleState {
        QString id;
        bool running = false;
    };

    struct Environment {
        /// The stored set of switched-on modules, read afresh.
        std::function<std::set<QString>()> storedEnabled;
        /// The registered modules in registration order, and whether each runs.
        std::function<QList<ModuleState>()> modules;
        /// The user's switch of one module.
        std::function<void(bool enabled, const QString& moduleID)> switchModule;
        /// Reads the stored record back after the switches of a look.
        std::function<void()> reload;
        /// Must outlive the follower.
        windowkit::DelayScheduler* scheduler = nullptr;
        std::chrono::milliseconds spacing = defaultSpacing;
    };

    explicit SharedDomainFollower(Environment environment);
    ~SharedDomainFollower();
    SharedDomainFollower(const SharedDomainFollower&) = delete;
    SharedDomainFollower& operator=(const SharedDomainFollower&) = delete;

    /// Modules are switched from now on (once the agent started them); what is stored now counts as seen. A later
    /// call changes nothing.
    void followModules();
    /// No more switches, and no look pending (the agent is stopping its modules).
    void stop();
    /// The agent stored the record itself: each module whose running state is the stored one has that switch seen.
    void storedHere();
    /// The shared domain may have changed: a look on a later main-loop turn.
    void domainChanged();

private:
    void look();
    void switchModules();
    void scheduleLook(std::chrono::milliseconds delay);

    Environment m_environment;
    bool m_following = false;
    bool m_stopped = false;
    /// A change came after the last look began.
    bool m_dirty = false;
    /// A look is due, or the spacing after the last one has not passed yet.
    Subscription m_pending;
    std::map<QString, bool> m_seen;
};

}  // namespace qv::agent
