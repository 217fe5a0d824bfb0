#pragma once

#include <functional>
#include <optional>

#include <QString>
#include <QStringList>

class QObject;

namespace qv {

/// How the agent sees and drives a document application's process: it runs while its bus name (its
/// bundle identifier) is owned.
class SatelliteProcessControl {
public:
    SatelliteProcessControl() = default;
    virtual ~SatelliteProcessControl();
    SatelliteProcessControl(const SatelliteProcessControl&) = delete;
    SatelliteProcessControl& operator=(const SatelliteProcessControl&) = delete;

    virtual bool isRunning(const QString& bundleID) const = 0;
    /// Asks the application to quit; it may refuse. Does not wait.
    virtual void requestQuit(const QString& bundleID) = 0;
    /// Asks the application to quit, without waiting, and calls `delivered` on `context`'s thread with
    /// whether the request reached it: false when no one owned the name or the request could not be sent.
    /// A reply, an error reply of the application or a reply that never came counts as delivered, since the
    /// application may refuse and keep running. Nothing is called once `context` is gone.
    virtual void requestQuit(const QString& bundleID, QObject* context, std::function<void(bool)> delivered) = 0;
    /// A running application is brought forward when `activating` (its arguments are not passed on);
    /// otherwise `executable` is started with exactly `arguments`, never through a shell, and told
    /// whether to activate. The process id of the started program, or of the running one's name owner (0 when
    /// the bus does not tell); none when it could not be started.
    [[nodiscard]] virtual std::optional<qint64> launch(const QString& bundleID, const QString& executable,
                                                       const QStringList& arguments, bool activating) = 0;
};

}  // namespace qv
