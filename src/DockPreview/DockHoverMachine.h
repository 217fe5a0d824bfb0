#pragma once

#include <optional>

#include "DockPreview/HoverConfig.h"
#include "DockPreview/HoverInput.h"
#include "DockPreview/HoverOutput.h"
#include "WindowKit/DockReader.h"

namespace qv::dockpreview {

/// Decides when the Dock preview opens, switches to another icon and closes. A plain value: it owns no timer
/// and reads no clock, so its owner feeds it again while the pointer rests. It only compares the times it is
/// given; a time that cannot be compared (NaN) restarts the wait it concerns and never opens or closes.
///
/// Icons are the same only when all five members are equal (a moved icon is another icon). Open exactly when
/// `currentIcon` is present; a dwell is pending only while closed; a reset input always leaves the initial state.
class DockHoverMachine final {
public:
    DockHoverMachine() = default;

    /// The one entry point. Allocates nothing beyond copying icons.
    HoverOutput handle(const HoverInput& input, const HoverConfig& config);

    /// The icon when it is a running application's; none for anything else.
    static std::optional<windowkit::DockIcon> eligible(const std::optional<windowkit::DockIcon>& icon);

    const std::optional<windowkit::DockIcon>& currentIcon() const { return m_currentIcon; }
    bool isOpen() const { return m_isOpen; }

    friend bool operator==(const DockHoverMachine&, const DockHoverMachine&) = default;

private:
    HoverOutput pointer(const hoverinput::Pointer& sample, const HoverConfig& config);
    HoverOutput pointerWhileClosed(const std::optional<windowkit::DockIcon>& icon, double now,
                                   const HoverConfig& config);
    void reset() { *this = DockHoverMachine(); }

    std::optional<windowkit::DockIcon> m_currentIcon;
    bool m_isOpen = false;
    std::optional<windowkit::DockIcon> m_pendingIcon;
    std::optional<double> m_pendingSince;
    std::optional<double> m_awaySince;
};

}  // namespace qv::dockpreview
