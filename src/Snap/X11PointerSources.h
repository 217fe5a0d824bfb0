#pragma once

#include <chrono>
#include <optional>

#include "PlatformX11/Input/GlobalPointerEvent.h"
#include "Snap/PointerMonitor.h"

namespace qv::platform {
class GlobalInputListener;
}
namespace qv::windowkit {
class X11WindowService;
}

namespace qv::snap {

/// What the pointer monitor watches on X11: the global input listener's pointer and Escape subscriptions, the
/// monitors' usable frames as the window service computes them, and a coarse poll timer.
namespace X11PointerSources {

/// The left-button event of one listener event: a press or release of button 1, or motion with button 1 held
/// (Super held makes it `command`); nothing for every other button and for motion with it up.
std::optional<PointerMonitor::ButtonEvent> buttonEvent(const platform::GlobalPointerEvent& event);

/// Sources over `service` and `listener`, which must outlive the monitor; the pointer of a hover is the last
/// position the listener reported.
PointerMonitor::Sources make(windowkit::X11WindowService& service, platform::GlobalInputListener& listener,
                             qv::SteadyNow clock = qv::systemSteadyNow(),
                             std::chrono::milliseconds pollInterval = std::chrono::milliseconds(50));
/// As above with the usable frames (top-left, primary first) from `screens`.
PointerMonitor::Sources make(std::function<QList<QRectF>()> screens, platform::GlobalInputListener& listener,
                             qv::SteadyNow clock = qv::systemSteadyNow(),
                             std::chrono::milliseconds pollInterval = std::chrono::milliseconds(50));

}  // namespace X11PointerSources

}  // namespace qv::snap
