#pragma once

#include <optional>

#include <QString>
#include <QStringList>

namespace qv {

/// One document application as the agent installs, opens and pins it.
struct SatelliteDescriptor {
    QString bundleID;      ///< its bus name and desktop-file id; the key of its deferred update
    QString embeddedName;  ///< the bundle folder's name; names every installer error
    bool launchesOnEnable = false;
    QStringList defaultHandlerTypes;         ///< MIME types it becomes the default handler for
    std::optional<QString> fallbackHandler;  ///< desktop-file id that gets those types back, if any

    bool operator==(const SatelliteDescriptor&) const = default;

    static const SatelliteDescriptor& explorer();
    static const SatelliteDescriptor& notes();
    /// Without an earlier handler its types go back to the desktop's own default: no fallback.
    static const SatelliteDescriptor& paint();
};

}  // namespace qv
