#include "Snap/ZoomButtonWatcher.h"

#include <QPointer>

#include "WindowKit/DelayScheduler.h"
#include "WindowKit/Geometry.h"
#include "WindowKit/WindowService.h"

namespace qv::snap {

ZoomButtonWatcher::ZoomButtonWatcher(windowkit::WindowService& windows, windowkit::DelayScheduler& scheduler,
                                     std::chrono::milliseconds dwell, Installer installer, QObject* parent)
    : QObject(parent), m_windows(windows), m_scheduler(scheduler), m_dwell(dwell), m_installer(std::move(installer))
{
}

ZoomButtonWatcher::~ZoomButtonWatcher()
{
    stop();
}

void ZoomButtonWatcher::start()
{
    if (m_monitor)
        return;
    m_monitor = m_installer([guard = QPointer(this)](const QPointF& position) {
        if (guard)
            guard->pointerMoved(position);
    });
}

void ZoomButtonWatcher::stop()
{
    m_monitor.reset();
    cancelDwell();
    m_enteredButton.reset();
}

void ZoomButtonWatcher::pointerMoved(const QPointF& point)
{
    if (m_enteredButton && !windowkit::geometry::containsPoint(m_enteredButton->rect, point))
        m_enteredButton.reset();
    const auto hit = m_windows.windowFrameAt(point);
    if (hit) {
        const QRectF frame = hit->frame.normalized();
        if (point.y() >= frame.top() && point.y() <= frame.top() + frame.height() / 3) {
            m_dwellPoint = point;
            m_dwellHasWindow = true;
            scheduleDwell();
            return;
        }
    }
    cancelDwell();
}

void ZoomButtonWatcher::scheduleDwell()
{
    // Replacing the subscription drops the pending wait, so the dwell restarts with every move.
    m_timer = m_scheduler.schedule(m_dwell, [guard = QPointer(this)] {
        if (guard)
            guard->fireDwell();
    });
}

void ZoomButtonWatcher::cancelDwell()
{
    m_timer.cancel();
    m_dwellPoint.reset();
    m_dwellHasWindow = false;
}

void ZoomButtonWatcher::fireDwell()
{
    m_timer.cancel();
    if (!m_dwellPoint || !m_dwellHasWindow)
        return;
    const QPointF point = *m_dwellPoint;
    if (m_enteredButton && windowkit::geometry::containsPoint(m_enteredButton->rect, point))
        return;
    const auto info = m_windows.windowAt(point);
    if (!info)
        return;
    const auto button = m_windows.zoomButtonFrame(info->handle);
    if (!button)
        return;
    if (hoveredWindow(point, {Candidate{info->handle, *button}}) == info->handle) {
        m_enteredButton = EnteredButton{info->handle, *button};
        Q_EMIT hovered(info->handle, info->frame);
    }
}

std::optional<windowkit::WindowHandle> ZoomButtonWatcher::hoveredWindow(const QPointF& point,
                                                                        const QList<Candidate>& candidates)
{
    for (const Candidate& candidate : candidates)
        if (windowkit::geometry::containsPoint(candidate.second, point))
            return candidate.first;
    return std::nullopt;
}

}  // namespace qv::snap

#include "moc_ZoomButtonWatcher.cpp"
