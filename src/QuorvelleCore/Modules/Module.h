#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include "QuorvelleCore/Foundation/Expected.h"
#include "QuorvelleCore/Keys/HotkeyClaim.h"
#include "QuorvelleCore/Modules/ModuleKind.h"
#include "QuorvelleCore/Modules/OnboardingItem.h"

// Built by the modules' own interface libraries; only named here.
class QAction;
class QWidget;

namespace qv {

class LidClosedHoldReporting;
struct ModulePaneContext;
class SatelliteDockPinnable;
class SatelliteErrorReporting;
class SatelliteOpenable;
class TrashAccessReporting;

/// A feature of the agent that the user switches on and off. The registry holds it for the life of the
/// process and is the only one to start and stop it. Main thread only.
///
/// The owner connects the three signals before registering the module: `hotkeysChanged` to the
/// coordinator's refreshHotkeys, `errorOccurred` to its report of failures, `disableRequested` to the
/// coordinator's setEnabled(false).
class Module : public QObject {
    Q_OBJECT
public:
    explicit Module(QObject* parent = nullptr);
    ~Module() override;

    /// Stable: the key in the enabled set and the owner of every claim the module declares.
    virtual QString id() const = 0;
    /// "module." + id + ".name"
    virtual QString displayNameKey() const;
    /// Symbol name of the module's icon.
    virtual QString symbolName() const = 0;
    virtual ModuleKind kind() const = 0;
    virtual bool isRunning() const = 0;

    /// Acquires the module's resources and begins working.
    virtual Expected<void, SuiteError> start() = 0;
    /// Releases everything acquired by start().
    virtual void stop() = 0;
    /// The user switched the module on; by default start().
    virtual Expected<void, SuiteError> userEnabled();
    /// The user switched the module off; by default stop().
    virtual void userDisabled();

    /// Global hot keys wanted while running, with their current bindings; none by default.
    virtual QList<HotkeyClaim> hotkeys() const;
    /// What the module asks of the user during onboarding; nothing by default.
    virtual QList<OnboardingItem> onboardingItems() const;
    /// Whether the module has a preferences pane, asked without building one; false by default. A module that
    /// makes a pane says true.
    virtual bool hasPreferencesPane() const;
    /// The module's preferences pane, made anew for each call; none by default. The pane builds its
    /// `ModuleEnableSection` from the context's controls and calls its show-General action to leave.
    virtual QWidget* makePreferencesPane(const ModulePaneContext& context, QWidget* parent);
    /// Status-menu entries, made anew for each call and owned by `parent`; none by default.
    virtual QList<QAction*> menuItems(QObject* parent);

    /// One of the module's claims was pressed; ignored by default.
    virtual void hotkeyFired(const HotkeyClaim& claim);
    /// Stores a new binding for one action; afterwards hotkeys() reports it. Ignored by default.
    virtual void setHotkey(const HotkeyBinding& binding, const QString& actionID);
    /// Started at launch even when not in the enabled set; false by default.
    virtual bool wantsAutomaticRestart() const;
    /// The module's Dock pinning, for a module that keeps a document application in the Dock; none by default.
    virtual SatelliteDockPinnable* dockPinnable();
    /// The module's application as the status menu opens it; none by default.
    virtual SatelliteOpenable* satelliteOpenable();
    /// The explorer's trash access, for the full-disk-access bridge; none by default.
    virtual TrashAccessReporting* trashAccessReporting();
    /// A satellite module's last failed action, for its pane; none by default.
    virtual SatelliteErrorReporting* satelliteErrorReporting();
    /// The keep-awake module's lid-closed hold, for the update blockers; none by default.
    virtual LidClosedHoldReporting* lidClosedHoldReporting();

Q_SIGNALS:
    /// The module's claims changed.
    void hotkeysChanged();
    /// A failure while running.
    void errorOccurred(const qv::SuiteError& error);
    /// The module asks to be switched off.
    void disableRequested();
};

}  // namespace qv
