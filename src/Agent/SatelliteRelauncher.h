#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include "QuorvelleCore/Foundation/Subscription.h"
#include "QuorvelleCore/Satellites/SatelliteLocations.h"
#include "QuorvelleCore/Satellites/SatelliteRelaunchTracker.h"

class QWidget;

namespace qv {
class SatelliteProcessControl;
}

namespace qv::windowkit {
class DelayScheduler;
}  // namespace qv::windowkit

namespace qv::platform {
class ProcessExitWatcher;
}  // namespace qv::platform

namespace qv::agent {

/// After a language change, offers to restart the running document applications and restarts those the user
/// lets it: each is asked to quit (it may refuse), awaited through its pidfd, and started again from its
/// installed copy with only the restore-windows argument and without coming to the front. One that does not
/// quit within the give-up time is left running and reported once. Main thread only.
class SatelliteRelauncher final : public QObject {
    Q_OBJECT

public:
    /// A document application found running: the owner of its bundle id's bus name, of this user.
    struct RunningSatellite {
        QString bundleID;
        qint32 pid = 0;
        QString name;                   ///< its desktop entry's name, else its bundle folder's name
        std::optional<QString> bundle;  ///< the installed copy; none: it cannot be started again
        /// Taken when the process was found, so that a later process with the same pid is never mistaken for it.
        std::shared_ptr<platform::ProcessExitWatcher> exit;
    };

    struct Environment {
        std::shared_ptr<SatelliteProcessControl> processes;
        SatelliteLocations locations;
        QStringList bundleIDs;
        std::shared_ptr<windowkit::DelayScheduler> scheduler;
        std::chrono::milliseconds giveUpAfter{120'000};
        /// Asks whether to relaunch now and calls back with the answer (true: now). The host is the window
        /// the question belongs to, or none.
        std::function<void(QWidget* host, std::function<void(bool now)> answer)> offer;
        /// Tells the user an application could not be reopened (the text is ready to show); none: nothing is shown.
        std::function<void(const QString& text)> notReopened;
        /// The display name of a bundle id, when a desktop entry names it.
        std::function<std::optional<QString>(const QString& bundleID)> desktopName;
    };

    /// The session bus, the standard locations, the three document applications, a 120 s give-up and
    /// message boxes.
    static Environment production();

    explicit SatelliteRelauncher(Environment environment, QObject* parent = nullptr);
    ~SatelliteRelauncher() override;

    /// The running document applications in the order of the environment's bundle ids.
    QList<RunningSatellite> runningSatellites() const;
    /// Nothing for an empty list; otherwise asks, and relaunches the list when the answer is "now".
    void offerRelaunch(const QList<RunningSatellite>& running, QWidget* host);
    /// Quits each application and arranges its relaunch; one without an installed copy is skipped.
    void relaunch(const QList<RunningSatellite>& satellites);
    /// Whether some application is still awaited.
    bool isObserving() const { return !m_awaited.empty(); }

Q_SIGNALS:
    void relaunched(const QString& bundleID);
    void relaunchFailed(const QString& bundleID);
    void gaveUp(const QString& bundleID);
    /// The quit request did not reach the application.
    void cancelled(const QString& bundleID);
    /// The last awaited application was handled.
    void idle();

private:
    struct Awaited {
        QString bundleID;
        QString name;
        std::shared_ptr<platform::ProcessExitWatcher> exit;
        bool delivered = false;
        bool exited = false;
        Subscription giveUp;
    };

    void quitDelivered(qint32 pid, bool delivered);
    void processDidTerminate(qint32 pid);
    void giveUp(qint32 pid);
    void forget(qint32 pid);

    Environment m_environment;
    SatelliteRelaunchTracker m_tracker;
    std::map<qint32, Awaited> m_awaited;
};

}  // namespace qv::agent
