#include "PlatformGSettings/GSettingsDomainDefaults.h"

#include "PlatformGSettings/GSettingsAccess.h"
#include "QuorvelleCore/Foundation/Log.h"

namespace qv::platform {

bool GSettingsDomainDefaults::canChange(const QString& key, const QString& domain) const
{
    return GSettingsAccess::isWritable(domain, key);
}

PropertyListValue GSettingsDomainDefaults::read(const QString& key, const QString& domain) const
{
    return GSettingsAccess::userValue(domain, key);
}

void GSettingsDomainDefaults::write(const PropertyListValue& value, const QString& key, const QString& domain)
{
    if (!GSettingsAccess::setUserValue(domain, key, value))
        qCWarning(lcSettings).noquote() << QStringLiteral("ajuste %1 de %2 não foi gravado").arg(key, domain);
}

}  // namespace qv::platform
