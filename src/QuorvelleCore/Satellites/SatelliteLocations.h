#pragma once

#include <QString>

namespace qv {

struct SatelliteDescriptor;

/// Where the document applications lie. Production uses `standard()`; tests point every folder into
/// a temporary tree.
struct SatelliteLocations {
    QString embeddedRoot;        ///< the agent's own copies: "<prefix>/lib/quorvelle/satellites"
    QString systemRoot;          ///< "/opt/quorvelle/apps"
    QString userRoot;            ///< "$XDG_DATA_HOME/quorvelle/apps"
    QString applicationsFolder;  ///< desktop entries: "$XDG_DATA_HOME/applications"

    bool operator==(const SatelliteLocations&) const = default;

    QString embeddedPath(const SatelliteDescriptor& descriptor) const;
    QString systemPath(const SatelliteDescriptor& descriptor) const;
    QString userPath(const SatelliteDescriptor& descriptor) const;

    /// Found from the running executable and the XDG variables.
    static SatelliteLocations standard();
    /// `$XDG_DATA_HOME`, or "~/.local/share" when unset or relative.
    static QString dataHome();
    /// `$XDG_CACHE_HOME`, or "~/.cache" when unset or relative: the same rule as `dataHome`.
    static QString cacheHome();
};

}  // namespace qv
