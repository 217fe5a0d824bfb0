#pragma once

#include <map>
#include <memory>
#include <optional>

#include <QHash>
#include <QObject>
#include <QRect>
#include <QSet>

#include "QuorvelleCore/Foundation/Subscription.h"
#include "WindowKit/WindowEvent.h"
#include "WindowKit/WindowObserving.h"

#include <xcb/xcb.h>

namespace qv::platform {
class ProcessExitWatcher;
}  // namespace qv::platform

namespace qv::windowkit {

using platform::ProcessExitWatcher;
class X11WindowService;
struct WindowDetails;

/// The window event source on X11, over the window service's connection. It follows the client list, the active
/// window, the current desktop and the RandR screens on the root window, and the structure and properties of each
/// application window (those the service lists). Events are worked out after each burst of X events from the
/// state the server reports then, so they describe real changes:
/// - created and destroyed when a window enters or leaves the client list; an application launched before the
///   first window of a process not seen before, terminated when that process ends (through its pidfd), after a
///   destroyed for each of its windows still known; only a pid the server names for the window's client
///   (X-Resource) is watched, never one a window merely claims in _NET_WM_PID;
/// - moved and resized only when the outer frame's position or size changed (a restack is neither), minimised and
///   deminimised from _NET_WM_STATE_HIDDEN, title changes, focused when _NET_ACTIVE_WINDOW comes to a known window
///   from anything else (a window not yet known, or gone, counts as none, since its number may come back);
/// - Space changed when the current desktop changes or a known window goes to another desktop, screens changed
///   after RandR or root size changes.
/// Hidden applications do not exist on X11: appHidden and appUnhidden are never emitted. Accessibility
/// notifications have no registration that can fail on X11, so there is nothing to retry and no element that is not
/// a window to remember.
///
/// This process's windows are never observed. A connection whose set-up answers came late (a busy login) knew no
/// atoms or no X-Resource at first: once they come, every window seen so far is worked out again, so a window taken
/// for another process's, or for no application's, is destroyed or created then, and the client list, the active
/// window, the desktop and the screens are read again. Main thread only.
class X11WindowObserver final : public QObject, public WindowObserving {
    Q_OBJECT

public:
    explicit X11WindowObserver(X11WindowService& service, QObject* parent = nullptr);
    /// Stops first.
    ~X11WindowObserver() override;

    /// Stops, then observes every application window present now (without events for them) and what follows.
    void start(Handler onEvent) override;
    void stop() override;
    bool isStarted() const { return bool(m_handler); }

private:
    struct Tracked {
        qint32 pid = 0;
        QRect frame;
        QString title;
        bool isMinimized = false;
        std::optional<quint32> desktop;
    };

    void onEvent(const xcb_generic_event_t& event);
    void markWindow(quint32 window);
    void scheduleFlush();
    void flush();
    void onConnectionCompleted();
    /// Works out again whether each window seen so far is an application window and whose it is.
    void recheckKnown(QList<WindowEvent>& events);
    /// Stops following a window, announcing it destroyed.
    void untrack(quint32 window, QList<WindowEvent>& events);
    void refreshClientList(QList<WindowEvent>& events);
    /// True when a window went to another desktop.
    bool refreshWindows(QList<WindowEvent>& events);
    void refreshActiveWindow(QList<WindowEvent>& events);
    /// The active window went: a new window taking its number and the focus is a change.
    void forgetActive(quint32 window);
    /// Starts following a window; announces it (and its process when new) into `events` when given.
    void track(const WindowDetails& details, QList<WindowEvent>* events);
    void watchProcess(qint32 pid);
    void onProcessExited(qint32 pid);
    void deliver(const QList<WindowEvent>& events);
    WindowHandle handleOf(quint32 window, qint32 pid);
    /// The handle the window had, without issuing a token for a window that is going.
    WindowHandle knownHandleOf(quint32 window, qint32 pid) const;

    X11WindowService& m_service;
    Handler m_handler;
    quint64 m_generation = 0;
    qv::Subscription m_events;

    QHash<quint32, Tracked> m_windows;
    /// Managed windows that are no application windows, or belong to this process or to a process that ended.
    QHash<quint32, qint32> m_ignored;
    QHash<quint32, quint32> m_windowByTopLevel;
    std::map<qint32, std::unique_ptr<ProcessExitWatcher>> m_processes;
    QSet<qint32> m_endedPids;
    quint32 m_activeWindow = 0;
    std::optional<quint32> m_currentDesktop;

    QSet<quint32> m_dirtyWindows;
    QSet<quint32> m_reparented;
    QSet<quint32> m_destroyedWindows;
    bool m_clientListDirty = false;
    bool m_activeWindowDirty = false;
    bool m_desktopDirty = false;
    bool m_screensDirty = false;
    bool m_recheckDue = false;
    bool m_flushQueued = false;
};

}  // namespace qv::windowkit
