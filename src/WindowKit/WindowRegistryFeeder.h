#pragma once

#include <chrono>
#include <functional>
#include <optional>

#include <QObject>
#include <QSet>
#include <QString>

#include "QuorvelleCore/Foundation/Subscription.h"
#include "WindowKit/WindowHandle.h"

namespace qv::windowkit {

class DelayScheduler;
class ThumbnailProviding;
class WindowEvent;
class WindowEventHub;
class WindowRegistry;
class WindowService;
struct WindowInfo;

/// Keeps the window registry current: seeds it from the window service when started, applies window
/// events and application activations as they come, re-reads the frames of moved or resized windows
/// after a quiet pause, and tells the thumbnail provider to refresh its capturable windows after bursts
/// of changes. A Space change only marks the registry; the next reader's reseedIfNeeded() lists again.
///
/// The registry, service, hub, provider and scheduler must outlive the feeder. Main thread only.
class WindowRegistryFeeder final : public QObject {
    Q_OBJECT

public:
    /// The process ids of hidden applications.
    using HiddenProcesses = std::function<QSet<qint32>()>;
    /// Called once per application activation with the application's bundle identifier (absent when
    /// it has none).
    using ActivationHandler = std::function<void(const std::optional<QString>& bundleID)>;
    /// Starts observing activations; the observation ends with the returned subscription.
    using ActivationSource = std::function<qv::Subscription(ActivationHandler)>;

    static constexpr std::chrono::milliseconds defaultShareableRefreshDelay{300};
    static constexpr std::chrono::milliseconds defaultFrameRefreshDelay{100};

    WindowRegistryFeeder(WindowRegistry& registry, WindowService& windows, WindowEventHub& windowEvents,
                         ThumbnailProviding& thumbnails, DelayScheduler& scheduler, HiddenProcesses hiddenProcesses,
                         ActivationSource activations,
                         std::chrono::milliseconds shareableRefreshDelay = defaultShareableRefreshDelay,
                         std::chrono::milliseconds frameRefreshDelay = defaultFrameRefreshDelay,
                         QObject* parent = nullptr);
    /// Stops first.
    ~WindowRegistryFeeder() override;

    /// Seeds, installs the registry's callbacks and starts listening. Does nothing while running.
    void start();
    /// Stops listening, drops pending work, uninstalls the callbacks and empties the registry. Does
    /// nothing while stopped.
    void stop();
    bool isRunning() const;

private:
    QList<WindowInfo> listAndSeed();
    void reseed();
    void dropClosedWindows();
    void handle(const WindowEvent& event);
    void handleActivation(const std::optional<QString>& bundleID);
    void scheduleShareableRefresh();
    void scheduleFrameRefresh();
    void refreshStaleFrames();

    WindowRegistry& m_registry;
    WindowService& m_windows;
    WindowEventHub& m_windowEvents;
    ThumbnailProviding& m_thumbnails;
    DelayScheduler& m_scheduler;
    std::chrono::milliseconds m_shareableRefreshDelay;
    std::chrono::milliseconds m_frameRefreshDelay;
    HiddenProcesses m_hiddenProcesses;
    ActivationSource m_activations;

    qv::Subscription m_subscription;
    qv::Subscription m_activationObserver;
    qv::Subscription m_refreshTask;
    QSet<WindowHandle> m_staleFrames;
    qv::Subscription m_frameRefreshTask;
    bool m_isRunning = false;
};

}  // namespace qv::windowkit
