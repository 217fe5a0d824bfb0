#include "QuorvelleCore/Satellites/BusSatelliteProcessControl.h"

#include <limits>

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusReply>
#include <QDir>
#include <QProcessEnvironment>
#include <QTimer>

#include "Platform/ChildProcess.h"
#include "QuorvelleCore/Bus/ApplicationIdentity.h"

namespace qv {

BusSatelliteProcessControl::BusSatelliteProcessControl(QDBusConnection connection) : m_connection(std::move(connection))
{
}

bool BusSatelliteProcessControl::isRunning(const QString& bundleID) const
{
    if (!m_connection.isConnected() || !m_connection.interface())
        return false;
    const auto reply = m_connection.interface()->isServiceRegistered(bundleID);
    return reply.isValid() && reply.value();
}

QDBusMessage BusSatelliteProcessControl::message(const QString& bundleID, const QString& method)
{
    auto message = QDBusMessage::createMethodCall(bundleID, ApplicationIdentity::objectPath,
                                                  ApplicationIdentity::interfaceName, method);
    message.setAutoStartService(false);
    return message;
}

void BusSatelliteProcessControl::call(const QString& bundleID, const QString& method)
{
    m_connection.send(message(bundleID, method));
}

void BusSatelliteProcessControl::requestQuit(const QString& bundleID)
{
    call(bundleID, QStringLiteral("Quit"));
}

void BusSatelliteProcessControl::requestQuit(const QString& bundleID, QObject* context,
                                             std::function<void(bool)> delivered)
{
    if (!m_connection.isConnected()) {
        QTimer::singleShot(0, context, [delivered = std::move(delivered)] { delivered(false); });
        return;
    }
    // Asynchronous: an application that refuses or hangs must never hold the caller's main loop.
    auto* watcher =
        new QDBusPendingCallWatcher(m_connection.asyncCall(message(bundleID, QStringLiteral("Quit"))), context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context,
                     [delivered = std::move(delivered)](QDBusPendingCallWatcher* finished) {
                         finished->deleteLater();
                         const QDBusError error = finished->error();
                         // Only the bus's own answers say the request went nowhere; anything else came from
                         // (or waited on) the application.
                         const bool lost =
                             finished->isError()
                             && (error.type() == QDBusError::ServiceUnknown || error.type() == QDBusError::Disconnected
                                 || error.name() == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner"));
                         delivered(!lost);
                     });
}

std::optional<qint64> BusSatelliteProcessControl::launch(const QString& bundleID, const QString& executable,
                                                         const QStringList& arguments, bool activating)
{
    if (isRunning(bundleID)) {
        if (activating)
            call(bundleID, QStringLiteral("Activate"));
        const QDBusReply<uint> owner = m_connection.interface()->servicePid(bundleID);
        // A pid beyond the kernel's range is no process.
        return owner.isValid() && owner.value() <= uint(std::numeric_limits<qint32>::max()) ? qint64(owner.value()) : 0;
    }
    auto environment = QProcessEnvironment::systemEnvironment();
    environment.insert(activationVariable, activating ? QStringLiteral("1") : QStringLiteral("0"));
    const auto started =
        platform::ChildProcess::startDetached(executable, {arguments, QDir::homePath(), environment, true, true});
    if (!started)
        return std::nullopt;
    return *started;
}

}  // namespace qv
