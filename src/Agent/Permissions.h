#pragma once

#include <functional>
#include <optional>

#include <QString>

namespace qv::windowkit {
class WindowService;
}

namespace qv::agent {

/// Process-wide permission hooks of the agent, set at launch, and the way to the system's privacy settings.
/// Main thread only.
namespace Permissions {

/// The window service asked for accessibility trust; none until the agent has launched.
windowkit::WindowService* service();
void setService(windowkit::WindowService* service);
/// The bridge from onboarding to the file explorer's trash access; each call looks the explorer up again.
struct FullDiskAccess {
    /// True granted, false denied, none unknown or without an explorer.
    std::function<std::optional<bool>()> probeGranted;
    std::function<void()> requestProbe;
    std::function<bool()> isExplorerRunning;
};

/// The bridge installed at launch; none before.
const std::optional<FullDiskAccess>& fullDiskAccess();
/// Replaces (and so releases) the earlier bridge.
void setFullDiskAccess(std::optional<FullDiskAccess> bridge);

/// Trust of the service set, false without one.
bool isAccessibilityTrusted();
/// Linux desktops offer no address of a privacy pane: the pane is logged and nothing is opened.
void openSettings(const QString& pane);

}  // namespace Permissions

}  // namespace qv::agent
