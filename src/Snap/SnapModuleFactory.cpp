#include "Snap/SnapModuleFactory.h"

#include <QGuiApplication>
#include <QScreen>

#include "PlatformX11/Input/GlobalInputListener.h"
#include "QuorvelleUI/ModuleServices.h"
#include "QuorvelleUI/ScreenLockObserver.h"
#include "Snap/LayoutPanel.h"
#include "Snap/ResizeOverlay.h"
#include "Snap/SnapAssistPanel.h"
#include "Snap/SnapPreviewPanel.h"
#include "Snap/X11PointerSources.h"
#include "WindowKit/WindowService.h"

namespace qv::snap {

namespace {

/// The listener is made on first use, since it starts a thread of its own; none without XInput 2.2.
platform::GlobalInputListener* listener()
{
    platform::GlobalInputListener& shared = platform::GlobalInputListener::shared();
    return shared.isAvailable() ? &shared : nullptr;
}

}  // namespace

std::shared_ptr<SnapModule> makeSnapModule(const agent::ModuleServices& services)
{
    SnapModule::ScreensProvider screens = [usable = services.usableScreens] {
        if (usable)
            return usable();
        QList<QRectF> frames;
        for (const QScreen* screen : QGuiApplication::screens())
            frames.append(QRectF(screen->availableGeometry()));
        return frames;
    };
    SnapModule::Factories factories;
    factories.panel = [] { return std::make_unique<LayoutPanel>(listener()); };
    factories.preview = [] { return std::make_unique<SnapPreviewPanel>(); };
    factories.pointerSources = [screens] {
        return X11PointerSources::make(screens, platform::GlobalInputListener::shared());
    };
    factories.hoverInstaller = [](ZoomButtonWatcher::MoveHandler handler) -> std::optional<qv::Subscription> {
        platform::GlobalInputListener* input = listener();
        return input ? input->observePointerMoved(std::move(handler)) : std::nullopt;
    };
    // Icons by the process's windows, from the agent's one lookup; none where the layer has none.
    SnapAssistPanel::IconLookup icons;
    if (services.processIcons) {
        icons = [lookup = services.processIcons, &windows = services.windows](qint32 pid, const QString&) {
            return lookup(pid, windows.windows()).value_or(QImage());
        };
    }
    factories.assistPanel = [icons](windowkit::ThumbnailImageProviding& thumbnails, windowkit::ThumbnailCache& cache) {
        return std::make_unique<SnapAssistPanel>(thumbnails, cache, listener(), icons);
    };
    factories.resizeOverlay = [] { return std::make_unique<ResizeOverlay>(true); };
    factories.screenLock = [] { return std::make_unique<ui::ScreenLockObserver>(); };
    factories.screensProvider = screens;
    factories.screenProvider = [screens](const QRectF& frame) {
        return SnapModule::systemScreenProvider(frame, screens());
    };
    factories.clock = systemSteadyNow();
    return std::make_shared<SnapModule>(
        SnapModule::Services{services.settings, services.windows, services.windowEvents, services.windowRegistry,
                             services.thumbnails, services.cache, services.systemSettings, &services.groupProviders},
        std::move(factories));
}

}  // namespace qv::snap
