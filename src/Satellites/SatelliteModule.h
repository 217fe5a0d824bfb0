#pragma once

#include <deque>
#include <memory>
#include <optional>

#include <QCoro/QCoroTask>
#include <QPointer>

#include "QuorvelleCore/Foundation/Subscription.h"
#include "QuorvelleCore/Modules/Module.h"
#include "QuorvelleCore/Satellites/SatelliteDescriptor.h"
#include "QuorvelleCore/Satellites/SatelliteDockPinnable.h"
#include "QuorvelleCore/Satellites/SatelliteErrorReporting.h"
#include "QuorvelleCore/Satellites/SatelliteOpenable.h"
#include "QuorvelleCore/Settings/RerurPreferences.h"

namespace qv {
class SatelliteInstalling;
class SettingsStore;
}  // namespace qv

namespace qv::satellites {

class DefaultHandlerRegistering;

/// What a satellite module's queue runs.
enum class SatelliteAction {
    ensureInstalled,
    enable,             ///< the explorer: install, open, pin
    enableAndRegister,  ///< the editor and paint: install, pin, make the default
    disable,
    registerHandler,
    restoreHandler,
    pinDock,
    unpinDock,
    open,
};

/// The life cycle the three document-application modules share: switched on by start() or the user, each
/// effect queued and run one at a time in order on the main thread, nothing ever cancelled (stop() and a later
/// switch-off only turn the flag off). A failed action keeps its error in `lastError` and announces it; the
/// next one still runs.
class SatelliteModule : public Module,
                        public SatelliteDockPinnable,
                        public SatelliteOpenable,
                        public SatelliteErrorReporting {
    Q_OBJECT
public:
    /// `installer` and `handlers` (none for the explorer) are the module's own; `settings` outlives it.
    SatelliteModule(SatelliteDescriptor descriptor, std::shared_ptr<SatelliteInstalling> installer,
                    std::shared_ptr<DefaultHandlerRegistering> handlers, SettingsStore& settings,
                    QObject* parent = nullptr);
    ~SatelliteModule() override;

    const SatelliteDescriptor& descriptor() const { return m_descriptor; }

    ModuleKind kind() const override;
    bool isRunning() const override { return m_switchedOn; }
    Expected<void, SuiteError> start() override;
    void stop() override;
    Expected<void, SuiteError> userEnabled() override;
    void userDisabled() override;
    bool wantsAutomaticRestart() const override { return false; }
    SatelliteDockPinnable* dockPinnable() override { return this; }
    SatelliteOpenable* satelliteOpenable() override { return this; }
    SatelliteErrorReporting* satelliteErrorReporting() override { return this; }
    std::optional<SuiteError> lastFailure() const override { return m_lastError; }
    QMetaObject::Connection observeLastFailure(QObject* context, std::function<void()> handler) override;
    /// The user's text for a failure this module announced: what failed and for which application.
    static QString failureText(const SuiteError& error);

    std::shared_ptr<DockPinning> dockPinner() const override { return m_dockPinner; }
    void setDockPinner(std::shared_ptr<DockPinning> pinner) override { m_dockPinner = std::move(pinner); }
    void keepInDockChanged(bool keepsInDock) override;
    void openFromMenu() override;

    /// Whether an application with the descriptor's bundle id runs.
    bool isProcessRunning() const;
    /// The error of the most recent failed action, until the module is switched on again.
    const std::optional<SuiteError>& lastError() const { return m_lastError; }
    /// Queued or running actions remain.
    bool hasPendingWork() const { return m_running || !m_queue.empty(); }

    /// The suite preferences under "rerur", validated.
    RerurPreferences suitePreferences() const;

    /// Domains of the errors the modules announce; the code is the error's kind, the message its name.
    static inline const QString installErrorDomain = QStringLiteral("satellite.install");
    static inline const QString handlerErrorDomain = QStringLiteral("satellite.handlers");

Q_SIGNALS:
    /// The queue ran empty.
    void idle();
    /// `lastError` changed.
    void lastErrorChanged();

protected:
    void schedule(SatelliteAction action);
    SettingsStore& settings() const { return m_settings; }
    /// The shared suite domain may have changed; the pane models refresh here.
    virtual void sharedDomainChanged() {}
    /// After `lastError` and `errorOccurred`, for the explorer's switch-off.
    virtual void actionFailed(SatelliteAction) {}
    /// What user enabling queues.
    virtual SatelliteAction enableAction() const = 0;

private:
    static QCoro::Task<> run(QPointer<SatelliteModule> self);
    static QCoro::Task<std::optional<SuiteError>> perform(QPointer<SatelliteModule> self, SatelliteAction action);
    void switchOn(SatelliteAction action);
    void pinIfKept();

    const SatelliteDescriptor m_descriptor;
    const std::shared_ptr<SatelliteInstalling> m_installer;
    const std::shared_ptr<DefaultHandlerRegistering> m_handlers;
    SettingsStore& m_settings;
    bool m_switchedOn = false;
    Subscription m_sharedDomainObserver;
    std::deque<SatelliteAction> m_queue;
    bool m_running = false;
    std::optional<SuiteError> m_lastError;
    std::shared_ptr<DockPinning> m_dockPinner;
};

}  // namespace qv::satellites
