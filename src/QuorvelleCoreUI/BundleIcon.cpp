#include "QuorvelleCoreUI/BundleIcon.h"

#include "QuorvelleCore/Satellites/ApplicationBundle.h"
#include "QuorvelleCore/Satellites/SatelliteInstaller.h"

namespace qv {

std::optional<QIcon> BundleIcon::of(const QString& bundlePath)
{
    for (const QString& file : ApplicationBundle{bundlePath}.iconFiles()) {
        QIcon icon(file);
        if (!icon.isNull())
            return icon;
    }
    return std::nullopt;
}

std::optional<QIcon> BundleIcon::forSatellite(const SatelliteDescriptor& descriptor,
                                              const SatelliteLocations& locations)
{
    const auto location = SatelliteInstaller::appIconLocation(descriptor, locations);
    return location ? of(*location) : std::nullopt;
}

}  // namespace qv
