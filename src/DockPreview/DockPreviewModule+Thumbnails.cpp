// The panel's cells and their thumbnails: cached images at once, the rest captured together.

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>
#include <QFuture>

#include "DockPreview/DockPreviewModule.h"
#include "QuorvelleCore/Foundation/L.h"
#include "WindowKit/WindowActionPlan.h"
#include "WindowKit/WindowRegistry.h"
#include "WindowKit/WindowService.h"
#include "WindowKitThumbnails/ThumbnailCache.h"
#include "WindowKitThumbnails/ThumbnailImageProviding.h"

namespace qv::dockpreview {

QList<ui::ThumbnailCell> DockPreviewModule::cells(const QList<windowkit::RegisteredWindow>& windows,
                                                  const QHash<quint32, QImage>& images)
{
    QList<ui::ThumbnailCell> list;
    list.reserve(windows.size());
    for (const windowkit::RegisteredWindow& window : windows)
        list.append(m_cellFacts.windowCell(window, images, m_preferences.greenButtonMode));
    return list;
}

namespace {

struct Targets {
    /// Every numbered window, in list order.
    QList<windowkit::WindowHandle> capture;
    /// Those that cannot be captured now (minimised, on another desktop): their last image stands in.
    QList<windowkit::WindowHandle> stale;
};

using Result = std::pair<windowkit::WindowHandle, QImage>;
using Apply = std::function<void(const QHash<quint32, QImage>&)>;

QCoro::Task<void> runCapture(QPointer<DockPreviewModule> self, std::shared_ptr<bool> cancelled,
                             std::shared_ptr<QFuture<void>> reenumeration, Apply apply, Targets targets, double now,
                             QSizeF size, windowkit::ThumbnailCache* cache,
                             windowkit::ThumbnailImageProviding* provider)
{
    if (reenumeration) {
        co_await *reenumeration;
        if (!self || *cancelled)
            co_return;
    }
    QHash<quint32, QImage> images;
    for (const windowkit::WindowHandle& handle : std::as_const(targets.stale)) {
        const QImage image = cache->stale(handle, now);
        if (!image.isNull())
            images.insert(*handle.id, image);
    }
    QList<windowkit::WindowHandle> missing;
    for (const windowkit::WindowHandle& handle : std::as_const(targets.capture)) {
        const QImage image = cache->fresh(handle, now);
        if (!image.isNull())
            images.insert(*handle.id, image);
        else
            missing.append(handle);
    }
    if (!self || *cancelled)
        co_return;
    if (!images.isEmpty())
        apply(images);
    if (missing.isEmpty() || !self || *cancelled)
        co_return;

    QList<QFuture<Result>> inFlight;
    for (const windowkit::WindowHandle& handle : std::as_const(missing))
        inFlight.append(provider->thumbnail(handle, size).then([handle](const QImage& image) {
            return Result{handle, image};
        }));
    QHash<quint32, QImage> captured;
    while (!inFlight.isEmpty()) {
        const auto any = co_await QtFuture::whenAny(inFlight.begin(), inFlight.end());
        if (!self)
            co_return;
        QFuture<Result> finished = inFlight.takeAt(qsizetype(any.index));
        const Result result = finished.isValid() && finished.isResultReadyAt(0) ? finished.result() : Result{};
        const windowkit::WindowHandle& handle = result.first;
        if (!handle.id)
            continue;
        const bool present = !result.second.isNull();
        // A window that cannot be captured now keeps the image it had.
        if (!present && targets.stale.contains(handle))
            continue;
        cache->store(result.second, handle, now);
        if (present)
            captured.insert(*handle.id, result.second);
    }
    if (!self || *cancelled || captured.isEmpty())
        co_return;
    images.insert(captured);
    apply(images);
}

}  // namespace

void DockPreviewModule::captureThumbnails(const QList<windowkit::RegisteredWindow>& windows, bool reenumerating)
{
    if (m_captureRun)
        m_captureRun->cancelled = true;
    m_captureRun.reset();
    const qint64 generation = ++m_thumbnailGeneration;
    Targets targets;
    for (const windowkit::RegisteredWindow& window : windows) {
        if (!window.handle.id)
            continue;
        targets.capture.append(window.handle);
        if (window.isMinimized || !window.isOnCurrentSpace)
            targets.stale.append(window.handle);
    }
    if (targets.capture.isEmpty())
        return;
    m_requestedThumbnailIDs.clear();
    for (const windowkit::WindowHandle& handle : std::as_const(targets.capture))
        m_requestedThumbnailIDs.insert(*handle.id);
    // The cache's times are seconds of the steady clock, as the module's clock gives them.
    const double now = m_callbacks.clock();
    if (reenumerating)
        m_reenumeration = std::make_shared<QFuture<void>>(m_thumbnails.refreshShareableWindows());
    auto run = std::make_shared<CaptureRun>();
    m_captureRun = run;
    // The coroutine watches the run's flag through an aliasing pointer: it outlives the module's reference.
    std::shared_ptr<bool> cancelled(run, &run->cancelled);
    QPointer<DockPreviewModule> self(this);
    Apply apply = [self, generation](const QHash<quint32, QImage>& images) {
        if (self)
            self->applyThumbnails(images, generation);
    };
    runCapture(self, cancelled, m_reenumeration, std::move(apply), std::move(targets), now, m_preferences.cellSize(),
               &m_cache, &m_thumbnails);
}

void DockPreviewModule::applyThumbnails(const QHash<quint32, QImage>& images, qint64 generation)
{
    if (generation != m_thumbnailGeneration || !m_machine.isOpen() || m_currentWindows.isEmpty())
        return;
    m_thumbnailImages.insert(images);
    redraw(cells(m_currentWindows, m_thumbnailImages));
}

}  // namespace qv::dockpreview
