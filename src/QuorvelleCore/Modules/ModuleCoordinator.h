#pragma once

#include <QObject>
#include <QSet>
#include <QString>

#include "QuorvelleCore/Keys/HotkeyError.h"
#include "QuorvelleCore/Keys/HotkeyRegistry.h"
#include "QuorvelleCore/Keys/ShortcutProposal.h"

namespace qv {

class HotkeyServicing;
class Module;
class ModuleRegistry;

/// Switches modules through the registry and keeps the global hot keys of the running ones registered;
/// a pressed hot key reaches the module that declared it. Main thread only.
class ModuleCoordinator final : public QObject {
    Q_OBJECT
public:
    /// Both must outlive the coordinator.
    ModuleCoordinator(ModuleRegistry& registry, HotkeyServicing& hotkeys, QObject* parent = nullptr);
    ~ModuleCoordinator() override;

    /// Starts what should run, then registers the claims of every running module not registered yet.
    void startEnabled();
    /// The user's switch: on starts the module (userEnabled) and registers its claims; off releases its
    /// hot keys before userDisabled, and removes the id from the enabled set even if it was not running.
    void setEnabled(bool enabled, const QString& moduleID);
    /// Every registered module's declared claims, running or not, in registration order; a claim that
    /// conflicts with an earlier one is left out.
    HotkeyRegistry declaredRegistry() const;
    /// Hands the claim to the registered module that owns it; ignored when there is none.
    void hotkeyFired(const HotkeyClaim& claim);
    /// Judges a recorded binding for one action of a module and, only when accepted, gives it to the
    /// module and registers its claims again. The proposal comes back unchanged.
    ShortcutProposal rebind(const HotkeyBinding& binding, const QString& actionID, const QString& moduleID);
    /// Registers the module's current claims again (none when it no longer runs).
    void refreshHotkeys(const QString& moduleID);
    /// Unregisters every owner, then stops every running module; the enabled set stays as it is.
    void stopAll();

    /// Modules whose claims are registered with the service through this coordinator.
    const QSet<QString>& hotkeyOwners() const { return m_hotkeyOwners; }

Q_SIGNALS:
    /// Registering the module's claims failed; it keeps running without them.
    void hotkeyErrorOccurred(const QString& moduleID, const qv::HotkeyError& error);

private:
    void registerHotkeys(Module& module);
    void releaseHotkeys(const QString& moduleID);

    ModuleRegistry& m_registry;
    HotkeyServicing& m_hotkeys;
    QSet<QString> m_hotkeyOwners;
};

}  // namespace qv
