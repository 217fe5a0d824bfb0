#include "WindowKit/WindowRegistryFeeder.h"

#include <QPointer>

#include "QuorvelleCore/Foundation/MainThread.h"
#include "WindowKit/DelayScheduler.h"
#include "WindowKit/RegistryEvent.h"
#include "WindowKit/ThumbnailProviding.h"
#include "WindowKit/WindowEvent.h"
#include "WindowKit/WindowEventHub.h"
#include "WindowKit/WindowInfo.h"
#include "WindowKit/WindowRegistry.h"
#include "WindowKit/WindowService.h"

namespace qv::windowkit {

WindowRegistryFeeder::WindowRegistryFeeder(WindowRegistry& registry, WindowService& windows,
                                           WindowEventHub& windowEvents, ThumbnailProviding& thumbnails,
                                           DelayScheduler& scheduler, HiddenProcesses hiddenProcesses,
                                           ActivationSource activations,
                                           std::chrono::milliseconds shareableRefreshDelay,
                                           std::chrono::milliseconds frameRefreshDelay, QObject* parent)
    : QObject(parent), m_registry(registry), m_windows(windows), m_windowEvents(windowEvents), m_thumbnails(thumbnails),
      m_scheduler(scheduler), m_shareableRefreshDelay(shareableRefreshDelay), m_frameRefreshDelay(frameRefreshDelay),
      m_hiddenProcesses(std::move(hiddenProcesses)), m_activations(std::move(activations))
{
}

WindowRegistryFeeder::~WindowRegistryFeeder()
{
    stop();
}

void WindowRegistryFeeder::start()
{
    QV_ASSERT_MAIN_THREAD();
    if (m_isRunning)
        return;
    m_isRunning = true;
    listAndSeed();
    // The registry may outlive the feeder: its callbacks hold the feeder weakly.
    m_registry.installReseed([self = QPointer(this)] {
        if (self)
            self->reseed();
    });
    m_registry.installClosedWindowsCheck([self = QPointer(this)] {
        if (self)
            self->dropClosedWindows();
    });
    m_subscription = m_windowEvents.subscribe([self = QPointer(this)](const WindowEvent& event) {
        if (self)
            self->handle(event);
    });
    if (m_activations) {
        m_activationObserver = m_activations([self = QPointer(this)](const std::optional<QString>& bundleID) {
            if (self)
                self->handleActivation(bundleID);
        });
    }
    scheduleShareableRefresh();
}

void WindowRegistryFeeder::stop()
{
    QV_ASSERT_MAIN_THREAD();
    if (!m_isRunning)
        return;
    m_isRunning = false;
    m_subscription.cancel();
    m_activationObserver.cancel();
    m_refreshTask.cancel();
    m_frameRefreshTask.cancel();
    m_staleFrames.clear();
    m_registry.installReseed({});
    m_registry.installClosedWindowsCheck({});
    m_registry.removeAll();
}

bool WindowRegistryFeeder::isRunning() const
{
    return m_isRunning;
}

QList<WindowInfo> WindowRegistryFeeder::listAndSeed()
{
    QList<WindowInfo> listing = m_windows.windows();
    const QSet<qint32> hidden = m_hiddenProcesses ? m_hiddenProcesses() : QSet<qint32>{};
    // Read right after the listing, which sets it.
    const QSet<qint32> incomplete = m_windows.incompletelyListedPIDs();
    m_registry.seed(listing, hidden, incomplete);
    return listing;
}

void WindowRegistryFeeder::reseed()
{
    const QList<WindowInfo> listing = listAndSeed();
    // Every entry, also one kept from before, takes its current-Space flag from this listing.
    QList<WindowHandle> onCurrentSpace;
    for (const WindowInfo& info : listing)
        if (info.isOnCurrentSpace)
            onCurrentSpace.append(info.handle);
    m_registry.apply(RegistryEvent(RegistryEvent::SpaceChanged{onCurrentSpace}));
}

void WindowRegistryFeeder::dropClosedWindows()
{
    const auto& entries = m_registry.windowsByRecentUse();
    if (entries.isEmpty())
        return;
    QList<WindowHandle> among;
    QSet<WindowHandle> expectedOnScreen;
    among.reserve(entries.size());
    for (const RegisteredWindow& entry : entries) {
        among.append(entry.handle);
        if (entry.isOnCurrentSpace && !entry.isMinimized && !entry.isHiddenApp)
            expectedOnScreen.insert(entry.handle);
    }
    m_registry.removeClosed(m_windows.closedWindows(among, expectedOnScreen));
}

void WindowRegistryFeeder::handle(const WindowEvent& event)
{
    if (const auto* moved = std::get_if<WindowEvent::Moved>(&event.variant())) {
        m_staleFrames.insert(moved->handle);
        scheduleFrameRefresh();
    } else if (const auto* resized = std::get_if<WindowEvent::Resized>(&event.variant())) {
        m_staleFrames.insert(resized->handle);
        scheduleFrameRefresh();
    } else if (event.is<WindowEvent::SpaceChanged>()) {
        m_registry.markSpaceChanged();
    } else {
        m_registry.apply(event);
    }
    // Moves, title changes and focus leave the set of capturable windows as it is.
    if (!event.is<WindowEvent::Moved>() && !event.is<WindowEvent::TitleChanged>() && !event.is<WindowEvent::Focused>())
        scheduleShareableRefresh();
}

void WindowRegistryFeeder::handleActivation(const std::optional<QString>& bundleID)
{
    if (!m_isRunning || !bundleID)
        return;
    m_registry.apply(RegistryEvent(RegistryEvent::AppActivated{*bundleID}));
}

void WindowRegistryFeeder::scheduleShareableRefresh()
{
    // A trailing debounce: every trigger replaces the pending refresh and restarts its delay.
    m_refreshTask = m_scheduler.schedule(m_shareableRefreshDelay, [thumbnails = &m_thumbnails] {
        // Nothing follows the refresh, so its future is not kept.
        (void)thumbnails->refreshShareableWindows();
    });
}

void WindowRegistryFeeder::scheduleFrameRefresh()
{
    m_frameRefreshTask = m_scheduler.schedule(m_frameRefreshDelay, [self = QPointer(this)] {
        if (self)
            self->refreshStaleFrames();
    });
}

void WindowRegistryFeeder::refreshStaleFrames()
{
    const QSet<WindowHandle> stale = std::exchange(m_staleFrames, {});
    for (const WindowHandle& handle : stale)
        if (const auto frame = m_windows.frame(handle))
            m_registry.apply(RegistryEvent(RegistryEvent::FrameChanged{handle, *frame}));
}

}  // namespace qv::windowkit

#include "moc_WindowRegistryFeeder.cpp"
