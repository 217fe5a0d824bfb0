#pragma once

#include <QDBusConnection>
#include <QDBusMessage>

#include "QuorvelleCore/Satellites/SatelliteProcessControl.h"

namespace qv {

/// Over the session bus: a document application owns its bundle identifier as a bus name and serves
/// app.quorvelle.Application1 (`ApplicationIdentity`). A started program finds "QV_LAUNCH_ACTIVATES"
/// ("1" or "0") in its environment and raises its windows only when it is "1".
class BusSatelliteProcessControl final : public SatelliteProcessControl {
public:
    static inline const QString activationVariable = QStringLiteral("QV_LAUNCH_ACTIVATES");

    explicit BusSatelliteProcessControl(QDBusConnection connection = QDBusConnection::sessionBus());

    bool isRunning(const QString& bundleID) const override;
    void requestQuit(const QString& bundleID) override;
    void requestQuit(const QString& bundleID, QObject* context, std::function<void(bool)> delivered) override;
    [[nodiscard]] std::optional<qint64> launch(const QString& bundleID, const QString& executable,
                                               const QStringList& arguments, bool activating) override;

private:
    void call(const QString& bundleID, const QString& method);
    static QDBusMessage message(const QString& bundleID, const QString& method);

    QDBusConnection m_connection;
};

}  // namespace qv
