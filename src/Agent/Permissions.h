#pragma once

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
/// Trust of the service set, false without one.
bool isAccessibilityTrusted();
/// Linux desktops offer no address of a privacy pane: the pane is logged and nothing is opened.
void openSettings(const QString& pane);

}  // namespace Permissions

}  // namespace qv::agent
