#include "QuorvelleCoreUI/BundleIcon.h"

#include <QFileInfo>

#include "QuorvelleCore/Satellites/ApplicationBundle.h"
#include "QuorvelleCore/Satellites/SatelliteInstaller.h"

namespace qv {

std::optional<QIcon> BundleIcon::of(const QString& bundlePath)
{
    const ApplicationBundle bundle{bundlePath};
    const auto info = bundle.infoDictionary();
    QString name = QStringLiteral("AppIcon");
    if (info && info->value(QLatin1String("CFBundleIconFile")).isString())
        name = QFileInfo(info->value(QLatin1String("CFBundleIconFile")).toString()).completeBaseName();
    if (!ApplicationBundle::isAcceptableExecutableName(name))
        return std::nullopt;
    for (const char* extension : {".svg", ".png"}) {
        const QString path = bundlePath + QLatin1String("/Contents/Resources/") + name + QLatin1String(extension);
        if (!QFileInfo(path).isFile())
            continue;
        QIcon icon(path);
        if (!icon.isNull())
            return icon;
    }
    return std::nullopt;
}

std::optional<QIcon> BundleIcon::forSatellite(const SatelliteDescriptor& descriptor, const SatelliteLocations& locations)
{
    const auto location = SatelliteInstaller::appIconLocation(descriptor, locations);
    return location ? of(*location) : std::nullopt;
}

} // namespace qv
