#include "SwitcherX11/SwitcherModuleFactory.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>

#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleUI/ForceTerminateConfirmation.h"
#include "QuorvelleUI/ModuleServices.h"
#include "Switcher/EventTapCapture.h"
#include "Switcher/SwitcherPanel.h"
#include "SwitcherX11/X11TapPort.h"
#include "WindowKit/CoordinateSpace.h"
#include "WindowKit/RegisteredWindow.h"
#include "WindowKit/WindowRegistry.h"
#include "WindowKit/WindowService.h"
#include "WindowKitX11/ScreenFrames.h"

namespace qv::switcher {

std::function<void(qint32)> SwitcherSystem::activator(windowkit::WindowRegistry& registry,
                                                      windowkit::WindowService& windows)
{
    return [&registry, &windows](qint32 pid) {
        for (const windowkit::RegisteredWindow& window : registry.windowsByRecentUse()) {
            if (window.handle.ownerPID == pid) {
                windows.raise(window.handle);
                return;
            }
        }
    };
}

std::function<void(const QString&)> SwitcherSystem::bundleActivator(windowkit::WindowService& windows)
{
    return [&windows](const QString& bundleID) {
        for (const windowkit::WindowInfo& window : windows.windows()) {
            if (window.bundleID == bundleID) {
                windows.raise(window.handle);
                return;
            }
        }
    };
}

void SwitcherSystem::notifier(const QString& title, const QString& body)
{
    auto* box = new QMessageBox(QMessageBox::Warning, title, title);
    box->setObjectName(QStringLiteral("switcher.timeout"));
    box->setAccessibleName(title);
    box->setInformativeText(body);
    QPushButton* dismiss =
        box->addButton(L::string(QStringLiteral("switcher.timeout.dismiss")), QMessageBox::AcceptRole);
    dismiss->setObjectName(QStringLiteral("switcher.timeout.dismiss"));
    dismiss->setAccessibleName(dismiss->text());
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
    box->raise();
    box->activateWindow();
}

SwitcherModule::ScreenUnderCursor SwitcherSystem::screenUnderCursor(agent::UsableScreens usableScreens)
{
    return [usableScreens = std::move(usableScreens)]() -> std::optional<QRectF> {
        const qreal height = windowkit::ScreenFrames::primaryHeight();
        QList<QRectF> frames;
        if (usableScreens) {
            for (const QRectF& frame : usableScreens())
                frames.append(windowkit::CoordinateSpace::toAppKit(frame, height));
        } else {
            for (const QScreen* screen : QGuiApplication::screens())
                frames.append(windowkit::CoordinateSpace::toAppKit(QRectF(screen->availableGeometry()), height));
        }
        const QPointF pointer = windowkit::CoordinateSpace::toAppKit(QPointF(QCursor::pos()), height);
        const auto index = windowkit::CoordinateSpace::screenIndex(pointer, frames);
        if (!index)
            return std::nullopt;
        return frames[*index];
    };
}

std::shared_ptr<SwitcherModule> makeSwitcherModule(const agent::ModuleServices& services,
                                                   std::chrono::milliseconds panelDelay,
                                                   std::unique_ptr<HotkeyCapturing> capture)
{
    if (!capture)
        capture = std::make_unique<EventTapCapture>(systemPort);
    SwitcherModule::Callbacks callbacks;
    callbacks.panelFactory = [] { return std::make_unique<SwitcherPanel>(); };
    callbacks.activateApplication = SwitcherSystem::activator(services.windowRegistry, services.windows);
    callbacks.activateBundle = SwitcherSystem::bundleActivator(services.windows);
    callbacks.notifyTimeout = SwitcherSystem::notifier;
    callbacks.confirmForceTerminate = ui::ForceTerminateConfirmation::system;
    callbacks.clock = [] { return SteadyClock::now(); };
    callbacks.icons = services.processIcons;
    callbacks.screenUnderCursor = SwitcherSystem::screenUnderCursor(services.usableScreens);
    callbacks.screenLock = [] { return std::make_unique<ui::ScreenLockObserver>(); };
    return std::make_shared<SwitcherModule>(
        SwitcherModule::Services{services.settings, services.windows, services.windowEvents, services.windowRegistry,
                                 services.thumbnails, services.cache, services.groupProviders, nullptr},
        std::move(capture), std::move(callbacks), panelDelay);
}

}  // namespace qv::switcher
