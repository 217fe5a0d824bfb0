#include "QuorvelleCore/Satellites/SatelliteLocations.h"

#include <QDir>
#include <QFileInfo>

#include "Platform/XdgDirs.h"
#include "QuorvelleCore/Satellites/SatelliteDescriptor.h"

namespace qv {

QString SatelliteLocations::embeddedPath(const SatelliteDescriptor& descriptor) const
{
    return embeddedRoot + u'/' + descriptor.embeddedName;
}

QString SatelliteLocations::systemPath(const SatelliteDescriptor& descriptor) const
{
    return systemRoot + u'/' + descriptor.embeddedName;
}

QString SatelliteLocations::userPath(const SatelliteDescriptor& descriptor) const
{
    return userRoot + u'/' + descriptor.embeddedName;
}

QString SatelliteLocations::dataHome()
{
    return platform::XdgDirs::dataHome();
}

QString SatelliteLocations::cacheHome()
{
    const QString xdg = qEnvironmentVariable("XDG_CACHE_HOME");
    if (!xdg.isEmpty() && QDir::isAbsolutePath(xdg))
        return QDir::cleanPath(xdg);
    return QDir::cleanPath(QDir::homePath() + QLatin1String("/.cache"));
}

SatelliteLocations SatelliteLocations::standard()
{
    const QString exe = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    const QString bin = QFileInfo(exe).absolutePath();
    const QString data = dataHome();
    return SatelliteLocations{
        QDir::cleanPath(bin + QLatin1String("/../lib/quorvelle/satellites")),
        QStringLiteral("/opt/quorvelle/apps"),
        data + QLatin1String("/quorvelle/apps"),
        data + QLatin1String("/applications"),
    };
}

}  // namespace qv
