#include "WindowKit/FakeWindowService.h"

#include <algorithm>
#include <limits>

#include "WindowKit/DelayScheduler.h"
#include "WindowKit/Geometry.h"

namespace qv::windowkit {

WindowHandle FakeWindowService::addWindow(const NewWindow& window)
{
    Q_ASSERT(m_nextToken <= std::numeric_limits<quint32>::max());
    const WindowHandle handle(quint32(m_nextToken), window.ownerPID, m_nextToken);
    ++m_nextToken;
    m_records.append({
        .handle = handle,
        .frame = window.frame,
        .isResizable = window.isResizable,
        .minSize = window.minSize,
        .title = window.title,
        .appName = window.appName,
        .bundleID = window.bundleID,
        .isMinimized = false,
        .isFullScreen = false,
        .isOnCurrentSpace = window.isOnCurrentSpace,
        .zoomButtonFrame = std::nullopt,
    });
    return handle;
}

void FakeWindowService::vanishWindow(const WindowHandle& window)
{
    const auto it =
        std::find_if(m_records.begin(), m_records.end(), [&](const Record& r) { return r.handle == window; });
    if (it != m_records.end())
        m_records.erase(it);
    m_vanished.insert(window);
}

void FakeWindowService::moveWindow(const WindowHandle& window, const QPointF& by)
{
    if (Record* r = record(window))
        r->frame.translate(by);
}

void FakeWindowService::setOnCurrentSpace(bool onCurrentSpace, const WindowHandle& window)
{
    if (Record* r = record(window))
        r->isOnCurrentSpace = onCurrentSpace;
}

void FakeWindowService::setZoomButtonFrame(const std::optional<QRectF>& frame, const WindowHandle& window)
{
    if (Record* r = record(window))
        r->zoomButtonFrame = frame;
}

void FakeWindowService::setMinimized(bool minimized, const WindowHandle& window)
{
    if (Record* r = record(window))
        r->isMinimized = minimized;
}

void FakeWindowService::setTitle(const QString& title, const WindowHandle& window)
{
    if (Record* r = record(window))
        r->title = title;
}

void FakeWindowService::bringToFront(const WindowHandle& window)
{
    moveToFront(window);
}

QList<WindowHandle> FakeWindowService::handles() const
{
    QList<WindowHandle> out;
    out.reserve(m_records.size());
    for (auto it = m_records.crbegin(); it != m_records.crend(); ++it)
        out.append(it->handle);
    return out;
}

std::optional<WindowInfo> FakeWindowService::info(const WindowHandle& window) const
{
    if (const Record* r = record(window))
        return describe(*r);
    return std::nullopt;
}

QList<WindowInfo> FakeWindowService::windows()
{
    ++m_windowsCallCount;
    QList<WindowInfo> out;
    out.reserve(m_records.size());
    for (auto it = m_records.crbegin(); it != m_records.crend(); ++it)
        out.append(describe(*it));
    return out;
}

QSet<qint32> FakeWindowService::incompletelyListedPIDs() const
{
    return m_incompletelyListedPIDs;
}

QSet<WindowHandle> FakeWindowService::closedWindows(const QList<WindowHandle>& among, const QSet<WindowHandle>&)
{
    QSet<WindowHandle> gone;
    for (const WindowHandle& handle : among)
        if (m_vanished.contains(handle))
            gone.insert(handle);
    return gone;
}

std::optional<WindowInfo> FakeWindowService::windowAt(const QPointF& point)
{
    ++m_windowAtCallCount;
    for (auto it = m_records.crbegin(); it != m_records.crend(); ++it) {
        if (!it->isMinimized && geometry::containsPoint(it->frame, point)) {
            WindowInfo info = describe(*it);
            info.isMinimized = false;
            return info;
        }
    }
    return std::nullopt;
}

std::optional<WindowService::FrameHit> FakeWindowService::windowFrameAt(const QPointF& point)
{
    for (auto it = m_records.crbegin(); it != m_records.crend(); ++it)
        if (geometry::containsPoint(it->frame, point))
            return FrameHit{it->handle, it->frame};
    return std::nullopt;
}

std::optional<WindowInfo> FakeWindowService::focusedWindow()
{
    if (m_records.isEmpty())
        return std::nullopt;
    return describe(m_records.last());
}

std::optional<QRectF> FakeWindowService::frame(const WindowHandle& window)
{
    ++m_frameCallCount;
    if (const Record* r = record(window))
        return r->frame;
    const auto it = m_framesWithoutRecord.constFind(window);
    if (it != m_framesWithoutRecord.cend())
        return it.value();
    return std::nullopt;
}

std::optional<QRectF> FakeWindowService::setFrame(const QRectF& frame, const WindowHandle& window)
{
    Record* r = record(window);
    if (!r)
        return std::nullopt;
    QSizeF size = r->frame.size();
    if (r->isResizable) {
        const QSizeF minimum = r->minSize.value_or(QSizeF(0, 0));
        size = {std::max(frame.width(), minimum.width()), std::max(frame.height(), minimum.height())};
    }
    r->frame = QRectF(frame.topLeft(), size);
    return r->frame;
}

void FakeWindowService::requestFrame(const QRectF& frame, const WindowHandle& window, FrameTaken taken)
{
    if (!m_moveClock) {
        WindowService::requestFrame(frame, window, std::move(taken));
        return;
    }
    HeldMove& held = m_heldMoves[window];
    held.frame = frame;
    held.taken = std::move(taken);
    held.deadline = m_moveClock->schedule(m_moveDeadline, [this, window] {
        if (auto move = takeHeldMove(window); move && move->taken)
            move->taken(this->frame(window));
    });
}

void FakeWindowService::holdRequestedMoves(DelayScheduler& clock, std::chrono::milliseconds deadline)
{
    m_moveClock = &clock;
    m_moveDeadline = deadline;
}

bool FakeWindowService::confirmMove(const WindowHandle& window)
{
    auto move = takeHeldMove(window);
    if (!move)
        return false;
    const auto applied = setFrame(move->frame, window);
    if (move->taken)
        move->taken(applied);
    return true;
}

std::optional<FakeWindowService::HeldMove> FakeWindowService::takeHeldMove(const WindowHandle& window)
{
    const auto it = m_heldMoves.find(window);
    if (it == m_heldMoves.end())
        return std::nullopt;
    HeldMove move = std::move(it->second);
    m_heldMoves.erase(it);
    move.deadline.cancel();
    return move;
}

void FakeWindowService::raise(const WindowHandle& window)
{
    m_raised.append(window);
    moveToFront(window);
}

void FakeWindowService::minimize(const WindowHandle& window)
{
    m_minimized.append(window);
    leaveFullScreen(window);
    if (Record* r = record(window))
        r->isMinimized = true;
}

void FakeWindowService::deminimize(const WindowHandle& window)
{
    if (Record* r = record(window))
        r->isMinimized = false;
}

void FakeWindowService::close(const WindowHandle& window)
{
    m_closed.append(window);
    leaveFullScreen(window);
    const auto it =
        std::find_if(m_records.begin(), m_records.end(), [&](const Record& r) { return r.handle == window; });
    if (it != m_records.end())
        m_records.erase(it);
}

void FakeWindowService::maximize(const WindowHandle& window)
{
    m_maximized.append(window);
    Record* r = record(window);
    if (!r || r->isFullScreen)
        return;
    r->isMinimized = false;
    r->isFullScreen = true;
    m_enteredFullScreen.append(window);
    raise(window);  // last: it reorders the records
}

void FakeWindowService::fill(const WindowHandle& window)
{
    m_filled.append(window);
    Record* r = record(window);
    if (!r)
        return;
    r->isMinimized = false;
    r->isFullScreen = false;
    r->frame = m_usableArea;
    raise(window);
}

std::optional<QRectF> FakeWindowService::usableFrame(const WindowHandle&)
{
    ++m_usableFrameCallCount;
    return m_usableArea;
}

bool FakeWindowService::isFullScreen(const WindowHandle& window)
{
    ++m_isFullScreenCallCount;
    if (const Record* r = record(window))
        return r->isFullScreen;
    return m_fullScreenWithoutRecord.contains(window);
}

void FakeWindowService::setFullScreen(bool fullScreen, const WindowHandle& window)
{
    if (Record* r = record(window)) {
        r->isFullScreen = fullScreen;
    } else if (fullScreen) {
        m_fullScreenWithoutRecord.insert(window);
    } else {
        m_fullScreenWithoutRecord.remove(window);
    }
}

void FakeWindowService::terminate(qint32 pid, bool force)
{
    m_terminated.append({pid, force});
}

std::optional<QRectF> FakeWindowService::zoomButtonFrame(const WindowHandle& window)
{
    if (const Record* r = record(window))
        return r->zoomButtonFrame;
    return std::nullopt;
}

bool FakeWindowService::isTrusted() const
{
    return m_isTrusted;
}

FakeWindowService::Record* FakeWindowService::record(const WindowHandle& window)
{
    const auto it =
        std::find_if(m_records.begin(), m_records.end(), [&](const Record& r) { return r.handle == window; });
    return it == m_records.end() ? nullptr : &*it;
}

const FakeWindowService::Record* FakeWindowService::record(const WindowHandle& window) const
{
    return const_cast<FakeWindowService*>(this)->record(window);
}

WindowInfo FakeWindowService::describe(const Record& record)
{
    return {
        .handle = record.handle,
        .title = record.title,
        .appName = record.appName,
        .bundleID = record.bundleID,
        .frame = record.frame,
        .isResizable = record.isResizable,
        .minSize = record.minSize,
        .isMinimized = record.isMinimized,
        .isOnCurrentSpace = record.isOnCurrentSpace,
        .subrole = std::nullopt,
    };
}

void FakeWindowService::leaveFullScreen(const WindowHandle& window)
{
    if (Record* r = record(window)) {
        if (r->isFullScreen) {
            r->isFullScreen = false;
            m_exitedFullScreen.append(window);
        }
    } else if (m_fullScreenWithoutRecord.remove(window)) {
        m_exitedFullScreen.append(window);
    }
}

void FakeWindowService::moveToFront(const WindowHandle& window)
{
    const auto it =
        std::find_if(m_records.begin(), m_records.end(), [&](const Record& r) { return r.handle == window; });
    if (it != m_records.end())
        m_records.move(it - m_records.begin(), m_records.size() - 1);
}

}  // namespace qv::windowkit
