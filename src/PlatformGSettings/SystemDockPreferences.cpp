#include "PlatformGSettings/SystemDockPreferences.h"

#include "PlatformGSettings/GSettingsAccess.h"
#include "QuorvelleCore/Foundation/Log.h"

namespace qv::platform {

std::optional<QStringList> SystemDockPreferences::persistentApps() const
{
    return GSettingsAccess::stringList(schema, key);
}

void SystemDockPreferences::setPersistentApps(const QStringList& apps)
{
    if (!GSettingsAccess::setStringList(schema, key, apps))
        qCWarning(lcSatellites).noquote() << QStringLiteral("ajuste %1 de %2 não foi gravado").arg(key, schema);
}

}  // namespace qv::platform
