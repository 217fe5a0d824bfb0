#pragma once

#include <optional>

#include <QList>
#include <QString>

#include "QuorvelleCore/Satellites/UpdateFoundDecision.h"
#include "QuorvelleCore/Satellites/UpdateInstallBlocker.h"
#include "QuorvelleCore/Satellites/UpdateInstallTiming.h"
#include "QuorvelleCore/Satellites/UpdatePreferences.h"

namespace qv {

/// The update controller's decisions, as pure functions.
class UpdatePolicy final {
public:
    static UpdateFoundDecision onUpdateFound(const QString& version, const UpdatePreferences& preferences,
                                             bool installRequested, bool userInitiated,
                                             const std::optional<QString>& alreadyNotifiedVersion);
    /// A request of the user overrides an open window, never a blocker.
    static UpdateInstallTiming installTiming(const QList<UpdateInstallBlocker>& blockers, bool hasOpenWindow,
                                             bool userRequested);
    static bool shouldNotifyInstalled(const std::optional<QString>& previousVersion, const QString& currentVersion,
                                      const std::optional<QString>& installedByUpdater,
                                      const UpdatePreferences& preferences);
    /// Numeric string order: runs of digits compare by value, other characters one by one, a prefix
    /// orders first. 1.10 is newer than 1.9; 2.0 is not newer than 2.0.
    static bool isVersion(const QString& version, const QString& other);
};

}  // namespace qv
