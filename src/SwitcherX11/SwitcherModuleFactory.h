#pragma once

#include <memory>

#include <QList>
#include <QString>

#include "QuorvelleUI/ModuleServices.h"
#include "Switcher/SwitcherModule.h"

namespace qv::agent {
struct ModuleServices;
}

namespace qv::windowkit {
class WindowRegistry;
class WindowService;
}  // namespace qv::windowkit

namespace qv::switcher {

/// The switcher as the agent builds it: the X11 tap (or `capture`), the production callbacks and a `SwitcherPanel`.
std::shared_ptr<SwitcherModule>
makeSwitcherModule(const agent::ModuleServices& services,
                   std::chrono::milliseconds panelDelay = SwitcherModule::defaultPanelDelay,
                   std::unique_ptr<HotkeyCapturing> capture = nullptr);

/// The production callbacks over the agent's window services.
struct SwitcherSystem {
    /// Raises the process's most recently used window in the registry; nothing when it has none.
    static std::function<void(qint32)> activator(windowkit::WindowRegistry& registry,
                                                 windowkit::WindowService& windows);
    /// Raises the first managed window whose desktop-file id matches; never launches anything.
    static std::function<void(const QString&)> bundleActivator(windowkit::WindowService& windows);
    /// Raises the agent and shows a warning box without a nested loop.
    static void notifier(const QString& title, const QString& body);
    /// The usable frame of the screen under the pointer, bottom-up; Qt's screens when `usableScreens` is empty.
    static SwitcherModule::ScreenUnderCursor screenUnderCursor(agent::UsableScreens usableScreens);
};

}  // namespace qv::switcher
