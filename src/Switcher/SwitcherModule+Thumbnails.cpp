#include "Switcher/SwitcherModule.h"

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>
#include <QFuture>
#include <QPainter>

#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleCore/Foundation/Overloaded.h"
#include "WindowKit/WindowInfo.h"
#include "WindowKit/WindowRegistry.h"
#include "WindowKit/WindowService.h"
#include "WindowKitThumbnails/ThumbnailCache.h"
#include "WindowKitThumbnails/ThumbnailImageProviding.h"

namespace qv::switcher {

namespace {

const windowkit::WindowHandle kPlaceholder(std::nullopt, 0, -1);

}  // namespace
std::optional<QImage> ThumbnailComposer::sideBySide(const QList<QImage>& images)
{
    if (images.isEmpty())
        return std::nullopt;
    if (images.size() == 1)
        return images.first();
    int slotWidth = 0;
    int slotHeight = 0;
    for (const QImage& image : images) {
        slotWidth = std::max(slotWidth, image.width());
        slotHeight = std::max(slotHeight, image.height());
    }
    if (slotWidth <= 0 || slotHeight <= 0)
        return std::nullopt;
    const qint64 width = qint64(slotWidth) * images.size();
    // QImage's own limit; a wider strip cannot be made.
    if (width > std::numeric_limits<int>::max() / 4)
        return std::nullopt;
    QImage out(int(width), slotHeight, QImage::Format_ARGB32_Premultiplied);
    if (out.isNull())
        return std::nullopt;
    out.fill(Qt::transparent);
    QPainter painter(&out);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    for (qsizetype i = 0; i < images.size(); ++i) {
        const QImage& image = images[i];
        if (image.width() <= 0 || image.height() <= 0)
            continue;
        const QRectF slot(qreal(i) * slotWidth, 0, slotWidth, slotHeight);
        const qreal scale = std::min(qreal(slotHeight) / image.height(), qreal(slotWidth) / image.width());
        const QSizeF drawn(image.width() * scale, image.height() * scale);
        const QRectF target(slot.center().x() - drawn.width() / 2, slot.center().y() - drawn.height() / 2,
                            drawn.width(), drawn.height());
        painter.drawImage(target, image);
    }
    painter.end();
    return out;
}

// Cells and thumbnails

QList<ui::ThumbnailCell> SwitcherModule::cells(const QList<SwitcherEntry>& entries, bool probing)
{
    QList<ui::ThumbnailCell> result;
    result.reserve(entries.size());
    for (const SwitcherEntry& entry : entries) {
        result.append(std::visit(overloaded{
                                     [&](const SwitcherEntry::Window& w) { return windowCell(w.window, probing); },
                                     [&](const SwitcherEntry::Application& a) { return applicationCell(a); },
                                     [&](const SwitcherEntry::Group& g) { return groupCell(g.windows); },
                                 },
                                 entry.value));
    }
    return result;
}

ui::ThumbnailCell SwitcherModule::windowCell(const windowkit::RegisteredWindow& window, bool probing)
{
    return m_cellFacts.windowCell(window, m_thumbnailImages, m_preferences.greenButtonMode, probing);
}

ui::ThumbnailCell SwitcherModule::applicationCell(const SwitcherEntry::Application& application)
{
    ui::ThumbnailCell cell;
    cell.handle = kPlaceholder;
    for (const auto& window : m_registry.windowsByRecentUse()) {
        if (window.appBundleID == application.bundleID) {
            cell.handle = window.handle;
            cell.appIcon = m_cellFacts.icon(window.handle.ownerPID);
            break;
        }
    }
    cell.title = application.name;
    cell.appName = L::count("switcher.application.windows", application.windowCount);
    cell.greenMode = ui::GreenButtonMode::newSpace;
    return cell;
}

ui::ThumbnailCell SwitcherModule::groupCell(const QList<windowkit::RegisteredWindow>& members)
{
    ui::ThumbnailCell cell;
    cell.handle = members.isEmpty() ? kPlaceholder : members.first().handle;
    cell.title = L::string(QStringLiteral("switcher.group.title")).arg(QString::number(members.size()));
    if (!members.isEmpty())
        cell.appIcon = m_cellFacts.icon(members.first().handle.ownerPID);
    QList<QImage> images;
    bool allMinimized = true;
    for (const auto& member : members) {
        if (member.handle.id) {
            const QImage image = m_thumbnailImages.value(*member.handle.id);
            if (!image.isNull())
                images.append(image);
        }
        allMinimized = allMinimized && member.isMinimized;
    }
    cell.thumbnail = ThumbnailComposer::sideBySide(images).value_or(QImage());
    cell.isMinimized = allMinimized;
    cell.badge = L::string(QStringLiteral("switcher.badge.group"));
    cell.greenMode = ui::GreenButtonMode::newSpace;
    return cell;
}

namespace {

struct CaptureTargets {
    QList<windowkit::WindowHandle> capturable;
    QList<windowkit::WindowHandle> others;
};

CaptureTargets handlesToCapture(const QList<SwitcherEntry>& entries)
{
    CaptureTargets targets;
    const auto add = [&](const windowkit::RegisteredWindow& window) {
        if (!window.handle.id)
            return;
        targets.capturable.append(window.handle);
        if (window.isMinimized || !window.isOnCurrentSpace)
            targets.others.append(window.handle);
    };
    for (const SwitcherEntry& entry : entries) {
        std::visit(overloaded{
                       [&](const SwitcherEntry::Window& w) { add(w.window); },
                       [&](const SwitcherEntry::Group& g) {
                           for (const auto& member : g.windows)
                               add(member);
                       },
                       [](const SwitcherEntry::Application&) {},
                   },
                   entry.value);
    }
    return targets;
}

using Result = std::pair<windowkit::WindowHandle, QImage>;

QCoro::Task<void> runCapture(QPointer<SwitcherModule> self, std::shared_ptr<bool> cancelled,
                             std::function<void(const QHash<quint32, QImage>&)> apply, CaptureTargets targets,
                             double now, QSizeF size, windowkit::ThumbnailCache* cache,
                             windowkit::ThumbnailImageProviding* provider, SteadyNow clock)
{
    QHash<quint32, QImage> images;
    for (const auto& handle : std::as_const(targets.others)) {
        const QImage image = cache->stale(handle, now);
        if (!image.isNull())
            images.insert(*handle.id, image);
    }
    QList<windowkit::WindowHandle> misses;
    for (const auto& handle : std::as_const(targets.capturable)) {
        const QImage image = cache->fresh(handle, now);
        if (!image.isNull())
            images.insert(*handle.id, image);
        else
            misses.append(handle);
    }
    if (*cancelled || !self)
        co_return;
    if (!images.isEmpty())
        apply(images);
    if (misses.isEmpty())
        co_return;
    // The table of capturable windows follows the window list a little behind: a window that just opened (while the
    // panel shows, or just before it) would be captured as none and keep its placeholder for the whole session.
    co_await provider->refreshShareableWindows();
    if (*cancelled || !self)
        co_return;

    const auto startCapture = [&](const windowkit::WindowHandle& handle) {
        return provider->thumbnail(handle, size).then([handle](const QImage& image) { return Result{handle, image}; });
    };
    QList<QFuture<Result>> inFlight;
    qsizetype next = 0;
    while (next < misses.size() && inFlight.size() < SwitcherModule::maxConcurrentCaptures)
        inFlight.append(startCapture(misses[next++]));
    QHash<quint32, QImage> pending;
    SteadyClock::time_point lastFlush = clock();
    while (!inFlight.isEmpty()) {
        const auto any = co_await QtFuture::whenAny(inFlight.begin(), inFlight.end());
        if (!self)
            co_return;
        const qsizetype index = qsizetype(any.index);
        QFuture<Result> finished = inFlight.takeAt(index);
        if (next < misses.size() && !*cancelled)
            inFlight.append(startCapture(misses[next++]));
        if (*cancelled)
            continue;
        const Result result = finished.isValid() && finished.isResultReadyAt(0) ? finished.result() : Result{};
        const windowkit::WindowHandle& handle = result.first;
        if (!handle.id)
            continue;
        const bool present = !result.second.isNull();
        if (present || !targets.others.contains(handle))
            cache->store(result.second, handle, now);
        if (present)
            pending.insert(*handle.id, result.second);
        const SteadyClock::time_point at = clock();
        if (!pending.isEmpty() && at - lastFlush >= SwitcherModule::batchInterval) {
            apply(pending);
            if (!self || *cancelled)
                co_return;
            pending.clear();
            lastFlush = at;
        }
    }
    if (!*cancelled && self && !pending.isEmpty())
        apply(pending);
}

}  // namespace

void SwitcherModule::captureThumbnails(const QList<SwitcherEntry>& entries)
{
    if (m_captureRun)
        m_captureRun->cancelled = true;
    const qint64 generation = ++m_thumbnailGeneration;
    CaptureTargets targets = handlesToCapture(entries);
    if (targets.capturable.isEmpty() && targets.others.isEmpty())
        return;
    m_requestedThumbnailIDs.clear();
    for (const auto& handle : std::as_const(targets.capturable))
        m_requestedThumbnailIDs.insert(*handle.id);
    auto run = std::make_shared<CaptureRun>();
    m_captureRun = run;
    // The coroutine watches the run's flag through an aliasing pointer: it outlives the module's reference.
    std::shared_ptr<bool> cancelled(run, &run->cancelled);
    QPointer<SwitcherModule> self(this);
    auto apply = [self, generation](const QHash<quint32, QImage>& images) {
        if (self)
            self->applyThumbnails(images, generation);
    };
    runCapture(self, cancelled, std::move(apply), std::move(targets), seconds(), m_preferences.cellSize(), &m_cache,
               &m_thumbnails, m_callbacks.clock);
}

void SwitcherModule::applyThumbnails(const QHash<quint32, QImage>& images, qint64 generation)
{
    if (generation != m_thumbnailGeneration)
        return;
    if (!m_session.isOpen() || m_currentEntries.isEmpty())
        return;
    m_thumbnailImages.insert(images);
    m_currentCells = cells(m_currentEntries, true);
    if (m_panel) {
        // The session's selection lies beyond a list a refresh shortened: draw the entry a release activates.
        const qsizetype selected = std::min(m_session.selection(), m_currentEntries.size() - 1);
        m_panel->render(m_currentCells, selected);
    }
    Q_EMIT thumbnailsApplied(images.size());
}

}  // namespace qv::switcher
