#include "DockPreview/DockPreviewModuleFactory.h"

#include <QCursor>

#include "DockPreview/DockPreviewPanel.h"
#include "DockPreview/ModuleClock.h"
#include "QuorvelleUI/ForceTerminateConfirmation.h"
#include "QuorvelleUI/ModuleServices.h"
#include "WindowKit/CoordinateSpace.h"
#include "WindowKit/TimerDelayScheduler.h"
#include "WindowKitX11/EwmhDockReader.h"
#include "WindowKitX11/ScreenFrames.h"
#include "WindowKitX11/X11OnScreenIDs.h"
#include "WindowKitX11/X11WindowService.h"

namespace qv::dockpreview {

namespace {

/// What the module's references point to, kept as long as the module.
struct Sources {
    explicit Sources(windowkit::X11WindowService& service) : reader(service) {}
    windowkit::EwmhDockReader reader;
    windowkit::TimerDelayScheduler passingScheduler;
};

}  // namespace

QPointF systemPointerLocation()
{
    return windowkit::CoordinateSpace::toAppKit(QPointF(QCursor::pos()), windowkit::ScreenFrames::primaryHeight());
}

QList<QRectF> systemScreens()
{
    QList<QRectF> frames;
    for (const windowkit::ScreenFrames::Screen& screen : windowkit::ScreenFrames::primaryFirst())
        frames.append(screen.frame);
    return frames;
}

std::shared_ptr<DockPreviewModule> makeDockPreviewModule(const agent::ModuleServices& services)
{
    if (!services.windows.readsDock())
        return nullptr;
    // The one window layer that reads a Dock is the X11 service.
    auto* x11 = static_cast<windowkit::X11WindowService*>(&services.windows);
    auto sources = std::make_shared<Sources>(*x11);
    DockPreviewModule::Callbacks c;
    c.monitorInstaller = SystemCallbacks::installer();
    c.scheduler = SystemCallbacks::scheduler();
    c.clock = [] { return ModuleClock::now(); };
    c.pointerLocation = systemPointerLocation;
    c.screens = systemScreens;
    c.panelFactory = [] { return std::make_unique<DockPreviewPanel>(); };
    c.activateApplication = SystemCallbacks::activator(*x11, services.windowRegistry);
    c.isAppRunning = SystemCallbacks::runningCheck(*x11);
    c.confirmForceTerminate = ui::ForceTerminateConfirmation::system;
    c.dockMagnification = SystemCallbacks::magnificationCheck();
    c.frontmostApplication = SystemCallbacks::frontmost(*x11);
    c.icons = services.processIcons;
    c.screenLock = [] { return std::make_unique<ui::ScreenLockObserver>(); };
    c.onScreenIDs = windowkit::x11OnScreenIDs(*x11);
    c.keepAlive = sources;
    return std::make_shared<DockPreviewModule>(
        DockPreviewModule::Services{services.settings, services.windows, services.windowEvents, services.windowRegistry,
                                    services.thumbnails, services.cache, sources->reader, sources->passingScheduler},
        std::move(c));
}

}  // namespace qv::dockpreview
