#pragma once

#include <functional>
#include <optional>

#include <QString>
#include <QVariantMap>

#include "DockPreview/InputEvent.h"

namespace qv::windowkit {
class WindowRegistry;
class X11WindowService;
}  // namespace qv::windowkit

namespace qv::dockpreview {

/// Where a monitor listens: the listen-only tap, the global monitor for every application, or the local one for
/// the agent's own windows.
enum class MonitorScope { tap, global, local };

/// Undoes one installation; called once.
using Canceller = std::function<void()>;
using MonitorInstaller =
    std::function<std::optional<Canceller>(MonitorScope scope, quint64 mask, std::function<void(const InputEvent&)>)>;
/// A one-shot timer: the action runs on the main thread after the delay (seconds) unless cancelled first.
using Scheduler = std::function<Canceller(double delay, std::function<void()> action)>;

/// The production callbacks the Dock preview module is built with. Each holds what it is given by reference:
/// those objects must outlive it.
namespace SystemCallbacks {

/// `tap`: a `ListenOnlyTap`. `global`: the same listener for the mask's events (Escape alone of the keys). `local`:
/// an application event filter on the agent's own windows that passes every event on. `tap` and `global` are none
/// when the listener cannot run.
MonitorInstaller installer();

/// A precise single-shot timer on the GUI thread; it also fires inside menus and modal loops. Delays are bounded
/// to 0 ... one day, a delay that is not a number runs at once.
Scheduler scheduler();

/// Whether some managed client window's application identity is the given one.
std::function<bool(const QString& bundleID)> runningCheck(windowkit::X11WindowService& service);

/// Raises the most recently used window of the process (the first of its windows in the registry's order)
/// through the window service; nothing when it has none.
std::function<void(qint32 pid)> activator(windowkit::X11WindowService& service, windowkit::WindowRegistry& registry);

/// The magnified icon size the Dock's preferences give: none unless "magnification" is true; then "largesize" when
/// it reads as a number, else 128.
std::optional<double> magnification(const QVariantMap& dockPreferences);
/// Linux has no Dock preferences: the decision over an empty map, which is none.
std::function<std::optional<double>()> magnificationCheck();

/// The application in front at a time on the module's clock, from `SystemFrontmostTracker::shared`.
std::function<std::optional<QString>(double time)> frontmost(windowkit::X11WindowService& service);

}  // namespace SystemCallbacks

}  // namespace qv::dockpreview
