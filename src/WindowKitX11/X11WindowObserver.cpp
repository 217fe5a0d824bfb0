#include "WindowKitX11/X11WindowObserver.h"

#include <QTimer>

#include <xcb/randr.h>
#include <xcb/xcb.h>

#include "Platform/ProcessExitWatcher.h"
#include "QuorvelleCore/Foundation/Log.h"
#include "WindowKitX11/WindowDetails.h"
#include "WindowKitX11/WindowDetailsReader.h"
#include "WindowKitX11/X11WindowConnection.h"
#include "WindowKitX11/X11WindowService.h"

namespace qv::windowkit {

namespace {

constexpr quint32 kObserverMaxClients = 65536;

std::optional<quint32> firstOf(const std::optional<QList<quint32>>& values)
{
    if (!values || values->isEmpty())
        return std::nullopt;
    return values->first();
}

void logMinimize(const QString& word, const WindowHandle& handle)
{
    qCInfo(lcWindowKit).noquote() << QStringLiteral("%1 pid=%2 id=%3 tok=%4")
                                         .arg(word)
                                         .arg(handle.ownerPID)
                                         .arg(handle.id ? QString::number(*handle.id) : QStringLiteral("nil"))
                                         .arg(handle.axToken);
}

}  // namespace

X11WindowObserver::X11WindowObserver(X11WindowService& service, QObject* parent) : QObject(parent), m_service(service)
{
    connect(&service, &X11WindowService::connectionCompleted, this, &X11WindowObserver::onConnectionCompleted);
}

X11WindowObserver::~X11WindowObserver()
{
    stop();
}

void X11WindowObserver::start(Handler handler)
{
    stop();
    m_handler = std::move(handler);
    ++m_generation;
    X11WindowConnection& connection = m_service.connection();
    m_events = connection.addEventHandler([this](const xcb_generic_event_t& event) { onEvent(event); });

    const auto deadline = X11WindowConnection::Deadline::fromNow();
    const quint32 root = connection.root();
    const auto clients = WindowDetailsReader::cardinals(connection, root, connection.atom(X11Atom::NetClientList),
                                                        kObserverMaxClients, deadline);
    m_activeWindow = firstOf(WindowDetailsReader::cardinals(connection, root, connection.atom(X11Atom::NetActiveWindow),
                                                            1, deadline))
                         .value_or(0);
    m_currentDesktop = firstOf(
        WindowDetailsReader::cardinals(connection, root, connection.atom(X11Atom::NetCurrentDesktop), 1, deadline));
    if (clients) {
        for (const WindowDetails& d : WindowDetailsReader::read(connection, *clients, WindowDetailsReader::All)) {
            if (d.answered)
                track(d, nullptr);
            else
                m_clientListDirty = true;
        }
    }
    if (!m_windows.contains(m_activeWindow))
        m_activeWindow = 0;
    // A loaded server that answered late is asked again from the main loop: what it held back is no absence.
    if (deadline.hasPassed()) {
        m_clientListDirty = m_activeWindowDirty = m_desktopDirty = true;
        scheduleFlush();
    } else if (m_clientListDirty) {
        scheduleFlush();
    }
}

void X11WindowObserver::stop()
{
    m_events.cancel();
    m_handler = nullptr;
    ++m_generation;
    m_windows.clear();
    m_ignored.clear();
    m_windowByTopLevel.clear();
    m_processes.clear();
    m_endedPids.clear();
    m_dirtyWindows.clear();
    m_reparented.clear();
    m_destroyedWindows.clear();
    m_clientListDirty = m_activeWindowDirty = m_desktopDirty = m_screensDirty = m_recheckDue = false;
    m_activeWindow = 0;
    m_currentDesktop.reset();
}

WindowHandle X11WindowObserver::handleOf(quint32 window, qint32 pid)
{
    // Through the service every time, so that the handle is the one a listing gives now.
    return m_service.handle(window, pid);
}

WindowHandle X11WindowObserver::knownHandleOf(quint32 window, qint32 pid) const
{
    return m_service.knownHandle(window, pid).value_or(WindowHandle(window, pid));
}

void X11WindowObserver::track(const WindowDetails& details, QList<WindowEvent>* events)
{
    const qint32 pid = details.pid().value_or(0);
    if (!details.exists)
        return;
    if (!m_service.isApplicationWindow(details) || (pid > 0 && m_endedPids.contains(pid))) {
        m_ignored.insert(details.window, pid);
        return;
    }
    const bool newProcess = pid > 0 && m_processes.find(pid) == m_processes.end();
    const auto info = m_service.describe(details);
    if (!info)
        return;  // unreadable now; met again at the next change of the client list
    if (newProcess && events)
        events->append(WindowEvent::AppLaunched{pid, m_service.identity(details).bundleID});
    // Only a pid the server vouches for: _NET_WM_PID is a claim, and may name an unrelated process whose end
    // would take every window of that pid with it.
    if (pid > 0 && details.serverPid == pid) {
        if (const auto process = m_processes.find(pid); process == m_processes.end() || !process->second)
            watchProcess(pid);
    } else if (newProcess) {
        m_processes.emplace(pid, nullptr);
    }
    Tracked tracked;
    tracked.pid = pid;
    tracked.frame = details.outerFrame().value_or(QRect());
    tracked.title = info->title;
    tracked.isMinimized = info->isMinimized;
    tracked.desktop = details.desktop;
    m_windows.insert(details.window, tracked);
    if (const auto topLevel = m_service.topLevelOf(details.window); topLevel && *topLevel != details.window)
        m_windowByTopLevel.insert(*topLevel, details.window);
    if (events)
        events->append(WindowEvent::Created{*info});
}

void X11WindowObserver::watchProcess(qint32 pid)
{
    auto watcher = ProcessExitWatcher::watch(pid);
    if (watcher)
        connect(watcher.get(), &ProcessExitWatcher::exited, this, &X11WindowObserver::onProcessExited);
    // Already gone, it is still counted as seen, so that it is announced once.
    m_processes[pid] = std::move(watcher);
}

void X11WindowObserver::onEvent(const xcb_generic_event_t& event)
{
    if (!m_handler)
        return;
    X11WindowConnection& connection = m_service.connection();
    const quint8 type = event.response_type & 0x7f;
    switch (type) {
    case XCB_PROPERTY_NOTIFY: {
        const auto& property = reinterpret_cast<const xcb_property_notify_event_t&>(event);
        if (property.window == connection.root()) {
            if (property.atom == connection.atom(X11Atom::NetClientList))
                m_clientListDirty = true;
            else if (property.atom == connection.atom(X11Atom::NetActiveWindow))
                m_activeWindowDirty = true;
            else if (property.atom == connection.atom(X11Atom::NetCurrentDesktop))
                m_desktopDirty = true;
            else
                return;
        } else if (m_windows.contains(property.window)) {
            const quint32 atom = property.atom;
            if (atom != XCB_ATOM_WM_NAME && atom != connection.atom(X11Atom::NetWmName)
                && atom != connection.atom(X11Atom::NetWmState) && atom != connection.atom(X11Atom::NetWmDesktop)
                && atom != connection.atom(X11Atom::NetFrameExtents))
                return;
            m_dirtyWindows.insert(property.window);
        } else {
            return;
        }
        break;
    }
    case XCB_CONFIGURE_NOTIFY: {
        const auto& configure = reinterpret_cast<const xcb_configure_notify_event_t&>(event);
        if (configure.window == connection.root()) {
            m_screensDirty = true;
        } else if (m_windows.contains(configure.window)) {
            m_dirtyWindows.insert(configure.window);
        } else if (const auto it = m_windowByTopLevel.constFind(configure.window); it != m_windowByTopLevel.cend()) {
            m_dirtyWindows.insert(*it);
        } else {
            return;
        }
        break;
    }
    case XCB_DESTROY_NOTIFY: {
        // Gone now, whatever the client list still says: X11 may give its number to another client's window
        // before the window manager has caught up, and that one is a new window.
        const auto& destroy = reinterpret_cast<const xcb_destroy_notify_event_t&>(event);
        if (!m_windows.contains(destroy.window))
            return;
        m_destroyedWindows.insert(destroy.window);
        m_clientListDirty = true;
        break;
    }
    case XCB_REPARENT_NOTIFY: {
        const auto& reparent = reinterpret_cast<const xcb_reparent_notify_event_t&>(event);
        if (!m_windows.contains(reparent.window))
            return;
        m_reparented.insert(reparent.window);
        m_dirtyWindows.insert(reparent.window);
        break;
    }
    default: {
        const auto base = connection.randrEventBase();
        if (!base || (type != *base + XCB_RANDR_SCREEN_CHANGE_NOTIFY && type != *base + XCB_RANDR_NOTIFY))
            return;
        m_screensDirty = true;
        break;
    }
    }
    scheduleFlush();
}

void X11WindowObserver::scheduleFlush()
{
    if (m_flushQueued)
        return;
    m_flushQueued = true;
    QTimer::singleShot(0, this, &X11WindowObserver::flush);
}

void X11WindowObserver::flush()
{
    m_flushQueued = false;
    if (!m_handler)
        return;
    X11WindowConnection& connection = m_service.connection();
    QList<WindowEvent> events;
    bool spaceChanged = false;

    if (std::exchange(m_recheckDue, false))
        recheckKnown(events);
    if (std::exchange(m_clientListDirty, false))
        refreshClientList(events);
    // A window that went to another desktop changes what the current Space holds.
    if (refreshWindows(events))
        spaceChanged = true;
    if (std::exchange(m_activeWindowDirty, false))
        refreshActiveWindow(events);
    if (std::exchange(m_desktopDirty, false)) {
        const auto deadline = X11WindowConnection::Deadline::fromNow();
        const auto current = firstOf(WindowDetailsReader::cardinals(
            connection, connection.root(), connection.atom(X11Atom::NetCurrentDesktop), 1, deadline));
        if (!current && deadline.hasPassed()) {
            m_desktopDirty = true;
        } else if (current != m_currentDesktop) {
            m_currentDesktop = current;
            spaceChanged = true;
        }
    }
    if (spaceChanged)
        events.append(WindowEvent::SpaceChanged{});
    if (std::exchange(m_screensDirty, false))
        events.append(WindowEvent::ScreensChanged{});
    deliver(events);
    // A read the server did not answer in time (a loaded server) is asked again: no answer is not a change.
    if (m_handler
        && (m_recheckDue || m_clientListDirty || m_activeWindowDirty || m_desktopDirty || !m_dirtyWindows.isEmpty()))
        scheduleFlush();
}

void X11WindowObserver::onConnectionCompleted()
{
    if (!m_handler)
        return;
    // Owners, types and root properties were read without the atoms or X-Resource; RandR may be known only now.
    m_recheckDue = m_clientListDirty = m_activeWindowDirty = m_desktopDirty = m_screensDirty = true;
    scheduleFlush();
}

void X11WindowObserver::recheckKnown(QList<WindowEvent>& events)
{
    QList<quint32> known = m_windows.keys();
    known.append(m_ignored.keys());
    if (known.isEmpty())
        return;
    for (const WindowDetails& d : WindowDetailsReader::read(m_service.connection(), known, WindowDetailsReader::All)) {
        if (!d.answered) {
            m_recheckDue = true;
            continue;
        }
        if (!d.exists)
            continue;  // gone: the client list says so
        const qint32 pid = d.pid().value_or(0);
        const bool application = m_service.isApplicationWindow(d) && !(pid > 0 && m_endedPids.contains(pid));
        if (const auto it = m_windows.constFind(d.window); it != m_windows.cend()) {
            if (application && it->pid == pid) {
                if (pid > 0 && d.serverPid == pid) {
                    if (const auto process = m_processes.find(pid); process == m_processes.end() || !process->second)
                        watchProcess(pid);
                }
                continue;
            }
            // Another owner is another window (windows are keyed by number and owner), or none to observe.
            untrack(d.window, events);
            if (!application) {
                m_ignored.insert(d.window, pid);
                continue;
            }
        } else if (!application) {
            m_ignored.insert(d.window, pid);
            continue;
        }
        m_ignored.remove(d.window);
        track(d, &events);
    }
}

void X11WindowObserver::untrack(quint32 window, QList<WindowEvent>& events)
{
    const Tracked tracked = m_windows.take(window);
    forgetActive(window);
    m_dirtyWindows.remove(window);
    m_windowByTopLevel.removeIf([window](const auto& entry) { return entry.value() == window; });
    const WindowHandle handle = knownHandleOf(window, tracked.pid);
    m_service.forget(handle);
    events.append(WindowEvent::Destroyed{handle});
}

void X11WindowObserver::refreshClientList(QList<WindowEvent>& events)
{
    X11WindowConnection& connection = m_service.connection();
    const auto deadline = X11WindowConnection::Deadline::fromNow();
    const auto clients = WindowDetailsReader::cardinals(
        connection, connection.root(), connection.atom(X11Atom::NetClientList), kObserverMaxClients, deadline);
    if (!clients) {
        m_clientListDirty = deadline.hasPassed();  // unset: the next change tells
        return;
    }
    const QSet<quint32> listed(clients->cbegin(), clients->cend());

    const QList<quint32> trackedWindows = m_windows.keys();
    for (const quint32 window : trackedWindows) {
        if (listed.contains(window) && !m_destroyedWindows.contains(window))
            continue;
        untrack(window, events);
    }
    m_destroyedWindows.clear();
    m_ignored.removeIf([&listed](const auto& entry) { return !listed.contains(entry.key()); });
    const QList<qint32> ignoredPids = m_ignored.values();
    m_endedPids.removeIf([&ignoredPids](qint32 pid) { return !ignoredPids.contains(pid); });

    QList<quint32> fresh;
    for (const quint32 window : *clients) {
        if (!m_windows.contains(window) && !m_ignored.contains(window))
            fresh.append(window);
    }
    if (fresh.isEmpty())
        return;
    for (const WindowDetails& d : WindowDetailsReader::read(connection, fresh, WindowDetailsReader::All)) {
        if (d.answered)
            track(d, &events);
        else
            m_clientListDirty = true;
    }
}

bool X11WindowObserver::refreshWindows(QList<WindowEvent>& events)
{
    bool desktopChanged = false;
    QList<quint32> windows;
    for (const quint32 window : std::as_const(m_dirtyWindows)) {
        if (m_windows.contains(window))
            windows.append(window);
    }
    m_dirtyWindows.clear();
    if (windows.isEmpty())
        return false;
    for (const quint32 window : std::as_const(windows)) {
        if (!m_reparented.remove(window))
            continue;
        m_windowByTopLevel.removeIf([window](const auto& entry) { return entry.value() == window; });
        if (const auto topLevel = m_service.topLevelOf(window); topLevel && *topLevel != window)
            m_windowByTopLevel.insert(*topLevel, window);
    }
    const QList<WindowDetails> all = WindowDetailsReader::read(
        m_service.connection(), windows, WindowDetailsReader::Geometry | WindowDetailsReader::Description);
    for (const WindowDetails& d : all) {
        if (!d.answered) {
            m_dirtyWindows.insert(d.window);
            continue;
        }
        const auto outer = d.outerFrame();
        if (!d.exists || !outer)
            continue;  // gone: the client list says so
        Tracked& tracked = m_windows[d.window];
        const WindowHandle handle = handleOf(d.window, tracked.pid);
        if (outer->topLeft() != tracked.frame.topLeft())
            events.append(WindowEvent::Moved{handle});
        if (outer->size() != tracked.frame.size())
            events.append(WindowEvent::Resized{handle});
        tracked.frame = *outer;

        const bool minimized = d.states.contains(m_service.connection().atom(X11Atom::NetWmStateHidden));
        if (minimized != tracked.isMinimized) {
            tracked.isMinimized = minimized;
            const QString word = minimized ? QStringLiteral("Miniaturized") : QStringLiteral("Deminiaturized");
            logMinimize(word, handle);
            if (minimized)
                events.append(WindowEvent::Minimized{handle});
            else
                events.append(WindowEvent::Deminimized{handle});
        }
        if (d.title) {
            const QString title = d.title->trimmed().isEmpty() ? QString() : *d.title;
            if (title != tracked.title) {
                tracked.title = title;
                events.append(WindowEvent::TitleChanged{handle, title});
            }
        }
        if (d.desktop != tracked.desktop) {
            tracked.desktop = d.desktop;
            desktopChanged = true;
        }
    }
    return desktopChanged;
}

void X11WindowObserver::refreshActiveWindow(QList<WindowEvent>& events)
{
    X11WindowConnection& connection = m_service.connection();
    const auto deadline = X11WindowConnection::Deadline::fromNow();
    const auto values = WindowDetailsReader::cardinals(connection, connection.root(),
                                                       connection.atom(X11Atom::NetActiveWindow), 1, deadline);
    if (!values && deadline.hasPassed()) {
        m_activeWindowDirty = true;
        return;
    }
    const quint32 active = firstOf(values).value_or(0);
    // Only a known window counts: a window manager may leave the number of one that went, and X11 may give it to
    // the next new window, whose focus must still be a change.
    const auto it = m_windows.constFind(active);
    const quint32 known = it != m_windows.cend() ? active : 0;
    if (known == m_activeWindow)
        return;
    m_activeWindow = known;
    if (known)
        events.append(WindowEvent::Focused{handleOf(active, it->pid)});
}

void X11WindowObserver::forgetActive(quint32 window)
{
    if (window == m_activeWindow)
        m_activeWindow = 0;
}

void X11WindowObserver::onProcessExited(qint32 pid)
{
    if (!m_handler)
        return;
    const auto process = m_processes.find(pid);
    if (process != m_processes.end()) {
        // Deleted later: this very watcher is emitting.
        if (ProcessExitWatcher* watcher = process->second.release())
            watcher->deleteLater();
        m_processes.erase(process);
    }
    m_endedPids.insert(pid);
    QList<WindowEvent> events;
    const QList<quint32> windows = m_windows.keys();
    for (const quint32 window : windows) {
        if (m_windows.value(window).pid != pid)
            continue;
        m_windows.remove(window);
        forgetActive(window);
        m_dirtyWindows.remove(window);
        m_windowByTopLevel.removeIf([window](const auto& entry) { return entry.value() == window; });
        m_ignored.insert(window, pid);
        const WindowHandle handle = knownHandleOf(window, pid);
        m_service.forget(handle);
        events.append(WindowEvent::Destroyed{handle});
    }
    m_service.forgetAll(pid);
    events.append(WindowEvent::AppTerminated{pid});
    deliver(events);
}

void X11WindowObserver::deliver(const QList<WindowEvent>& events)
{
    const quint64 generation = m_generation;
    for (const WindowEvent& event : events) {
        // A handler that stops or restarts the observer ends this delivery.
        if (!m_handler || generation != m_generation)
            return;
        const Handler handler = m_handler;
        handler(event);
    }
}

}  // namespace qv::windowkit

#include "moc_X11WindowObserver.cpp"
