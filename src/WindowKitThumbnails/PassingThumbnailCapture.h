#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QSizeF>

#include <QCoro/QCoroFwd>

#include "QuorvelleCore/Foundation/Subscription.h"
#include "QuorvelleCore/Foundation/Time.h"
#include "WindowKit/WindowHandle.h"

namespace qv::windowkit {

class DelayScheduler;
class ThumbnailCache;
class ThumbnailImageProviding;
class WindowEvent;
class WindowEventHub;
class WindowRegistry;

/// Keeps the thumbnail cache stocked in the background: captures a window when focus passes away from it and when
/// it is minimised, and after a Space change the focused window and every registered window then on screen; drops
/// the entries of closed windows and quit applications.
///
/// Captures go out in batches behind a short delay (`shortDelay` after a focus change or minimise, not pushed back
/// by later events; `spaceDelay` after a Space change, restarted by each), one refresh of the provider's table per
/// batch, windows in ascending number order, all stored with the time read once per batch. Batches run one after
/// another, and so do invalidations; the two chains are not ordered against each other. Without capture permission
/// a batch is dropped. Windows without a number, or no longer registered when the batch goes, are never captured.
///
/// The hub, registry, provider, cache and scheduler must outlive it. Main thread only.
class PassingThumbnailCapture final : public QObject {
    Q_OBJECT

public:
    /// The numbers of the windows now on screen.
    using OnScreenIDs = std::function<QSet<quint32>()>;

    static constexpr std::chrono::milliseconds shortDelay{400};
    static constexpr std::chrono::milliseconds spaceDelay{1000};

    /// `maxSize` (logical pixels) goes with every request; `clock` gives the cache's times.
    PassingThumbnailCapture(WindowEventHub& windowEvents, WindowRegistry& registry, ThumbnailImageProviding& thumbnails,
                            ThumbnailCache& cache, const QSizeF& maxSize, DelayScheduler& scheduler,
                            OnScreenIDs onScreenIDs, SteadyNow clock, QObject* parent = nullptr);
    /// Stops first.
    ~PassingThumbnailCapture() override;

    /// Subscribes to the hub; does nothing while started.
    void start();
    /// Unsubscribes, drops the armed timer, cancels the newest batch (it stores nothing more once it next checks,
    /// before each window) and forgets what is queued and focused. Invalidations already queued still run.
    void stop();

    /// Finishes once the newest invalidation has, and then the batch newest at that moment.
    QCoro::Task<void> waitForCaptures();

private:
    /// One task of a chain: the next one waits for `done`.
    struct Link;

    void handle(const WindowEvent& event);
    void arm(std::chrono::milliseconds delay, bool restart);
    void invalidate(std::function<void(ThumbnailCache&)> body);
    void flush();
    static QCoro::Task<void> captureBatch(QPointer<PassingThumbnailCapture> self, std::shared_ptr<Link> previous,
                                          std::shared_ptr<Link> link, QList<WindowHandle> windows);
    static QCoro::Task<void> runInvalidation(QPointer<PassingThumbnailCapture> self, std::shared_ptr<Link> previous,
                                             std::shared_ptr<Link> link, std::function<void(ThumbnailCache&)> body);

    WindowEventHub& m_windowEvents;
    WindowRegistry& m_registry;
    ThumbnailImageProviding& m_thumbnails;
    ThumbnailCache& m_cache;
    DelayScheduler& m_scheduler;
    OnScreenIDs m_onScreenIDs;
    SteadyNow m_clock;
    QSizeF m_maxSize;

    qv::Subscription m_subscription;
    std::optional<WindowHandle> m_focused;
    QSet<WindowHandle> m_pending;
    bool m_scanScreen = false;
    /// Active while a flush is armed.
    qv::Subscription m_cancelTimer;
    std::shared_ptr<Link> m_captureTask;
    std::shared_ptr<Link> m_invalidationTask;
};

}  // namespace qv::windowkit
