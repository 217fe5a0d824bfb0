// Moves: sending one, watching for the window manager to carry it out, and ending a requested one without waiting.

#include <algorithm>

#include <xcb/xcb.h>

#include <QPointer>

#include "WindowKit/TimerDelayScheduler.h"
#include "WindowKitX11/EwmhRequests.h"
#include "WindowKitX11/WindowDetails.h"
#include "WindowKitX11/WindowDetailsReader.h"
#include "WindowKitX11/X11WindowConnection.h"
#include "WindowKitX11/X11WindowService.h"

namespace qv::windowkit {

bool X11WindowService::MoveWatch::note(const xcb_generic_event_t& event)
{
    if ((event.response_type & 0x7f) != XCB_CONFIGURE_NOTIFY)
        return false;
    const auto& configure = reinterpret_cast<const xcb_configure_notify_event_t&>(event);
    const QRect geometry(configure.x, configure.y, configure.width, configure.height);
    const bool synthetic = (event.response_type & 0x80) != 0;
    if (framed && configure.window == topLevel && geometry == expectedOuter)
        frameDone = true;
    if (configure.window == window) {
        // A synthetic notice carries root coordinates (ICCCM); so does a real one of an unframed window.
        if ((synthetic || !framed) && geometry == expectedClient)
            clientDone = true;
        else if (framed && !synthetic && geometry.size() == expectedSize)
            clientDone = true;
    }
    return frameDone && clientDone;
}

std::variant<std::monostate, QRect, X11WindowService::MoveWatch, X11WindowService::ReadLate>
X11WindowService::sendRootFrame(quint32 window, const QRect& target, bool superseding)
{
    const WindowDetails d = WindowDetailsReader::read(*m_connection, {window},
                                                      WindowDetailsReader::Geometry | WindowDetailsReader::Description)
                                .first();
    if (!d.answered)
        return ReadLate{};
    const auto current = d.outerFrame();
    if (!d.exists || !current)
        return std::monostate{};
    const QMargins extents = d.frameExtents;
    const QSize client(std::max(1, target.width() - extents.left() - extents.right()),
                       std::max(1, target.height() - extents.top() - extents.bottom()));
    MoveWatch move;
    move.window = window;
    // What the window manager will make of it: the size hints bound the client area and step it (a terminal's
    // cells). Waiting for the frame asked for instead would wait out the whole bound on every change.
    move.expectedSize = d.grantedClientSize(client);
    move.expectedClient = QRect(target.topLeft() + QPoint(extents.left(), extents.top()), move.expectedSize);
    move.expectedOuter = move.expectedClient.marginsAdded(extents);
    // The window manager may not have got to an earlier move yet: the frame read now is not the one it will end with.
    if (*current == move.expectedOuter && !superseding)
        return *current;

    watch(window);
    const auto topLevel = topLevelOf(window);
    move.framed = topLevel && *topLevel != window;
    move.topLevel = topLevel.value_or(window);
    // The frame and the client area are configured one after the other; the move is seen once both are, or the
    // new frame could stand around the old client area. A pure move leaves the client area's size alone.
    move.frameDone = !move.framed;
    move.clientDone = move.framed && move.expectedSize == d.clientGeometry->size();
    move.mark = m_connection->eventMark();
    // Its events come from the main loop later; a hit test before then must not answer the old frame.
    m_stack.stale.insert(window);
    EwmhRequests::moveResize(*m_connection, window, target.topLeft(), client);
    return move;
}

void X11WindowService::requestFrame(const QRectF& frame, const WindowHandle& window, FrameTaken taken)
{
    const auto el = element(window);
    if (!el) {
        deliverLater(std::move(taken), std::nullopt);
        return;
    }
    // Whatever happens to this request, an earlier one for the window is over: only the newest frame counts.
    const bool superseding = m_pendingMoves.erase(*el) > 0;
    const auto target = m_scale.toRoot(frame);
    if (!target) {
        // A frame that is not a number is never sent: the window keeps its frame.
        deliverLater(std::move(taken), rootFrame(*el));
        return;
    }
    auto sent = sendRootFrame(*el, *target, superseding);
    if (std::holds_alternative<std::monostate>(sent)) {
        deliverLater(std::move(taken), std::nullopt);
        return;
    }
    if (const auto* already = std::get_if<QRect>(&sent)) {
        deliverLater(std::move(taken), *already);
        return;
    }
    m_connection->flush();
    if (!m_scheduler) {
        m_ownScheduler = std::make_unique<TimerDelayScheduler>();
        m_scheduler = m_ownScheduler.get();
    }
    const quint32 number = *el;
    const quint64 serial = ++m_moveSerial;
    PendingMove& move = m_pendingMoves[number];
    if (auto* watch = std::get_if<MoveWatch>(&sent)) {
        move.watch = std::move(*watch);
    } else {
        move.unsent = *target;
        move.superseding = superseding;
        sendLater(number, serial);
    }
    move.taken = std::move(taken);
    move.serial = serial;
    move.deadline = m_scheduler->schedule(m_moveDeadline, [self = QPointer(this), number, serial] {
        if (self)
            self->endMove(number, serial, MoveEnd::deadline);
    });
}

void X11WindowService::sendLater(quint32 window, quint64 serial)
{
    // A turn of the loop between the reads: the window's thread never waits for more than one bounded read.
    QMetaObject::invokeMethod(
        this,
        [this, window, serial] {
            const auto it = m_pendingMoves.find(window);
            if (it == m_pendingMoves.end() || it->second.serial != serial || !it->second.unsent)
                return;
            auto sent = sendRootFrame(window, *it->second.unsent, it->second.superseding);
            if (std::holds_alternative<ReadLate>(sent)) {
                sendLater(window, serial);
                return;
            }
            // The read may have handed out nothing, but look the move up again all the same.
            const auto move = m_pendingMoves.find(window);
            if (move == m_pendingMoves.end() || move->second.serial != serial)
                return;
            if (std::holds_alternative<std::monostate>(sent)) {
                FrameTaken taken = std::move(move->second.taken);
                m_pendingMoves.erase(move);
                deliverLater(std::move(taken), std::nullopt);
                return;
            }
            if (const auto* already = std::get_if<QRect>(&sent)) {
                FrameTaken taken = std::move(move->second.taken);
                m_pendingMoves.erase(move);
                deliverLater(std::move(taken), *already);
                return;
            }
            move->second.unsent.reset();
            move->second.watch = std::get<MoveWatch>(std::move(sent));
            m_connection->flush();
        },
        Qt::QueuedConnection);
}

void X11WindowService::noteForMoves(const xcb_generic_event_t& event)
{
    if (m_pendingMoves.empty())
        return;
    const quint8 type = event.response_type & 0x7f;
    if (type == XCB_DESTROY_NOTIFY) {
        const auto& destroy = reinterpret_cast<const xcb_destroy_notify_event_t&>(event);
        if (const auto it = m_pendingMoves.find(destroy.window); it != m_pendingMoves.end())
            endMove(destroy.window, it->second.serial, MoveEnd::destroyed);
        return;
    }
    if (type != XCB_CONFIGURE_NOTIFY)
        return;
    QList<std::pair<quint32, quint64>> confirmed;
    for (auto& [window, move] : m_pendingMoves) {
        if (!move.unsent && move.watch.note(event))
            confirmed.append({window, move.serial});
    }
    for (const auto& [window, serial] : std::as_const(confirmed))
        endMove(window, serial, MoveEnd::confirmed);
}

void X11WindowService::endMove(quint32 window, quint64 serial, MoveEnd end)
{
    if (const auto it = m_pendingMoves.find(window); it == m_pendingMoves.end() || it->second.serial != serial)
        return;
    std::optional<QRect> readBack;
    if (end == MoveEnd::deadline) {
        // Unconfirmed: what the window has then, as after `setFrame`'s wait. A read the server answers late is asked
        // again on a later turn of the loop, the move still pending (a later request supersedes it): late is not
        // gone, and the move was sent.
        const WindowDetails d =
            WindowDetailsReader::read(*m_connection, {window}, WindowDetailsReader::Geometry).first();
        if (!d.answered) {
            QMetaObject::invokeMethod(
                this, [this, window, serial] { endMove(window, serial, MoveEnd::deadline); }, Qt::QueuedConnection);
            return;
        }
        if (d.exists)
            readBack = d.outerFrame();
    }
    const auto it = m_pendingMoves.find(window);
    if (it == m_pendingMoves.end() || it->second.serial != serial)
        return;
    FrameTaken taken = std::move(it->second.taken);
    const QRect granted = it->second.watch.expectedOuter;
    m_pendingMoves.erase(it);
    switch (end) {
    case MoveEnd::confirmed:
        deliverLater(std::move(taken), granted);
        break;
    case MoveEnd::destroyed:
        deliverLater(std::move(taken), std::nullopt);
        break;
    case MoveEnd::deadline:
        deliverLater(std::move(taken), readBack);
        break;
    }
}

void X11WindowService::deliverLater(FrameTaken taken, std::optional<QRect> frame)
{
    if (!taken)
        return;
    std::optional<QRectF> logical;
    if (frame)
        logical = m_scale.toLogical(*frame);
    QMetaObject::invokeMethod(
        this, [taken = std::move(taken), logical] { taken(logical); }, Qt::QueuedConnection);
}

}  // namespace qv::windowkit
