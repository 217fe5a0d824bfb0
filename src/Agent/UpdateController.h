#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QList>
#include <QObject>
#include <QString>

#include "Agent/UpdateEngine.h"
#include "Agent/UpdateStatus.h"
#include "QuorvelleCore/Documents/UnsavedWorkLedger.h"
#include "QuorvelleCore/Foundation/Subscription.h"
#include "QuorvelleCore/Foundation/Time.h"
#include "QuorvelleCore/Satellites/UpdateInstallBlocker.h"
#include "QuorvelleCore/Satellites/UpdatePreferences.h"

namespace qv {
class UserDefaults;
}

namespace qv::windowkit {
class DelayScheduler;
}

namespace qv::agent {

class UpdateNoticePosting;

/// Drives the update engine of the agent's installation and answers all of its callbacks itself, so the
/// engine never shows a window: one observable status, the last check date, whether a check may start, and
/// what holds a downloaded update back. An install waits while the explorer runs a file operation or the paint
/// program has unsaved work (their unsaved-work ledger entries, checked for a live owner of the name), while the
/// keep-awake module holds the machine awake with the lid closed, and while an agent window is open unless the
/// user asked; a held install is evaluated again every 30 s. Four plain strings of the suite domain remember
/// versions, so an installed version is announced once after its first start and each available version once.
///
/// This build has no engine: `start()` stops silently unless the agent runs from its installed location, a feed
/// address and a usable public key were configured at build time and an engine is given (tests and
/// `qvctl updates simulate` give `FakeUpdateEngine`). Every observable member signals only on a different value.
/// Main thread only.
class UpdateController final : public QObject, public UpdateEngineClient {
    Q_OBJECT

public:
    struct Bindings {
        /// The suite's two update choices, read at each use.
        std::function<UpdatePreferences()> preferences;
        std::function<void(bool)> setInstallAutomatically;
        /// What running modules hold an install back with.
        std::function<QList<UpdateInstallBlocker>()> moduleBlockers;
    };
    /// The prompt's outcome.
    struct PromptAnswer {
        bool install = false;
        bool enableAutomatic = false;
    };
    struct Environment {
        UpdateNoticePosting* notifier = nullptr;
        /// The suite domain: the four version keys and the unsaved-work ledger. None: no versions are kept.
        std::shared_ptr<UserDefaults> defaults;
        /// `BundleVersion::current().version` in production.
        QString runningVersion;
        std::function<bool()> runsFromInstalledLocation;
        QString feedAddress;
        QString publicKey;
        /// None: no engine in this build.
        std::function<std::unique_ptr<UpdateEngine>()> makeEngine;
        /// The retry timer and the check display wait here; must outlive the controller.
        windowkit::DelayScheduler* scheduler = nullptr;
        SteadyNow steadyNow;
        /// None: `agentHasOpenWindow()`.
        std::function<bool()> hasOpenWindow;
        /// None: `UnsavedWorkLedger::runningProcess`.
        UnsavedWorkLedger::Liveness isAlive;
        /// Asks the user about an available version; none: a `QMessageBox` with a check box.
        std::function<PromptAnswer(const QString& version)> prompt;
        /// A document application's name for the updates pane; none: `displayName`.
        std::function<QString(const QString& bundleID)> satelliteName;
    };

    static inline const QString lastRunVersionKey = QStringLiteral("updateLastRunVersion");
    static inline const QString installingVersionKey = QStringLiteral("updateInstallingVersion");
    static inline const QString availableVersionKey = QStringLiteral("updateAvailableVersion");
    static inline const QString notifiedVersionKey = QStringLiteral("updateNotifiedVersion");
    static constexpr std::chrono::seconds retryInterval{30};
    static constexpr std::chrono::milliseconds minimumCheckDisplay{1000};
    /// The engine's abort that is no failure.
    static constexpr qint64 quietAbortCode = 1001;

    UpdateController(Bindings bindings, Environment environment, QObject* parent = nullptr);
    ~UpdateController() override;

    /// The production environment over `notifier`: the suite domain, the build's version, the installed
    /// location, the build-time feed and key, no engine, the system's timer and clock.
    static Environment production(UpdateNoticePosting* notifier, windowkit::DelayScheduler* scheduler);
    /// This process is the agent at `SuiteBus::installedAgentPath()`.
    static bool runsFromInstalledAgentPath();

    const UpdateStatus& status() const { return m_status; }
    const std::optional<WallClock::time_point>& lastCheckDate() const { return m_lastCheckDate; }
    bool canCheck() const { return m_canCheck; }
    const QList<UpdateInstallBlocker>& blockers() const { return m_blockers; }
    /// The engine started.
    bool isAvailable() const { return m_engine != nullptr; }
    UpdatePreferences preferences() const;
    /// What running modules report now.
    QList<UpdateInstallBlocker> moduleBlockers() const;
    bool isRetryTimerRunning() const { return m_retryTimer.isActive(); }
    bool isInstallRequested() const { return m_installRequested; }
    /// The engine, once started; null before.
    UpdateEngine* engine() const { return m_engine.get(); }

    void start();
    void checkNow();
    void installNow();
    void applyPreferences();
    void presentInstallPrompt();
    /// The running document application's name for a bundle id (its desktop entry's), else the id.
    static QString displayName(const QString& satelliteBundleID);
    /// `displayName` through the environment.
    QString satelliteName(const QString& bundleID) const;
    /// A visible or minimised titled top-level window of this process that is no overlay panel.
    static bool agentHasOpenWindow();

    // The engine's callbacks.
    PermissionAnswer permissionForAutomaticChecks() override;
    void userInitiatedCheckBegan() override;
    void updateFound(const FoundUpdate& update, const FoundUpdateState& state,
                     std::function<void(UpdateChoice)> reply) override;
    void noUpdateFound(const UpdateEngineError& error, std::function<void()> acknowledge) override;
    void updaterError(const UpdateEngineError& error, std::function<void()> acknowledge) override;
    void downloadStarted() override;
    void readyToInstall(std::function<void(UpdateChoice)> reply) override;
    void installing() override;
    void installedAndRelaunched(bool relaunched, std::function<void()> acknowledge) override;
    void dismissInstallation() override;
    void didFindValidUpdate(const FoundUpdate& update) override;
    void didNotFindUpdate() override;
    bool willInstallOnQuit(const FoundUpdate& update, std::function<void()> immediateInstall) override;
    void willInstallUpdate(const FoundUpdate& update) override;
    void downloadFailed(const FoundUpdate& update, const UpdateEngineError& error) override;
    void didAbort(const UpdateEngineError& error) override;
    void didFinishCycle(const std::optional<UpdateEngineError>& error) override;

Q_SIGNALS:
    void statusChanged();
    void lastCheckDateChanged();
    void canCheckChanged();
    void blockersChanged();
    /// A version key was written (a value) or removed (none).
    void versionKeyChanged(const QString& key, const std::optional<QString>& value);

private:
    void announceInstalledVersionIfNeeded();
    void restoreStatus();
    void refreshCanCheck();
    void evaluatePendingInstall();
    QList<UpdateInstallBlocker> currentBlockers() const;
    void startRetryTimer();
    void stopRetryTimer();
    void settleAfterSession();
    void showCheckResult(const UpdateStatus& result);
    bool hasPendingInstall() const { return bool(m_pendingReadyReply) || bool(m_pendingImmediateInstall); }

    void setStatus(const UpdateStatus& status);
    void setLastCheckDate(const std::optional<WallClock::time_point>& date);
    void setCanCheck(bool canCheck);
    void setBlockers(const QList<UpdateInstallBlocker>& blockers);
    std::optional<QString> readVersion(const QString& key) const;
    void writeVersion(const QString& key, const QString& version);
    void removeVersion(const QString& key);

    Bindings m_bindings;
    Environment m_env;
    UpdateStatus m_status;
    std::optional<WallClock::time_point> m_lastCheckDate;
    bool m_canCheck = false;
    QList<UpdateInstallBlocker> m_blockers;
    std::unique_ptr<UpdateEngine> m_engine;
    bool m_installRequested = false;
    std::function<void(UpdateChoice)> m_pendingReadyReply;
    std::function<void()> m_pendingImmediateInstall;
    std::optional<QString> m_pendingVersion;
    Subscription m_retryTimer;
    Subscription m_checkResult;
    std::optional<SteadyClock::time_point> m_userCheckStartedAt;
};

}  // namespace qv::agent
