#pragma once

#include <functional>
#include <optional>

#include <QString>

#include "QuorvelleCore/Foundation/Expected.h"
#include "QuorvelleCore/Foundation/Time.h"

namespace qv::agent {

/// The answer to a found or downloaded update. Skipping a version is never answered.
enum class UpdateChoice { install, dismiss };

/// An update the engine found; an absent display version is the empty string.
struct FoundUpdate {
    QString displayVersion;
};

/// What the engine says with a found update.
struct FoundUpdateState {
    bool userInitiated = false;
    /// Past the first stage: already downloaded.
    bool downloaded = false;
};

struct UpdateEngineError {
    /// 1001 is the engine's code for an abort that is no failure (the user cancelled, nothing to do).
    qint64 code = 0;
    QString description;
};

/// The engine's questions and reports: its user driver and its delegate in one. The engine calls them on the
/// main thread; every acknowledgement handed over is to be called.
class UpdateEngineClient {
public:
    struct PermissionAnswer {
        bool automaticChecks = true;
        bool sendsSystemProfile = false;
    };

    UpdateEngineClient() = default;
    virtual ~UpdateEngineClient();
    UpdateEngineClient(const UpdateEngineClient&) = delete;
    UpdateEngineClient& operator=(const UpdateEngineClient&) = delete;

    // The user driver.
    virtual PermissionAnswer permissionForAutomaticChecks() = 0;
    virtual void userInitiatedCheckBegan() = 0;
    virtual void updateFound(const FoundUpdate& update, const FoundUpdateState& state,
                             std::function<void(UpdateChoice)> reply) = 0;
    virtual void noUpdateFound(const UpdateEngineError& error, std::function<void()> acknowledge) = 0;
    virtual void updaterError(const UpdateEngineError& error, std::function<void()> acknowledge) = 0;
    virtual void downloadStarted() = 0;
    virtual void readyToInstall(std::function<void(UpdateChoice)> reply) = 0;
    virtual void installing() = 0;
    virtual void installedAndRelaunched(bool relaunched, std::function<void()> acknowledge) = 0;
    virtual void dismissInstallation() = 0;
    // Progress the controller shows nowhere: nothing by default.
    virtual void releaseNotesLoaded() {}
    virtual void releaseNotesFailed() {}
    virtual void downloadLengthExpected(quint64) {}
    virtual void downloadDataReceived(quint64) {}
    virtual void extractionStarted() {}
    virtual void extractionProgress(double) {}
    virtual void focusUpdateWindow() {}

    // The delegate.
    virtual void didFindValidUpdate(const FoundUpdate& update) = 0;
    virtual void didNotFindUpdate() = 0;
    /// True: the client runs `immediateInstall` itself when it may.
    virtual bool willInstallOnQuit(const FoundUpdate& update, std::function<void()> immediateInstall) = 0;
    virtual void willInstallUpdate(const FoundUpdate& update) = 0;
    virtual void downloadFailed(const FoundUpdate& update, const UpdateEngineError& error) = 0;
    virtual void didAbort(const UpdateEngineError& error) = 0;
    virtual void didFinishCycle(const std::optional<UpdateEngineError>& error) = 0;
};

/// A software-update engine for the agent's own installation: what the update controller uses of it. Linux
/// packages update through the package manager, so the production build carries no engine; `FakeUpdateEngine`
/// scripts one. Main thread only.
class UpdateEngine {
public:
    UpdateEngine() = default;
    virtual ~UpdateEngine();
    UpdateEngine(const UpdateEngine&) = delete;
    UpdateEngine& operator=(const UpdateEngine&) = delete;

    /// Starts with `client` as user driver and delegate; the client must outlive the engine.
    [[nodiscard]] virtual Expected<void, QString> start(UpdateEngineClient& client) = 0;
    virtual bool automaticallyDownloadsUpdates() const = 0;
    virtual void setAutomaticallyDownloadsUpdates(bool on) = 0;
    virtual bool automaticallyChecksForUpdates() const = 0;
    virtual void setAutomaticallyChecksForUpdates(bool on) = 0;
    virtual bool sendsSystemProfile() const = 0;
    virtual void setSendsSystemProfile(bool on) = 0;
    virtual bool canCheckForUpdates() const = 0;
    virtual bool sessionInProgress() const = 0;
    virtual std::optional<WallClock::time_point> lastUpdateCheckDate() const = 0;
    virtual void checkForUpdates() = 0;
    virtual void checkForUpdatesInBackground() = 0;
};

}  // namespace qv::agent
