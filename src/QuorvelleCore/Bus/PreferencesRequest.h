#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <variant>

#include <QJsonObject>
#include <QString>

#include "QuorvelleCore/Bus/SignedChannel.h"

namespace qv {

/// A document application's signed request that the agent show its preferences at a pane. When the
/// agent is not running it is started, and the request is posted only once the agent owns its bus name
/// (it claims the name after rotating the session key and observing requests), signed with the key
/// read afresh; the caller is told whenever the request could not be delivered.
class PreferencesRequest final {
public:
    static inline const QString notificationName = QStringLiteral("app.quorvelle.showPreferences");
    static inline const QString paneKey = QStringLiteral("pane");
    static inline const QString rerurBundleID = QStringLiteral("app.quorvelle.rerur");

    /// The agent was found at `location` but could not be started.
    struct LaunchFailed {
        QString location;
        bool operator==(const LaunchFailed&) const = default;
    };
    /// No agent is installed.
    struct RerurNotFound {
        bool operator==(const RerurNotFound&) const = default;
    };
    /// The agent was started but did not take its bus name in time.
    struct StartTimedOut {
        QString location;
        bool operator==(const StartTimedOut&) const = default;
    };
    /// The request could not be signed or sent (no session key, no bus).
    struct NotPosted {
        bool operator==(const NotPosted&) const = default;
    };
    using Failure = std::variant<LaunchFailed, RerurNotFound, StartTimedOut, NotPosted>;
    using FailureHandler = std::function<void(const Failure&)>;

    struct Environment {
        SignedChannel channel = SignedChannel::rerur();
        QString agentBundleID = rerurBundleID;
        QString agentPath;
        std::chrono::milliseconds startTimeout{10'000};
    };
    /// The production environment: the installed agent, the process's channel.
    static Environment defaultEnvironment();

    /// Main thread. `onFailure` (optional) runs on the main thread, at most once.
    static void send(const QString& pane, FailureHandler onFailure);
    static void send(const QString& pane, const Environment& environment, FailureHandler onFailure);

    /// The "pane" of a verified payload when it is a non-empty string.
    static std::optional<QString> pane(const std::optional<QJsonObject>& payload);
    /// No location: not found; a location with a launch error: launch failed; else nothing.
    static std::optional<Failure> failure(const std::optional<QString>& rerurURL,
                                          const std::optional<QString>& launchError);

private:
    static bool post(const QString& pane, const SignedChannel& channel);
};

}  // namespace qv
