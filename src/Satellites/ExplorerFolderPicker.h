#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>

#include <QObject>
#include <QString>

#include "ExplorerCore/PickFolderRequest.h"
#include "QuorvelleCore/Bus/SignedChannel.h"
#include "QuorvelleCore/Foundation/Subscription.h"
#include "QuorvelleCore/Satellites/SatelliteLocations.h"

namespace qv {
class SatelliteProcessControl;
}

namespace qv::windowkit {
class DelayScheduler;
}

namespace qv::satellites {

/// The agent's side of the explorer's folder picker: a running explorer gets the signed request and is brought
/// forward; one that is not running is started with the request in its arguments, and the notification follows
/// once it had time to listen. Main thread only. It never waits for the explorer and learns nothing of the pick.
class ExplorerFolderPicker final {
public:
    using Target = explorer::PickFolderRequest::Target;

    /// How long after a successful start the notification follows.
    static constexpr std::chrono::milliseconds launchNotificationDelay{800};

    struct Services {
        /// Where the explorer module installs the explorer.
        SatelliteLocations locations;
        std::shared_ptr<SatelliteProcessControl> processes;
        std::shared_ptr<windowkit::DelayScheduler> delays;
        SignedChannel channel;
        /// Whether a bundle identifier is owned on the session bus, and asking its owner to come forward.
        std::function<bool(const QString&)> isRunning;
        std::function<bool(const QString&)> activate;
    };

    /// Over the session bus, the suite's signed channel and the standard install locations.
    ExplorerFolderPicker();
    explicit ExplorerFolderPicker(Services services);
    /// A notification still waiting for its delay is posted now: the started explorer has the request in its
    /// arguments anyway, and a picker already shown only comes forward.
    ~ExplorerFolderPicker();
    ExplorerFolderPicker(const ExplorerFolderPicker&) = delete;
    ExplorerFolderPicker& operator=(const ExplorerFolderPicker&) = delete;

    /// Asks the explorer owning `bundleID` to show its picker for `target`. `onFailure` runs once, on the main
    /// thread, only when the explorer cannot be reached: before this returns when it has no installed copy, on
    /// the next turn of the event loop when it could not be started.
    void request(Target target, const QString& bundleID, std::function<void()> onFailure);

private:
    struct Pending {
        Subscription delay;
        std::function<void()> post;
    };

    void post(Target target) const;

    Services m_services;
    std::unique_ptr<QObject> m_context;
    std::map<quint64, Pending> m_pending;
    quint64 m_nextPending = 0;
};

}  // namespace qv::satellites
