#pragma once

#include <QString>

namespace qv {

/// Every installer failure, with the embedded name of the application concerned and no text of its own:
/// callers choose what to show.
struct SatelliteInstallError {
    enum class Kind {
        embeddedCopyMissing,  ///< the agent carries no bundle of the application
        installFailed,        ///< creating the folder, copying or swapping into place failed
        removalFailed,        ///< an installed copy could not be deleted
        stillRunning,         ///< the application did not quit in time
        launchFailed,         ///< nothing usable installed to open, or the program could not be started
    };

    Kind kind;
    QString name;

    bool operator==(const SatelliteInstallError&) const = default;
};

}  // namespace qv
