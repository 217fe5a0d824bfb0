#include "WindowKitThumbnails/PassingThumbnailCapture.h"

#include <map>

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>
#include <QImage>
#include <QPointer>
#include <QPromise>

#include "QuorvelleCore/Foundation/Overloaded.h"
#include "WindowKit/DelayScheduler.h"
#include "WindowKit/WindowEvent.h"
#include "WindowKit/WindowEventHub.h"
#include "WindowKit/WindowRegistry.h"
#include "WindowKitThumbnails/ThumbnailCache.h"
#include "WindowKitThumbnails/ThumbnailImageProviding.h"

namespace qv::windowkit {

struct PassingThumbnailCapture::Link {
    Link()
    {
        promise.start();
        done = promise.future();
    }
    QPromise<void> promise;
    QFuture<void> done;
    bool cancelled = false;
};

namespace {

/// Finishes a link however its task ends.
struct Finisher {
    std::shared_ptr<void> link;
    QPromise<void>& promise;
    ~Finisher() { promise.finish(); }
};

}  // namespace

PassingThumbnailCapture::PassingThumbnailCapture(WindowEventHub& windowEvents, WindowRegistry& registry,
                                                 ThumbnailImageProviding& thumbnails, ThumbnailCache& cache,
                                                 const QSizeF& maxSize, DelayScheduler& scheduler,
                                                 OnScreenIDs onScreenIDs, SteadyNow clock, QObject* parent)
    : QObject(parent), m_windowEvents(windowEvents), m_registry(registry), m_thumbnails(thumbnails), m_cache(cache),
      m_scheduler(scheduler), m_onScreenIDs(std::move(onScreenIDs)), m_clock(std::move(clock)), m_maxSize(maxSize)
{
}

PassingThumbnailCapture::~PassingThumbnailCapture()
{
    stop();
}

void PassingThumbnailCapture::start()
{
    if (m_subscription.isActive())
        return;
    m_subscription = m_windowEvents.subscribe([self = QPointer(this)](const WindowEvent& event) {
        if (self)
            self->handle(event);
    });
}

void PassingThumbnailCapture::stop()
{
    m_subscription.cancel();
    m_cancelTimer.cancel();
    if (m_captureTask) {
        m_captureTask->cancelled = true;
        m_captureTask.reset();
    }
    m_pending.clear();
    m_scanScreen = false;
    m_focused.reset();
}

QCoro::Task<void> PassingThumbnailCapture::waitForCaptures()
{
    const QPointer self(this);
    if (const std::shared_ptr<Link> invalidation = m_invalidationTask)
        co_await invalidation->done;
    if (!self)
        co_return;
    if (const std::shared_ptr<Link> capture = self->m_captureTask)
        co_await capture->done;
}

void PassingThumbnailCapture::handle(const WindowEvent& event)
{
    std::visit(overloaded{
                   [this](const WindowEvent::Destroyed& e) {
                       m_pending.remove(e.handle);
                       if (m_focused == e.handle)
                           m_focused.reset();
                       invalidate([window = e.handle](ThumbnailCache& cache) { cache.invalidate(window); });
                   },
                   [this](const WindowEvent::Minimized& e) {
                       if (!e.handle.id)
                           return;
                       m_pending.insert(e.handle);
                       arm(shortDelay, false);
                   },
                   [this](const WindowEvent::Focused& e) {
                       if (m_focused && m_focused->id && *m_focused != e.handle) {
                           m_pending.insert(*m_focused);
                           arm(shortDelay, false);
                       }
                       m_focused = e.handle;
                   },
                   [this](const WindowEvent::AppTerminated& e) {
                       m_pending.removeIf([pid = e.pid](const WindowHandle& w) { return w.ownerPID == pid; });
                       if (m_focused && m_focused->ownerPID == e.pid)
                           m_focused.reset();
                       invalidate([pid = e.pid](ThumbnailCache& cache) { cache.invalidate(pid); });
                   },
                   [this](const WindowEvent::SpaceChanged&) {
                       if (m_focused)
                           m_pending.insert(*m_focused);
                       m_scanScreen = true;
                       arm(spaceDelay, true);
                   },
                   [](const auto&) {},
               },
               event.variant());
}

void PassingThumbnailCapture::arm(std::chrono::milliseconds delay, bool restart)
{
    if (m_cancelTimer.isActive()) {
        // The earlier deadline stands, so a steady stream of events still flushes.
        if (!restart)
            return;
        m_cancelTimer.cancel();
    }
    m_cancelTimer = m_scheduler.schedule(delay, [self = QPointer(this)] {
        if (self)
            self->flush();
    });
}

void PassingThumbnailCapture::invalidate(std::function<void(ThumbnailCache&)> body)
{
    auto previous = std::exchange(m_invalidationTask, std::make_shared<Link>());
    runInvalidation(QPointer(this), std::move(previous), m_invalidationTask, std::move(body));
}

void PassingThumbnailCapture::flush()
{
    // The timer has fired: cancelling it now does nothing.
    m_cancelTimer = qv::Subscription();
    QSet<WindowHandle> batch = std::exchange(m_pending, {});
    const QList<RegisteredWindow>& registered = m_registry.windowsByRecentUse();
    if (std::exchange(m_scanScreen, false)) {
        const QSet<quint32> onScreen = m_onScreenIDs ? m_onScreenIDs() : QSet<quint32>();
        for (const RegisteredWindow& window : registered) {
            if (window.handle.id && onScreen.contains(*window.handle.id) && !window.isMinimized)
                batch.insert(window.handle);
        }
    }
    // The registry's handle of each number, the most recently used first when two share one.
    QHash<quint32, WindowHandle> byID;
    for (const RegisteredWindow& window : registered) {
        if (window.handle.id && !byID.contains(*window.handle.id))
            byID.insert(*window.handle.id, window.handle);
    }
    std::map<quint32, WindowHandle> resolved;
    for (const WindowHandle& window : std::as_const(batch)) {
        if (window.id && byID.contains(*window.id))
            resolved.emplace(*window.id, byID.value(*window.id));
    }
    if (resolved.empty() || !m_thumbnails.isAuthorized())
        return;
    QList<WindowHandle> windows;
    windows.reserve(qsizetype(resolved.size()));
    for (const auto& [id, window] : resolved)
        windows.append(window);
    auto previous = std::exchange(m_captureTask, std::make_shared<Link>());
    captureBatch(QPointer(this), std::move(previous), m_captureTask, std::move(windows));
}

QCoro::Task<void> PassingThumbnailCapture::captureBatch(QPointer<PassingThumbnailCapture> self,
                                                        std::shared_ptr<Link> previous, std::shared_ptr<Link> link,
                                                        QList<WindowHandle> windows)
{
    const Finisher finisher{link, link->promise};
    if (previous)
        co_await previous->done;
    if (!self || link->cancelled)
        co_return;
    co_await self->m_thumbnails.refreshShareableWindows();
    if (!self || link->cancelled)
        co_return;
    const double at = ThumbnailCache::seconds(self->m_clock());
    for (const WindowHandle& window : std::as_const(windows)) {
        const QImage image = co_await self->m_thumbnails.thumbnail(window, self->m_maxSize);
        if (!self || link->cancelled)
            co_return;
        if (!image.isNull())
            self->m_cache.store(image, window, at);
    }
}

QCoro::Task<void> PassingThumbnailCapture::runInvalidation(QPointer<PassingThumbnailCapture> self,
                                                           std::shared_ptr<Link> previous, std::shared_ptr<Link> link,
                                                           std::function<void(ThumbnailCache&)> body)
{
    const Finisher finisher{link, link->promise};
    if (previous)
        co_await previous->done;
    if (!self)
        co_return;
    body(self->m_cache);
}

}  // namespace qv::windowkit

#include "moc_PassingThumbnailCapture.cpp"
