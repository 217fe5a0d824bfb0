#pragma once

#include <QString>
#include <QStringList>

#include "Snap/DesktopSettingsOpening.h"

namespace qv::snap {

/// GNOME's settings program at its multitasking panel (where `org.gnome.mutter` `edge-tiling` is shown), when it
/// is on `PATH`. It is started directly, never through a shell, and left running on its own.
class DesktopSettingsLauncher final : public DesktopSettingsOpening {
public:
    DesktopSettingsLauncher() = default;

    static QString program() { return QStringLiteral("gnome-control-center"); }
    static QStringList arguments() { return {QStringLiteral("multitasking")}; }

    bool canOpen() const override;
    /// A failure to start is logged.
    void open() override;
};

}  // namespace qv::snap
