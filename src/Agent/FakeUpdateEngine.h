#pragma once

#include "Agent/UpdateEngine.h"

namespace qv::agent {

/// A scripted engine for tests and `qvctl updates simulate`: its flags and answers are set directly, its
/// checks are counted, and the script plays the engine's callbacks through `client()`.
class FakeUpdateEngine final : public UpdateEngine {
public:
    std::optional<QString> startError;
    bool downloadsAutomatically = false;
    bool checksAutomatically = false;
    bool sendsProfile = true;
    bool canCheck = true;
    bool inProgress = false;
    std::optional<WallClock::time_point> lastCheck;
    int userChecks = 0;
    int backgroundChecks = 0;

    /// Null before a successful start.
    UpdateEngineClient* client() const { return m_client; }

    Expected<void, QString> start(UpdateEngineClient& client) override;
    bool automaticallyDownloadsUpdates() const override { return downloadsAutomatically; }
    void setAutomaticallyDownloadsUpdates(bool on) override { downloadsAutomatically = on; }
    bool automaticallyChecksForUpdates() const override { return checksAutomatically; }
    void setAutomaticallyChecksForUpdates(bool on) override { checksAutomatically = on; }
    bool sendsSystemProfile() const override { return sendsProfile; }
    void setSendsSystemProfile(bool on) override { sendsProfile = on; }
    bool canCheckForUpdates() const override { return canCheck; }
    bool sessionInProgress() const override { return inProgress; }
    std::optional<WallClock::time_point> lastUpdateCheckDate() const override { return lastCheck; }
    void checkForUpdates() override { ++userChecks; }
    void checkForUpdatesInBackground() override { ++backgroundChecks; }

private:
    UpdateEngineClient* m_client = nullptr;
};

}  // namespace qv::agent
