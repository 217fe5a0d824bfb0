#include "WindowKitX11/X11WindowService.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>

#include <xcb/xcb.h>

#include "WindowKit/Geometry.h"
#include "WindowKit/WindowMatching.h"
#include "WindowKitX11/ProcessTerminator.h"
#include "WindowKitX11/WindowDetails.h"
#include "WindowKitX11/WindowDetailsReader.h"
#include "WindowKitX11/X11ActionPlanRunner.h"
#include "WindowKitX11/X11SpaceProbe.h"
#include "WindowKitX11/X11WindowConnection.h"

namespace qv::windowkit {

namespace {

const QString kStandardWindow = QStringLiteral("AXStandardWindow");
const QString kDialog = QStringLiteral("AXDialog");

// Long enough for any desktop; a longer list is not a client list.
constexpr quint32 kMaxClients = 65536;
// Room for a 512 × 512 icon and its smaller sizes; a bigger property is cut here.
constexpr quint32 kMaxIconValues = 1 << 20;

}  // namespace

std::unique_ptr<X11WindowService> X11WindowService::create(PixelScale scale, QObject* parent)
{
    auto connection = X11WindowConnection::open();
    if (!connection)
        return nullptr;
    return std::make_unique<X11WindowService>(std::move(connection), scale, parent);
}

X11WindowService::X11WindowService(std::unique_ptr<X11WindowConnection> connection, PixelScale scale, QObject* parent)
    : QObject(parent), m_connection(std::move(connection)), m_scale(scale),
      m_spaceProbe(X11SpaceProbe::make(*m_connection)), m_ownPID(static_cast<qint32>(::getpid()))
{
    readWindowManagerCheck();
    connect(m_connection.get(), &X11WindowConnection::completed, this, &X11WindowService::onConnectionCompleted);
    m_events = m_connection->addEventHandler([this](const xcb_generic_event_t& event) { onEvent(event); });
    m_planRunner = new X11ActionPlanRunner(*this, X11ActionPlanRunner::Timing{}, this);
    m_terminator = new ProcessTerminator(*this, ProcessTerminator::Timing{}, this);
}

X11WindowService::~X11WindowService()
{
    m_events.cancel();
    // Children that hold subscriptions on the connection go before it does.
    delete m_terminator;
    delete m_planRunner;
}

void X11WindowService::onEvent(const xcb_generic_event_t& event)
{
    noteForStackCache(event);
    noteForMoves(event);
    switch (event.response_type & 0x7f) {
    case XCB_REPARENT_NOTIFY: {
        const auto& reparent = reinterpret_cast<const xcb_reparent_notify_event_t&>(event);
        m_topLevelByWindow.remove(reparent.window);
        break;
    }
    case XCB_DESTROY_NOTIFY: {
        const auto& destroy = reinterpret_cast<const xcb_destroy_notify_event_t&>(event);
        m_watched.remove(destroy.window);
        m_topLevelByWindow.remove(destroy.window);
        m_topLevelByWindow.removeIf([&destroy](const auto& entry) { return entry.value() == destroy.window; });
        break;
    }
    default:
        break;
    }
}

// Identity and tokens.

WindowHandle X11WindowService::handle(quint32 window, qint32 pid)
{
    watch(window);
    return WindowHandle(window, pid, m_tokens.token({pid, window}));
}

std::optional<WindowHandle> X11WindowService::knownHandle(quint32 window, qint32 pid) const
{
    return m_tokens.knownHandle(window, pid);
}

void X11WindowService::forget(const WindowHandle& window)
{
    m_tokens.forget(window);
}

void X11WindowService::forgetAll(qint32 pid)
{
    m_tokens.forgetAll(pid);
}

std::optional<quint32> X11WindowService::element(const WindowHandle& window) const
{
    return m_tokens.element(window.axToken);
}

QSet<qint32> X11WindowService::hiddenProcesses()
{
    return {};
}

bool X11WindowService::hasRemoteAXElement(const WindowHandle&) const
{
    return false;
}

bool X11WindowService::isTrusted() const
{
    if (m_windowManagerCheckDue)
        readWindowManagerCheck();
    return m_hasWindowManager && !m_connection->hasError();
}

void X11WindowService::readWindowManagerCheck() const
{
    const auto deadline = X11WindowConnection::Deadline::fromNow();
    const auto check = WindowDetailsReader::cardinals(*m_connection, m_connection->root(),
                                                      m_connection->atom(X11Atom::NetSupportingWmCheck), 1, deadline);
    m_windowManagerCheckDue = !check && deadline.hasPassed() && !m_connection->hasError();
    m_hasWindowManager = check && !check->isEmpty() && check->first() != 0;
}

void X11WindowService::onConnectionCompleted()
{
    // Read before the atoms and X-Resource came: the window manager's check, the desktops and every cached owner.
    readWindowManagerCheck();
    if (!m_spaceProbe.usesPrivateAPI())
        m_spaceProbe = X11SpaceProbe::make(*m_connection);
    m_stack = StackCache{};
    Q_EMIT connectionCompleted();
}

void X11WindowService::watch(quint32 window)
{
    if (m_watched.contains(window))
        return;
    m_watched.insert(window);
    const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(m_connection->raw(), window, XCB_CW_EVENT_MASK, &mask);
    m_connection->flush();
}

// Descriptions.

bool X11WindowService::isApplicationWindow(const WindowDetails& details, bool excludeOwn) const
{
    if (!details.exists)
        return false;
    if (excludeOwn && details.pid() == m_ownPID)
        return false;
    if (!details.windowTypes)
        return true;
    auto is = [this](quint32 type, X11Atom atom) { return type == m_connection->atom(atom); };
    static constexpr X11Atom kOtherTypes[] = {
        X11Atom::NetWmWindowTypeDock,         X11Atom::NetWmWindowTypeDesktop,   X11Atom::NetWmWindowTypeUtility,
        X11Atom::NetWmWindowTypeToolbar,      X11Atom::NetWmWindowTypeSplash,    X11Atom::NetWmWindowTypeMenu,
        X11Atom::NetWmWindowTypeDropdownMenu, X11Atom::NetWmWindowTypePopupMenu, X11Atom::NetWmWindowTypeTooltip,
        X11Atom::NetWmWindowTypeNotification, X11Atom::NetWmWindowTypeCombo,     X11Atom::NetWmWindowTypeDnd,
    };
    // The first type the window manager would know decides, as EWMH orders them by preference.
    for (const quint32 type : *details.windowTypes) {
        if (is(type, X11Atom::NetWmWindowTypeNormal) || is(type, X11Atom::NetWmWindowTypeDialog))
            return true;
        if (std::any_of(std::begin(kOtherTypes), std::end(kOtherTypes), [&](X11Atom a) { return is(type, a); }))
            return false;
    }
    return true;
}

std::optional<QString> X11WindowService::subrole(const WindowDetails& details, const QString& title,
                                                 const QRectF& frame) const
{
    if (!details.windowTypes)
        return WindowMatching::looksLikeDocumentWindow(title, frame) ? std::optional(kStandardWindow) : std::nullopt;
    const quint32 normal = m_connection->atom(X11Atom::NetWmWindowTypeNormal);
    const quint32 dialog = m_connection->atom(X11Atom::NetWmWindowTypeDialog);
    std::optional<bool> isDialog;
    for (const quint32 type : *details.windowTypes) {
        if (type == normal || type == dialog) {
            isDialog = type == dialog;
            break;
        }
    }
    // An untyped window that is transient for another is a dialog.
    if (!isDialog)
        isDialog = details.transientFor.has_value() && *details.transientFor != 0;
    if (details.states.contains(m_connection->atom(X11Atom::NetWmStateModal)))
        isDialog = true;
    return *isDialog ? kDialog : kStandardWindow;
}

AppIdentityResolver::Identity X11WindowService::identity(const WindowDetails& details) const
{
    return m_identities.resolve(details);
}

WindowInfo X11WindowService::info(const WindowDetails& details, qint64 token, bool onCurrentSpace) const
{
    WindowInfo info;
    info.handle = WindowHandle(details.window, details.pid().value_or(0), token);
    const QString title = details.title.value_or(QString());
    info.title = title.trimmed().isEmpty() ? QString() : title;
    const AppIdentityResolver::Identity app = m_identities.resolve(details);
    info.appName = app.name;
    info.bundleID = app.bundleID;
    if (const auto outer = details.outerFrame())
        info.frame = m_scale.toLogical(*outer);
    const bool fixedSize = details.minSize && details.maxSize && details.maxSize->width() <= details.minSize->width()
                           && details.maxSize->height() <= details.minSize->height();
    const bool resizeAllowed =
        !details.allowedActions || details.allowedActions->contains(m_connection->atom(X11Atom::NetWmActionResize));
    info.isResizable = resizeAllowed && !fixedSize;
    info.isMinimized = details.states.contains(m_connection->atom(X11Atom::NetWmStateHidden));
    info.isOnCurrentSpace = onCurrentSpace;
    info.subrole = subrole(details, info.title, info.frame);
    if (info.isMinimized && info.subrole == kDialog)
        info.subrole = kStandardWindow;
    return info;
}

bool X11WindowService::isOnCurrentSpace(const WindowDetails& details)
{
    if (!details.desktop || !m_spaceProbe.usesPrivateAPI())
        return true;
    const auto count = WindowDetailsReader::cardinals(*m_connection, m_connection->root(),
                                                      m_connection->atom(X11Atom::NetNumberOfDesktops), 1);
    const QList<quint64> spaces =
        X11SpaceProbe::spacesOf(details.desktop, count && !count->isEmpty() ? count->first() : 1);
    if (spaces.isEmpty())
        return true;
    const QSet<quint64> active = m_spaceProbe.activeSpaces();
    return std::any_of(spaces.cbegin(), spaces.cend(), [&active](quint64 space) { return active.contains(space); });
}

std::optional<WindowInfo> X11WindowService::describe(const WindowDetails& details, std::optional<bool> onCurrentSpace)
{
    if (!isApplicationWindow(details, false) || !details.clientGeometry)
        return std::nullopt;
    const WindowHandle h = handle(details.window, details.pid().value_or(0));
    return info(details, h.axToken, onCurrentSpace ? *onCurrentSpace : isOnCurrentSpace(details));
}

std::optional<WindowInfo> X11WindowService::windowInfo(quint32 window)
{
    m_identities.beginPass();
    const QList<WindowDetails> details = WindowDetailsReader::read(*m_connection, {window}, WindowDetailsReader::All);
    return describe(details.first());
}

// The window list.

std::optional<QList<quint32>> X11WindowService::clientStacking(X11WindowConnection::Deadline deadline)
{
    auto stacking = WindowDetailsReader::cardinals(
        *m_connection, m_connection->root(), m_connection->atom(X11Atom::NetClientListStacking), kMaxClients, deadline);
    if (stacking)
        return stacking;
    return WindowDetailsReader::cardinals(*m_connection, m_connection->root(),
                                          m_connection->atom(X11Atom::NetClientList), kMaxClients, deadline);
}

std::optional<quint32> X11WindowService::topLevelOf(quint32 window)
{
    if (const auto it = m_topLevelByWindow.constFind(window); it != m_topLevelByWindow.cend())
        return *it;
    const auto deadline = X11WindowConnection::Deadline::fromNow();
    quint32 current = window;
    for (int depth = 0; depth < 8; ++depth) {
        auto tree = m_connection->reply<xcb_query_tree_reply_t>(xcb_query_tree(m_connection->raw(), current), deadline);
        if (!tree)
            return std::nullopt;
        if (tree->parent == m_connection->root() || tree->parent == XCB_WINDOW_NONE) {
            m_topLevelByWindow.insert(window, current);
            return current;
        }
        current = tree->parent;
    }
    return std::nullopt;
}

QList<WindowInfo> X11WindowService::windows()
{
    m_identities.beginPass();
    const X11WindowConnection::Deadline deadline = X11WindowConnection::Deadline::fromNow();
    const quint32 root = m_connection->root();
    const auto stacking = clientStacking(deadline);
    if (!stacking) {
        if (deadline.hasPassed()) {
            // A list that did not come in time says nothing: every window known may still be there.
            m_incompletelyListedPIDs = m_tokens.owners();
            m_incompletelyListedPIDs.remove(0);
            m_incompletelyListedPIDs.remove(m_ownPID);
            return {};
        }
        m_tokens.prune({});
        m_incompletelyListedPIDs.clear();
        return {};
    }
    QList<quint32> frontToBack(stacking->crbegin(), stacking->crend());

    const auto current = WindowDetailsReader::cardinals(*m_connection, root,
                                                        m_connection->atom(X11Atom::NetCurrentDesktop), 1, deadline);
    const auto count = WindowDetailsReader::cardinals(*m_connection, root,
                                                      m_connection->atom(X11Atom::NetNumberOfDesktops), 1, deadline);
    const QList<WindowDetails> all = WindowDetailsReader::read(*m_connection, frontToBack, WindowDetailsReader::All);

    // The Space decision over the desktops just read, without a request per window.
    SpaceProbe probe(std::nullopt);
    if (current && !current->isEmpty() && m_spaceProbe.usesPrivateAPI()) {
        QHash<quint32, std::optional<quint32>> desktops;
        for (const WindowDetails& d : all)
            desktops.insert(d.window, d.desktop);
        probe = X11SpaceProbe::fromDesktops(std::move(desktops), count && !count->isEmpty() ? count->first() : 1,
                                            current->first());
    }
    const QSet<quint64> active = probe.activeSpaces();

    QList<WindowInfo> result;
    QSet<WindowTokens::Key> seen;
    QSet<qint32> incomplete;
    for (const WindowDetails& d : all) {
        if (!d.answered) {
            // Late, not gone: the window keeps its token, and its owner is not listed completely.
            const std::optional<qint32> known = m_tokens.ownerOf(d.window);
            const qint32 pid = d.pid().value_or(known.value_or(0));
            if (known && *known == pid)
                seen.insert(WindowTokens::Key{pid, d.window});
            if (pid > 0 && pid != m_ownPID)
                incomplete.insert(pid);
            continue;
        }
        if (!isApplicationWindow(d))
            continue;
        const qint32 pid = d.pid().value_or(0);
        if (!d.clientGeometry) {
            if (pid > 0)
                incomplete.insert(pid);
            continue;
        }
        const WindowTokens::Key key{pid, d.window};
        seen.insert(key);
        const QString title = d.title.value_or(QString());
        const SpaceMembership membership = probe.membership(d.window, active, [&d, &title] {
            return SpaceProbe::PublicSignals{d.isViewable, title};
        });
        const WindowHandle h = handle(d.window, pid);
        result.append(info(d, h.axToken, membership != SpaceMembership::other));
    }
    m_tokens.prune(seen);
    m_incompletelyListedPIDs = incomplete;
    return result;
}

QSet<qint32> X11WindowService::incompletelyListedPIDs() const
{
    return m_incompletelyListedPIDs;
}

// Hit tests and the focused window.

std::optional<std::pair<WindowDetails, QRect>> X11WindowService::hitEntry(const QPointF& rootPoint)
{
    const auto stacking = clientStacking();
    if (!stacking)
        return std::nullopt;
    const QList<quint32> frontToBack(stacking->crbegin(), stacking->crend());
    const auto deadline = X11WindowConnection::Deadline::fromNow();
    QList<quint32> candidates;
    for (const WindowDetails& d :
         WindowDetailsReader::read(*m_connection, frontToBack, WindowDetailsReader::Geometry, deadline)) {
        const auto outer = d.outerFrame();
        if (d.exists && d.isViewable && outer && geometry::containsPoint(QRectF(*outer), rootPoint))
            candidates.append(d.window);
    }
    if (candidates.isEmpty())
        return std::nullopt;
    // Usually one or two windows: only they are asked who they belong to.
    for (const WindowDetails& d : WindowDetailsReader::read(
             *m_connection, candidates, WindowDetailsReader::Geometry | WindowDetailsReader::Ownership, deadline)) {
        const auto outer = d.outerFrame();
        if (outer && isApplicationWindow(d))
            return std::pair(d, *outer);
    }
    return std::nullopt;
}

std::optional<WindowService::FrameHit> X11WindowService::windowFrameAt(const QPointF& point)
{
    const auto hit = cachedHitEntry(m_scale.toRoot(point));
    if (!hit)
        return std::nullopt;
    return FrameHit{WindowHandle(hit->first.window, hit->first.pid().value_or(0)), m_scale.toLogical(hit->second)};
}

std::optional<WindowService::FrameHit> X11WindowService::freshWindowFrameAt(const QPointF& point)
{
    const auto hit = hitEntry(m_scale.toRoot(point));
    if (!hit)
        return std::nullopt;
    return FrameHit{WindowHandle(hit->first.window, hit->first.pid().value_or(0)), m_scale.toLogical(hit->second)};
}

std::optional<WindowInfo> X11WindowService::windowAt(const QPointF& point)
{
    m_identities.beginPass();
    const auto hit = hitEntry(m_scale.toRoot(point));
    if (!hit)
        return std::nullopt;
    const QList<WindowDetails> details =
        WindowDetailsReader::read(*m_connection, {hit->first.window}, WindowDetailsReader::All);
    if (auto described = describe(details.first(), true))
        return described;
    // Gone in between: what the window list said, without an element to act on.
    return info(hit->first, WindowHandle::noAXElement, true);
}

std::optional<WindowInfo> X11WindowService::focusedWindow()
{
    const auto active = WindowDetailsReader::cardinals(*m_connection, m_connection->root(),
                                                       m_connection->atom(X11Atom::NetActiveWindow), 1);
    if (!active || active->isEmpty() || active->first() == XCB_WINDOW_NONE)
        return std::nullopt;
    return windowInfo(active->first());
}

QString X11WindowService::describe(const QRectF& rect)
{
    const QRectF r = rect.normalized();
    auto number = [](qreal value) -> QString {
        if (std::isnan(value))
            return QStringLiteral("nan");
        if (std::isinf(value))
            return value > 0 ? QStringLiteral("inf") : QStringLiteral("-inf");
        const qreal whole = std::trunc(value);
        if (whole >= 9.2e18 || whole <= -9.2e18)
            return QString::number(whole, 'f', 0);
        return QString::number(static_cast<qint64>(whole));
    };
    return QStringLiteral("(%1,%2 %3x%4)").arg(number(r.x()), number(r.y()), number(r.width()), number(r.height()));
}

std::optional<QImage> X11WindowService::largestIcon(quint32 window)
{
    const auto values =
        WindowDetailsReader::cardinals(*m_connection, window, m_connection->atom(X11Atom::NetWmIcon), kMaxIconValues);
    if (!values)
        return std::nullopt;
    return largestIconIn(*values);
}

std::optional<QImage> X11WindowService::largestIconIn(const QList<quint32>& values)
{
    qsizetype best = -1;
    quint64 bestArea = 0;
    QSize bestSize;
    qsizetype at = 0;
    while (values.size() - at >= 2) {
        const quint64 width = values[at];
        const quint64 height = values[at + 1];
        const quint64 area = width * height;  // both below 2^32: no overflow
        const auto remaining = quint64(values.size() - at - 2);
        if (width == 0 || height == 0 || area > remaining)
            break;
        if (area > bestArea) {
            // area <= remaining < 2^31, so both sides fit an int
            best = at + 2;
            bestArea = area;
            bestSize = QSize(int(width), int(height));
        }
        at += 2 + qsizetype(area);
    }
    if (best < 0)
        return std::nullopt;
    QImage image(bestSize, QImage::Format_ARGB32);
    if (image.isNull())
        return std::nullopt;
    for (int y = 0; y < bestSize.height(); ++y) {
        auto* line = reinterpret_cast<quint32*>(image.scanLine(y));
        const qsizetype row = best + qsizetype(y) * bestSize.width();
        std::copy(values.cbegin() + row, values.cbegin() + row + bestSize.width(), line);
    }
    return image;
}

}  // namespace qv::windowkit

#include "moc_X11WindowService.cpp"
