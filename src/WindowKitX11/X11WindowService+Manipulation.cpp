// Reading and changing one window at a time, and the closed-window check.

#include <algorithm>

#include <xcb/xcb.h>

#include <QMetaEnum>

#include "QuorvelleCore/Foundation/Log.h"
#include "WindowKitX11/EwmhRequests.h"
#include "WindowKitX11/ProcessTerminator.h"
#include "WindowKitX11/ScreenLayout.h"
#include "WindowKitX11/WindowDetails.h"
#include "WindowKitX11/WindowDetailsReader.h"
#include "WindowKitX11/X11ActionPlanRunner.h"
#include "WindowKitX11/X11WindowConnection.h"
#include "WindowKitX11/X11WindowService.h"

namespace qv::windowkit {

namespace {

constexpr quint32 kManipulationMaxClients = 65536;

}  // namespace

std::optional<QRect> X11WindowService::rootFrame(quint32 window)
{
    const QList<WindowDetails> details =
        WindowDetailsReader::read(*m_connection, {window}, WindowDetailsReader::Geometry);
    if (!details.first().exists)
        return std::nullopt;
    return details.first().outerFrame();
}

std::optional<QRect> X11WindowService::rootFrame(const WindowHandle& window)
{
    const auto el = element(window);
    return el ? rootFrame(*el) : std::nullopt;
}

std::optional<QRectF> X11WindowService::frame(const WindowHandle& window)
{
    const auto outer = rootFrame(window);
    if (!outer)
        return std::nullopt;
    return m_scale.toLogical(*outer);
}

std::optional<QRect> X11WindowService::setRootFrame(quint32 window, const QRect& target)
{
    // A move of its own supersedes a requested one, which would otherwise end on this move's events.
    const bool superseding = m_pendingMoves.erase(window) > 0;
    auto sent = sendRootFrame(window, target, superseding);
    // Gone, or read late: nothing was applied that the caller could record.
    if (std::holds_alternative<std::monostate>(sent) || std::holds_alternative<ReadLate>(sent))
        return std::nullopt;
    if (const auto* already = std::get_if<QRect>(&sent))
        return *already;
    auto& watch = std::get<MoveWatch>(sent);
    m_connection->waitForEvent(
        watch.mark, [&](const xcb_generic_event_t& event) { return watch.note(event); },
        X11WindowConnection::Deadline::fromNow(m_configureWait));
    return rootFrame(window);
}

std::optional<QRectF> X11WindowService::setFrame(const QRectF& frame, const WindowHandle& window)
{
    // Never the request in place of a frame: a caller would record a move that did not happen.
    const auto el = element(window);
    if (!el)
        return std::nullopt;
    const auto target = m_scale.toRoot(frame);
    // A frame that is not a number is never sent: the window keeps its frame.
    const auto applied = target ? setRootFrame(*el, *target) : rootFrame(*el);
    if (!applied)
        return std::nullopt;
    return m_scale.toLogical(*applied);
}

void X11WindowService::raise(const WindowHandle& window)
{
    std::optional<quint32> target = element(window);
    if (!target) {
        // No element: the application is still brought forward, through its front-most window.
        if (const auto stacking = clientStacking()) {
            const QList<quint32> frontToBack(stacking->crbegin(), stacking->crend());
            for (const WindowDetails& d : WindowDetailsReader::read(
                     *m_connection, frontToBack, WindowDetailsReader::Geometry | WindowDetailsReader::Ownership)) {
                if (d.pid().value_or(0) == window.ownerPID && isApplicationWindow(d)) {
                    target = d.window;
                    break;
                }
            }
        }
    }
    if (target)
        EwmhRequests::activate(*m_connection, *target);
}

void X11WindowService::minimize(const WindowHandle& window)
{
    m_planRunner->perform(WindowActionPlan::Action::minimize, window);
}

void X11WindowService::deminimize(const WindowHandle& window)
{
    // Taken out of the minimised state only: neither raised nor focused.
    if (const auto el = element(window))
        EwmhRequests::setState(*m_connection, *el, m_connection->atom(X11Atom::NetWmStateHidden), false);
}

void X11WindowService::close(const WindowHandle& window)
{
    m_planRunner->perform(WindowActionPlan::Action::close, window);
}

void X11WindowService::maximize(const WindowHandle& window)
{
    m_planRunner->perform(WindowActionPlan::Action::maximize, window);
}

void X11WindowService::fill(const WindowHandle& window)
{
    m_planRunner->perform(WindowActionPlan::Action::fill, window);
}

std::optional<QRect> X11WindowService::usableRootFrame(const QRect& around)
{
    return ScreenLayout::read(*m_connection).usableFrame(around);
}

std::optional<QRectF> X11WindowService::usableFrame(const WindowHandle& window)
{
    const auto outer = rootFrame(window);
    if (!outer)
        return std::nullopt;
    const auto usable = usableRootFrame(*outer);
    if (!usable)
        return std::nullopt;
    return m_scale.toLogical(*usable);
}

X11WindowService::WindowState X11WindowService::windowState(quint32 window)
{
    const WindowDetails d = WindowDetailsReader::read(*m_connection, {window},
                                                      WindowDetailsReader::Geometry | WindowDetailsReader::Description)
                                .first();
    WindowState state;
    state.exists = d.exists;
    state.isFullScreen = d.states.contains(m_connection->atom(X11Atom::NetWmStateFullscreen));
    state.isMinimized = d.states.contains(m_connection->atom(X11Atom::NetWmStateHidden));
    state.canClose =
        d.exists && d.supportsDeleteWindow
        && (!d.allowedActions || d.allowedActions->contains(m_connection->atom(X11Atom::NetWmActionClose)));
    return state;
}

bool X11WindowService::isManaged(quint32 window)
{
    const auto clients = WindowDetailsReader::cardinals(
        *m_connection, m_connection->root(), m_connection->atom(X11Atom::NetClientList), kManipulationMaxClients);
    return clients && clients->contains(window);
}

bool X11WindowService::isFullScreen(const WindowHandle& window)
{
    const auto el = element(window);
    return el && windowState(*el).isFullScreen;
}

void X11WindowService::setFullScreen(bool fullScreen, const WindowHandle& window)
{
    if (const auto el = element(window))
        EwmhRequests::setState(*m_connection, *el, m_connection->atom(X11Atom::NetWmStateFullscreen), fullScreen);
}

void X11WindowService::terminate(qint32 pid, bool force)
{
    // The interface reports nothing back: a refusal (not a client, another user, gone) is an ordinary outcome.
    if (const auto done = m_terminator->terminate(pid, force); !done)
        qCInfo(lcWindowKit).noquote() << QStringLiteral("término recusado: pid=%1 motivo=%2")
                                             .arg(pid)
                                             .arg(QString::fromLatin1(
                                                 QMetaEnum::fromType<ProcessTerminator::Refusal>().valueToKey(
                                                     int(done.error()))));
}

std::optional<QRectF> X11WindowService::zoomButtonFrame(const WindowHandle&)
{
    return std::nullopt;
}

QSet<WindowHandle> X11WindowService::closedWindows(const QList<WindowHandle>& among,
                                                   const QSet<WindowHandle>& expectedOnScreen)
{
    QList<quint32> numbers;
    for (const WindowHandle& h : among) {
        if (h.id && !numbers.contains(*h.id))
            numbers.append(*h.id);
    }
    if (numbers.isEmpty())
        return {};
    const auto clients = WindowDetailsReader::cardinals(
        *m_connection, m_connection->root(), m_connection->atom(X11Atom::NetClientList), kManipulationMaxClients);
    // An empty or missing list says nothing about the windows: none is reported.
    if (!clients || clients->isEmpty())
        return {};
    const QSet<quint32> listed(clients->cbegin(), clients->cend());
    QList<quint32> present;
    for (const quint32 number : std::as_const(numbers)) {
        if (listed.contains(number))
            present.append(number);
    }
    QHash<quint32, WindowDetails> details;
    for (WindowDetails& d : WindowDetailsReader::read(*m_connection, present,
                                                      WindowDetailsReader::Geometry | WindowDetailsReader::Ownership))
        details.insert(d.window, std::move(d));

    QSet<WindowHandle> closed;
    for (const WindowHandle& h : among) {
        if (!h.id)
            continue;
        if (!listed.contains(*h.id)) {
            closed.insert(h);
            continue;
        }
        const WindowDetails& d = details[*h.id];
        // A read that did not come in time proves nothing.
        if (!d.answered)
            continue;
        if (d.exists && d.pid().value_or(0) != h.ownerPID) {
            // The number was given to another client's window.
            closed.insert(h);
            continue;
        }
        if (d.exists && d.isViewable)
            continue;
        // Off screen: gone only when it was expected on screen and its element is dead.
        if (!d.exists && expectedOnScreen.contains(h) && element(h))
            closed.insert(h);
    }
    return closed;
}

}  // namespace qv::windowkit
