#include "Agent/SharedDomainFollower.h"

#include "QuorvelleCore/Foundation/MainThread.h"
#include "WindowKit/DelayScheduler.h"

namespace qv::agent {

SharedDomainFollower::SharedDomainFollower(Environment environment) : m_environment(std::move(environment)) {}

SharedDomainFollower::~SharedDomainFollower() = default;

void SharedDomainFollower::followModules()
{
    QV_ASSERT_MAIN_THREAD();
    if (m_following || m_stopped)
        return;
    m_following = true;
    const std::set<QString> stored = m_environment.storedEnabled();
    for (const ModuleState& module : m_environment.modules())
        m_seen[module.id] = stored.contains(module.id);
}

void SharedDomainFollower::stop()
{
    m_stopped = true;
    m_following = false;
    m_pending.cancel();
}

void SharedDomainFollower::storedHere()
{
    QV_ASSERT_MAIN_THREAD();
    if (!m_following)
        return;
    const std::set<QString> stored = m_environment.storedEnabled();
    for (const ModuleState& module : m_environment.modules()) {
        const bool on = stored.contains(module.id);
        // A switch stored here that the module does not follow (a refused write, a failed start) stays unseen,
        // so that another program's change merged into the same record is still taken up.
        if (on == module.running)
            m_seen[module.id] = on;
    }
}

void SharedDomainFollower::domainChanged()
{
    QV_ASSERT_MAIN_THREAD();
    if (m_stopped)
        return;
    m_dirty = true;
    if (m_pending.isActive())
        return;
    scheduleLook(std::chrono::milliseconds(0));
}

void SharedDomainFollower::scheduleLook(std::chrono::milliseconds delay)
{
    m_pending = m_environment.scheduler->schedule(delay, [this] { look(); });
}

void SharedDomainFollower::look()
{
    if (!m_dirty) {
        // The spacing after the last look has passed without a change.
        m_pending = Subscription();
        return;
    }
    m_dirty = false;
    // Spaced from the start of this look: whatever it stores itself comes back while the spacing runs.
    scheduleLook(m_environment.spacing);
    if (m_following)
        switchModules();
    if (m_environment.reload)
        m_environment.reload();
}

void SharedDomainFollower::switchModules()
{
    const std::set<QString> stored = m_environment.storedEnabled();
    QList<QString> switchOff;
    QList<QString> switchOn;
    for (const ModuleState& module : m_environment.modules()) {
        const bool on = stored.contains(module.id);
        const auto seen = m_seen.find(module.id);
        const bool changed = seen == m_seen.end() || seen->second != on;
        m_seen[module.id] = on;
        if (!changed || on == module.running)
            continue;
        (on ? switchOn : switchOff).append(module.id);
    }
    // Off first: a hot key one module gives up may be the one a module switched on claims.
    for (const QString& id : switchOff)
        m_environment.switchModule(false, id);
    for (const QString& id : switchOn)
        m_environment.switchModule(true, id);
}

}  // namespace qv::agent
