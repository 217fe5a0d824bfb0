#include "QuorvelleCore/Modules/ModuleCoordinator.h"

#include <QPointer>

#include "QuorvelleCore/Foundation/MainThread.h"
#include "QuorvelleCore/Keys/HotkeyServicing.h"
#include "QuorvelleCore/Keys/ShortcutRecorderModel.h"
#include "QuorvelleCore/Modules/Module.h"
#include "QuorvelleCore/Modules/ModuleRegistry.h"

namespace qv {

ModuleCoordinator::ModuleCoordinator(ModuleRegistry& registry, HotkeyServicing& hotkeys, QObject* parent)
    : QObject(parent), m_registry(registry), m_hotkeys(hotkeys)
{
}

ModuleCoordinator::~ModuleCoordinator() = default;

void ModuleCoordinator::startEnabled()
{
    QV_ASSERT_MAIN_THREAD();
    m_registry.startEnabled();
    const auto modules = m_registry.all();
    for (const auto& m : modules)
        if (m->isRunning())
            registerHotkeys(*m);
}

void ModuleCoordinator::setEnabled(bool enabled, const QString& moduleID)
{
    QV_ASSERT_MAIN_THREAD();
    if (enabled) {
        m_registry.setEnabled(true, moduleID, true);
        if (const auto m = m_registry.module(moduleID); m && m->isRunning())
            registerHotkeys(*m);
        return;
    }
    // Hot keys go first: a press must never reach a module that is stopping.
    releaseHotkeys(moduleID);
    m_registry.setEnabled(false, moduleID, true);
}

HotkeyRegistry ModuleCoordinator::declaredRegistry() const
{
    HotkeyRegistry declared;
    for (const auto& m : m_registry.all())
        for (const auto& claim : m->hotkeys())
            declared.claim(claim);  // a conflicting claim is simply not declared
    return declared;
}

void ModuleCoordinator::hotkeyFired(const HotkeyClaim& claim)
{
    QV_ASSERT_MAIN_THREAD();
    if (const auto m = m_registry.module(claim.ownerID))
        m->hotkeyFired(claim);
}

ShortcutProposal ModuleCoordinator::rebind(const HotkeyBinding& binding, const QString& actionID,
                                           const QString& moduleID)
{
    QV_ASSERT_MAIN_THREAD();
    const auto m = m_registry.module(moduleID);
    std::optional<HotkeyBinding> current;
    if (m) {
        for (const auto& claim : m->hotkeys()) {
            if (claim.actionID == actionID) {
                current = claim.binding;
                break;
            }
        }
    }
    ShortcutRecorderModel recorder{current, moduleID, actionID, declaredRegistry()};
    const ShortcutProposal proposal = recorder.propose(binding.key, binding.modifiers);
    if (std::holds_alternative<proposal::Accepted>(proposal) && m) {
        releaseHotkeys(moduleID);
        m->setHotkey(binding, actionID);
        if (m->isRunning())
            registerHotkeys(*m);
    }
    return proposal;
}

void ModuleCoordinator::refreshHotkeys(const QString& moduleID)
{
    QV_ASSERT_MAIN_THREAD();
    releaseHotkeys(moduleID);
    if (const auto m = m_registry.module(moduleID); m && m->isRunning())
        registerHotkeys(*m);
}

void ModuleCoordinator::stopAll()
{
    QV_ASSERT_MAIN_THREAD();
    const auto owners = std::exchange(m_hotkeyOwners, {});
    for (const auto& owner : owners)
        m_hotkeys.unregister(owner);
    m_registry.stopAll();
}

void ModuleCoordinator::registerHotkeys(Module& module)
{
    const QList<HotkeyClaim> claims = module.hotkeys();
    const QString id = module.id();
    if (claims.isEmpty() || m_hotkeyOwners.contains(id))
        return;
    // The service may outlive the coordinator: the route holds it weakly.
    const auto registered =
        m_hotkeys.registerClaims(claims, [self = QPointer<ModuleCoordinator>(this)](const HotkeyClaim& claim) {
            if (self)
                self->hotkeyFired(claim);
        });
    if (registered)
        m_hotkeyOwners.insert(id);
    else
        Q_EMIT hotkeyErrorOccurred(id, registered.error());
}

void ModuleCoordinator::releaseHotkeys(const QString& moduleID)
{
    if (m_hotkeyOwners.remove(moduleID))
        m_hotkeys.unregister(moduleID);
}

}  // namespace qv

#include "moc_ModuleCoordinator.cpp"
