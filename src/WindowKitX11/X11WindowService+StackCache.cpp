// The client stack kept for the hit test: read once, mended from the events, read again only where they say.

#include <vector>

#include <xcb/xcb.h>

#include "WindowKit/Geometry.h"
#include "WindowKitX11/WindowDetails.h"
#include "WindowKitX11/WindowDetailsReader.h"
#include "WindowKitX11/X11WindowConnection.h"
#include "WindowKitX11/X11WindowService.h"

namespace qv::windowkit {

namespace {

constexpr unsigned kHitParts = WindowDetailsReader::Geometry | WindowDetailsReader::Ownership;
// Deep enough for any window manager's nesting of frames.
constexpr int kMaxFrameDepth = 8;

}  // namespace

std::optional<std::pair<WindowDetails, QRect>> X11WindowService::cachedHitEntry(const QPointF& rootPoint)
{
    // Events already on the socket first, so that the answer is never older than what another client could have
    // seen; every handler on this connection only marks and schedules, so none acts in the middle of this call.
    m_connection->dispatchEvents();
    if (!refreshStackCache())
        return std::nullopt;
    for (const quint32 window : std::as_const(*m_stack.frontToBack)) {
        const auto it = m_stack.details.constFind(window);
        if (it == m_stack.details.cend())
            continue;
        const auto outer = it->outerFrame();
        if (it->exists && it->isViewable && outer && geometry::containsPoint(QRectF(*outer), rootPoint)
            && isApplicationWindow(*it))
            return std::pair(*it, *outer);
    }
    return std::nullopt;
}

bool X11WindowService::refreshStackCache()
{
    const auto deadline = X11WindowConnection::Deadline::fromNow();
    if (!m_stack.frontToBack) {
        const auto stacking = clientStacking(deadline);
        if (!stacking)
            return false;
        m_stack.frontToBack = QList<quint32>(stacking->crbegin(), stacking->crend());
        const QSet<quint32> listed(stacking->cbegin(), stacking->cend());
        m_stack.details.removeIf([&listed](const auto& entry) { return !listed.contains(entry.key()); });
        m_stack.stale.removeIf([&listed](quint32 window) { return !listed.contains(window); });
        m_stack.unplaced.removeIf([&listed](quint32 window) { return !listed.contains(window); });
        m_stack.topLevelByWindow.removeIf([&listed](const auto& entry) { return !listed.contains(entry.key()); });
        m_stack.windowByTopLevel.removeIf([&listed](const auto& entry) { return !listed.contains(entry.value()); });
    }
    QList<quint32> toRead;
    QList<quint32> toPlace;
    for (const quint32 window : std::as_const(*m_stack.frontToBack)) {
        if (!m_stack.details.contains(window) || m_stack.stale.contains(window))
            toRead.append(window);
        if (!m_stack.topLevelByWindow.contains(window))
            toPlace.append(window);
    }
    if (toRead.isEmpty() && toPlace.isEmpty())
        return true;
    // Selected before the reads: a change after them comes as an event.
    for (const quint32 window : std::as_const(toPlace))
        watch(window);
    placeFrames(toPlace, deadline);
    for (WindowDetails& d : WindowDetailsReader::read(*m_connection, toRead, kHitParts, deadline)) {
        if (!d.answered) {
            m_stack.details.remove(d.window);  // asked again next time
            continue;
        }
        m_stack.stale.remove(d.window);
        m_stack.details.insert(d.window, std::move(d));
    }
    return true;
}

void X11WindowService::placeFrames(const QList<quint32>& windows, X11WindowConnection::Deadline deadline)
{
    // One batch of tree queries per level of nesting, for all windows at once.
    QHash<quint32, quint32> windowByAncestor;
    for (const quint32 window : windows) {
        windowByAncestor.insert(window, window);
        m_stack.unplaced.insert(window);
    }
    for (int depth = 0; depth < kMaxFrameDepth && !windowByAncestor.isEmpty(); ++depth) {
        std::vector<std::pair<quint32, xcb_query_tree_cookie_t>> cookies;
        cookies.reserve(std::size_t(windowByAncestor.size()));
        for (auto it = windowByAncestor.cbegin(); it != windowByAncestor.cend(); ++it)
            cookies.emplace_back(it.key(), xcb_query_tree(m_connection->raw(), it.key()));
        QHash<quint32, quint32> next;
        for (const auto& [ancestor, cookie] : cookies) {
            const quint32 window = windowByAncestor.value(ancestor);
            auto tree = m_connection->reply<xcb_query_tree_reply_t>(cookie, deadline);
            if (!tree)
                continue;
            if (tree->parent == m_connection->root() || tree->parent == XCB_WINDOW_NONE) {
                m_stack.topLevelByWindow.insert(window, ancestor);
                m_stack.windowByTopLevel.insert(ancestor, window);
                m_stack.unplaced.remove(window);
            } else {
                next.insert(tree->parent, window);
            }
        }
        windowByAncestor = std::move(next);
    }
}

void X11WindowService::staleWindowOrFrame(quint32 eventWindow, quint32 window)
{
    if (window == m_connection->root())
        return;
    if (m_stack.details.contains(window)) {
        m_stack.stale.insert(window);
        return;
    }
    if (const auto it = m_stack.windowByTopLevel.constFind(window); it != m_stack.windowByTopLevel.cend()) {
        m_stack.stale.insert(*it);
        return;
    }
    // A child of the root that is no known frame: the window manager's own, unless some frame is unknown.
    if (eventWindow == m_connection->root() && !m_stack.unplaced.isEmpty()) {
        for (auto it = m_stack.details.cbegin(); it != m_stack.details.cend(); ++it)
            m_stack.stale.insert(it.key());
    }
}

void X11WindowService::noteForStackCache(const xcb_generic_event_t& event)
{
    switch (event.response_type & 0x7f) {
    case XCB_PROPERTY_NOTIFY: {
        const auto& property = reinterpret_cast<const xcb_property_notify_event_t&>(event);
        if (property.window == m_connection->root()) {
            if (property.atom == m_connection->atom(X11Atom::NetClientListStacking)
                || property.atom == m_connection->atom(X11Atom::NetClientList))
                m_stack.frontToBack.reset();
            return;
        }
        const quint32 atom = property.atom;
        if (atom == m_connection->atom(X11Atom::NetFrameExtents) || atom == m_connection->atom(X11Atom::NetWmWindowType)
            || atom == m_connection->atom(X11Atom::NetWmPid) || atom == XCB_ATOM_WM_TRANSIENT_FOR)
            staleWindowOrFrame(property.window, property.window);
        return;
    }
    case XCB_CONFIGURE_NOTIFY: {
        const auto& configure = reinterpret_cast<const xcb_configure_notify_event_t&>(event);
        staleWindowOrFrame(configure.event, configure.window);
        return;
    }
    case XCB_MAP_NOTIFY: {
        const auto& map = reinterpret_cast<const xcb_map_notify_event_t&>(event);
        staleWindowOrFrame(map.event, map.window);
        return;
    }
    case XCB_UNMAP_NOTIFY: {
        const auto& unmap = reinterpret_cast<const xcb_unmap_notify_event_t&>(event);
        staleWindowOrFrame(unmap.event, unmap.window);
        return;
    }
    case XCB_REPARENT_NOTIFY: {
        // Its frame changed: found again at the next read.
        const auto& reparent = reinterpret_cast<const xcb_reparent_notify_event_t&>(event);
        if (const auto topLevel = m_stack.topLevelByWindow.take(reparent.window))
            m_stack.windowByTopLevel.remove(topLevel);
        staleWindowOrFrame(reparent.event, reparent.window);
        return;
    }
    case XCB_DESTROY_NOTIFY: {
        const auto& destroy = reinterpret_cast<const xcb_destroy_notify_event_t&>(event);
        staleWindowOrFrame(destroy.event, destroy.window);
        if (const auto client = m_stack.windowByTopLevel.take(destroy.window))
            m_stack.topLevelByWindow.remove(client);
        if (const auto topLevel = m_stack.topLevelByWindow.take(destroy.window))
            m_stack.windowByTopLevel.remove(topLevel);
        m_stack.details.remove(destroy.window);
        return;
    }
    default:
        return;
    }
}

}  // namespace qv::windowkit
