#include "QuorvelleCore/Satellites/BusSatelliteProcessControl.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDir>
#include <QProcessEnvironment>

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

void BusSatelliteProcessControl::call(const QString& bundleID, const QString& method)
{
    auto message = QDBusMessage::createMethodCall(bundleID, ApplicationIdentity::objectPath,
                                                  ApplicationIdentity::interfaceName, method);
    message.setAutoStartService(false);
    m_connection.send(message);
}

void BusSatelliteProcessControl::requestQuit(const QString& bundleID)
{
    call(bundleID, QStringLiteral("Quit"));
}

bool BusSatelliteProcessControl::launch(const QString& bundleID, const QString& executable,
                                        const QStringList& arguments, bool activating)
{
    if (isRunning(bundleID)) {
        if (activating)
            call(bundleID, QStringLiteral("Activate"));
        return true;
    }
    auto environment = QProcessEnvironment::systemEnvironment();
    environment.insert(activationVariable, activating ? QStringLiteral("1") : QStringLiteral("0"));
    return platform::ChildProcess::startDetached(executable, {arguments, QDir::homePath(), environment, true})
        .has_value();
}

}  // namespace qv
