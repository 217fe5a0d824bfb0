#include "QuorvelleCore/System/DockPersistentApps.h"

namespace qv {

QString DockPersistentApps::entry(const QString& bundleID)
{
    return bundleID + QLatin1String(".desktop");
}

bool DockPersistentApps::matches(const QString& entry, const QString& bundleID)
{
    return entry == DockPersistentApps::entry(bundleID);
}

}  // namespace qv
