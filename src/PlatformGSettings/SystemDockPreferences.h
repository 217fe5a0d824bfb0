#pragma once

#include "QuorvelleCore/System/DockPreferencesStoring.h"

namespace qv::platform {

/// The desktop shell's favourites: GSettings "org.gnome.shell" "favorite-apps". Without that schema (or
/// with a key of another type) the list reads as unreadable and nothing is written. The shell follows
/// the key by itself, so nothing is restarted. Main thread only.
class SystemDockPreferences final : public DockPreferencesStoring {
public:
    static inline const QString schema = QStringLiteral("org.gnome.shell");
    static inline const QString key = QStringLiteral("favorite-apps");

    std::optional<QStringList> persistentApps() const override;
    void setPersistentApps(const QStringList& apps) override;
    void restartDock() override {}
};

}  // namespace qv::platform
