#pragma once

namespace qv::snap {

/// The desktop's own settings program at the page where its window tiling is changed by hand, which the snapping
/// preferences offer when switching that tiling failed.
class DesktopSettingsOpening {
public:
    DesktopSettingsOpening() = default;
    virtual ~DesktopSettingsOpening();
    DesktopSettingsOpening(const DesktopSettingsOpening&) = delete;
    DesktopSettingsOpening& operator=(const DesktopSettingsOpening&) = delete;

    /// Whether there is such a program here; without one the pane offers no button.
    virtual bool canOpen() const = 0;
    virtual void open() = 0;
};

}  // namespace qv::snap
