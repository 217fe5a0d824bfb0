#pragma once

#include <optional>

#include <QIcon>

namespace qv {

struct SatelliteDescriptor;
struct SatelliteLocations;

/// Application icons from bundles: "Contents/Resources/<CFBundleIconFile or AppIcon>" as SVG or PNG.
struct BundleIcon {
    static std::optional<QIcon> of(const QString& bundlePath);
    /// The installed copy's icon, else the embedded copy's; none without either.
    static std::optional<QIcon> forSatellite(const SatelliteDescriptor& descriptor,
                                             const SatelliteLocations& locations);
};

}  // namespace qv
