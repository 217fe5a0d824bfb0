#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <variant>

#include <QHash>
#include <QImage>
#include <QObject>
#include <QSet>
#include <QStringList>

#include "PlatformX11/PixelScale.h"
#include "PlatformX11/XcbConnection.h"
#include "QuorvelleCore/Foundation/Subscription.h"
#include "WindowKit/DelayScheduler.h"
#include "WindowKit/SpaceProbe.h"
#include "WindowKit/WindowService.h"
#include "WindowKitX11/AppIdentityResolver.h"
#include "WindowKitX11/WindowTokens.h"

#include <xcb/xcb.h>

namespace qv::windowkit {

class ProcessTerminator;
class X11ActionPlanRunner;
class X11WindowConnection;
struct WindowDetails;

/// The window service on X11 with an EWMH window manager, over a connection of its own.
///
/// A window is a managed client window (one in _NET_CLIENT_LIST) of another process whose type is normal or
/// dialog; docks, desktops, toolbars, utility panels, menus, splash screens and notifications are never windows
/// here, and neither are this process's own. A window is its own element: its number is the handle's id, and the
/// token of its handle names the same number, so every listed window can be acted on. X11 reuses window numbers,
/// so a window is identified by its number and its owner's pid together.
///
/// Owners: the pid the server knows for the client's connection (X-Resource), else _NET_WM_PID, else 0. Frames
/// are outer frames (client area and _NET_FRAME_EXTENTS) kept in root pixels inside and handed out in Qt logical
/// pixels, converted by one `PixelScale`. Spaces are EWMH desktops (`X11SpaceProbe`). Every reply is awaited for at
/// most 0.25 s; the requests of a listing are sent in one batch before the first reply is awaited.
///
/// `windowFrameAt` answers from a cache of the client stack (its order and each window's geometry and ownership),
/// kept between calls and mended from the events the connection reads: a change of the stacking list rereads the
/// list, a window's configure, map, unmap, reparent or property change (or its frame's) rereads that window, and
/// a destroyed window leaves. Each call first hands out the events already on the socket, so a change is seen once
/// its event has reached this connection (no round trip); the service's own moves mend it at once.
///
/// What X11 does not have: no process is ever hidden (`hiddenProcesses()` is empty), no window needs to be
/// discovered by brute force (`BruteForceWindowDiscovery`), and a window's zoom button is drawn by the window
/// manager where no client can find it (`zoomButtonFrame` is always absent).
///
/// Main thread only.
class X11WindowService final : public QObject, public WindowService {
    Q_OBJECT

public:
    /// A window's state as far as the action plans need it.
    struct WindowState {
        bool exists = false;
        bool isFullScreen = false;
        bool isMinimized = false;
        /// It takes WM_DELETE_WINDOW and the window manager allows closing it.
        bool canClose = false;
    };

    /// Over a connection to the display of the environment; null when there is none.
    static std::unique_ptr<X11WindowService> create(PixelScale scale = PixelScale::fromApplication(),
                                                    QObject* parent = nullptr);
    X11WindowService(std::unique_ptr<X11WindowConnection> connection, PixelScale scale, QObject* parent = nullptr);
    ~X11WindowService() override;

    X11WindowConnection& connection() const { return *m_connection; }
    const PixelScale& scale() const { return m_scale; }
    const SpaceProbe& spaceProbe() const { return m_spaceProbe; }
    X11ActionPlanRunner& planRunner() const { return *m_planRunner; }
    qint32 ownPID() const { return m_ownPID; }

    // WindowService
    QList<WindowInfo> windows() override;
    QSet<qint32> incompletelyListedPIDs() const override;
    QSet<WindowHandle> closedWindows(const QList<WindowHandle>& among,
                                     const QSet<WindowHandle>& expectedOnScreen) override;
    std::optional<WindowInfo> windowAt(const QPointF& point) override;
    std::optional<FrameHit> windowFrameAt(const QPointF& point) override;
    /// The same read from the server now, past the cache: two round trips.
    std::optional<FrameHit> freshWindowFrameAt(const QPointF& point);
    std::optional<WindowInfo> focusedWindow() override;
    std::optional<QRectF> frame(const WindowHandle& window) override;
    /// Refuses a frame with a value that is not a finite number (returning the current frame) and clamps huge
    /// ones to X11's limits. Waits, at most `configureWait`, for the window manager's ConfigureNotify before
    /// reading back; absent without an element, for a window that is gone, and when the read-back did not come in
    /// time. The wait reads events on the service's own connection and runs no event loop: what it reads reaches
    /// the event handlers (the observer's included) from the main loop after the call. A window's thread asks
    /// `requestFrame` instead, which holds it for no window manager.
    [[nodiscard]] std::optional<QRectF> setFrame(const QRectF& frame, const WindowHandle& window) override;
    /// How long `setFrame` waits for the window manager unless set: longer than a window's thread may wait, so
    /// it serves callers that freeze no window (command-line tools, benchmarks); the agent moves windows with
    /// `requestFrame`.
    static constexpr std::chrono::milliseconds defaultConfigureWait{250};
    /// How long `setFrame` waits for the window manager; `defaultConfigureWait` unless set.
    std::chrono::milliseconds configureWait() const { return m_configureWait; }
    void setConfigureWait(std::chrono::milliseconds wait) { m_configureWait = wait; }

    /// The same move as `setFrame`, without waiting: sends it and returns. `taken` runs later from the main loop,
    /// once: with the frame granted when the window manager's ConfigureNotify confirms it, with none when the
    /// window is destroyed first, and with the frame read back then (as `setFrame` after its wait) when
    /// `moveDeadline` passes unconfirmed. A window whose read the server answered late (a loaded server) is read
    /// again from the main loop until it answers, and the move sent then, within the same deadline: late is not
    /// gone. A later request for the same window supersedes this one, whose `taken` then never runs; so do the
    /// service's end and `setFrame` on the window.
    void requestFrame(const QRectF& frame, const WindowHandle& window, FrameTaken taken) override;
    /// How long a requested move waits for the window manager unless set: a busy one took over 0.1 s, one on a loaded
    /// machine over 0.25 s, and groups need the frame granted, not the one from before.
    static constexpr std::chrono::milliseconds defaultMoveDeadline{1000};
    std::chrono::milliseconds moveDeadline() const { return m_moveDeadline; }
    void setMoveDeadline(std::chrono::milliseconds deadline) { m_moveDeadline = deadline; }
    /// Where the deadlines of requested moves run out; the main loop's timers unless set. It must outlive the
    /// service's pending moves.
    void setDelayScheduler(DelayScheduler& scheduler) { m_scheduler = &scheduler; }
    /// Moves requested and not yet ended.
    qsizetype pendingMoveCount() const { return qsizetype(m_pendingMoves.size()); }
    void raise(const WindowHandle& window) override;
    void minimize(const WindowHandle& window) override;
    void deminimize(const WindowHandle& window) override;
    /// Only a window that takes WM_DELETE_WINDOW is closed: the window manager would kill any other client.
    void close(const WindowHandle& window) override;
    void maximize(const WindowHandle& window) override;
    void fill(const WindowHandle& window) override;
    std::optional<QRectF> usableFrame(const WindowHandle& window) override;
    bool isFullScreen(const WindowHandle& window) override;
    void setFullScreen(bool fullScreen, const WindowHandle& window) override;
    /// See `ProcessTerminator`: only a process the server names as a client's, of this user, never this process.
    void terminate(qint32 pid, bool force) override;
    std::optional<QRectF> zoomButtonFrame(const WindowHandle& window) override;
    /// Whether an EWMH window manager keeps a client list on a live connection. A check the server answered late
    /// is asked again here.
    bool isTrusted() const override;
    bool readsDock() const override { return true; }

    /// Always empty: X11 has no hidden applications.
    static QSet<qint32> hiddenProcesses();
    /// Always false: no window is ever found by brute force on X11.
    bool hasRemoteAXElement(const WindowHandle& window) const;

    /// Describes the X window tree of a process, one line per window, depth first, two spaces of indent per
    /// level: the application ("AXApplication" and its name), its windows (role "AXWindow", [subrole], "title",
    /// frame) and below them their subwindows (role "?", their WM_NAME when set, frame). `maxDepth` counts the
    /// levels below the application. Frames in logical pixels, truncated to whole numbers.
    QStringList accessibilityTreeDump(qint32 pid, int maxDepth);
    /// "(x,y wxh)", each number truncated toward zero; a value that is not a finite number prints as "nan".
    static QString describe(const QRectF& rect);

    // Used by the observer, the plan runner and the terminator.

    /// The handle of a window of `pid`, giving it a token when it has none.
    WindowHandle handle(quint32 window, qint32 pid);
    std::optional<WindowHandle> knownHandle(quint32 window, qint32 pid) const;
    void forget(const WindowHandle& window);
    void forgetAll(qint32 pid);
    /// The window a handle's token stands for.
    std::optional<quint32> element(const WindowHandle& window) const;
    /// A full description (token included), or none when it is not an application window or is gone. Windows of
    /// this process are described too.
    std::optional<WindowInfo> windowInfo(quint32 window);
    /// The description of a window read with every part of `WindowDetailsReader::All`; none when it is not an
    /// application window.
    std::optional<WindowInfo> describe(const WindowDetails& details, std::optional<bool> onCurrentSpace = std::nullopt);
    /// Normal and dialog windows (also those without a type); never this process's when `excludeOwn`.
    bool isApplicationWindow(const WindowDetails& details, bool excludeOwn = true) const;
    /// The managed client windows, bottom to top; absent when the window manager keeps no list or it did not come
    /// before `deadline` (which has then passed).
    std::optional<QList<quint32>>
    clientStacking(platform::XcbConnection::Deadline deadline = platform::XcbConnection::Deadline::fromNow());
    /// The direct child of the root that holds `window` (its frame; the window itself without one).
    std::optional<quint32> topLevelOf(quint32 window);
    /// Selects the structure and property events of a window on the connection (once per window).
    void watch(quint32 window);
    WindowState windowState(quint32 window);
    /// Whether the window is still in the client list.
    bool isManaged(quint32 window);
    /// The frame of a window in root pixels.
    std::optional<QRect> rootFrame(quint32 window);
    std::optional<QRect> rootFrame(const WindowHandle& window);
    /// Moves and resizes in root pixels; returns the frame read back, absent when it could not be read.
    std::optional<QRect> setRootFrame(quint32 window, const QRect& frame);
    std::optional<QRect> usableRootFrame(const QRect& around);
    AppIdentityResolver::Identity identity(const WindowDetails& details) const;
    /// The largest image of a window's _NET_WM_ICON, read bounded like the other properties; none when the window
    /// has none or no complete image.
    std::optional<QImage> largestIcon(quint32 window);
    /// The largest complete image of a _NET_WM_ICON value (width, height, then width × height ARGB pixels, for each
    /// image in turn); the images after a malformed one are not read. Among equal areas the first wins.
    static std::optional<QImage> largestIconIn(const QList<quint32>& values);

Q_SIGNALS:
    /// The connection's late set-up answers came and what was read without them is read again: a window's owner
    /// or type may differ from what was worked out before.
    void connectionCompleted();

private:
    /// The client stack as the hit test knows it.
    struct StackCache {
        /// Front to back; absent: read the list again.
        std::optional<QList<quint32>> frontToBack;
        /// Geometry and ownership of listed windows, each as last answered.
        QHash<quint32, WindowDetails> details;
        /// Windows to read again.
        QSet<quint32> stale;
        /// The window manager's frame of each listed window (the window itself without one), and back.
        QHash<quint32, quint32> topLevelByWindow;
        QHash<quint32, quint32> windowByTopLevel;
        /// Listed windows whose frame is not known: an event about an unknown frame may be theirs.
        QSet<quint32> unplaced;
    };

    /// What a move waits for: the frame it asked for seen in ConfigureNotify events, the client area's and, around a
    /// framed window, the window manager's frame's.
    struct MoveWatch {
        quint32 window = 0;
        quint32 topLevel = 0;
        bool framed = false;
        QSize expectedSize;
        QRect expectedClient;
        QRect expectedOuter;
        bool frameDone = false;
        bool clientDone = false;
        /// The connection's event mark just before the move was sent.
        quint64 mark = 0;
        /// Notes one event; true once the whole move is seen.
        bool note(const xcb_generic_event_t& event);
    };
    /// The window's read came late: nothing was sent.
    struct ReadLate {};
    /// Sends a move in root pixels: the watch of the move sent, the frame when the window has it already, none for a
    /// window that is gone. With `superseding` (an earlier move of the window may still be carried out) it is sent
    /// even to the frame the window has now, or the earlier move would be the window's last.
    std::variant<std::monostate, QRect, MoveWatch, ReadLate> sendRootFrame(quint32 window, const QRect& frame,
                                                                           bool superseding = false);
    struct PendingMove {
        /// The frame still to send, while the window's read is late; the watch is empty until then.
        std::optional<QRect> unsent;
        bool superseding = false;
        MoveWatch watch;
        FrameTaken taken;
        quint64 serial = 0;
        qv::Subscription deadline;
    };

    void onEvent(const xcb_generic_event_t& event);
    /// Notes an event for the pending moves; a move it confirms or ends ends from the main loop.
    void noteForMoves(const xcb_generic_event_t& event);
    enum class MoveEnd { confirmed, destroyed, deadline };
    /// Ends a pending move unless another replaced it.
    void endMove(quint32 window, quint64 serial, MoveEnd end);
    /// Tries again, from the main loop, to send a requested move whose window's read was late.
    void sendLater(quint32 window, quint64 serial);
    /// Hands a requested move's end to the main loop, so that `taken` never runs inside the request or an event.
    void deliverLater(FrameTaken taken, std::optional<QRect> frame);
    /// The front-most application window under a root point, from the window list alone.
    std::optional<std::pair<WindowDetails, QRect>> hitEntry(const QPointF& rootPoint);
    /// The same from the stack cache, reading only what changed.
    std::optional<std::pair<WindowDetails, QRect>> cachedHitEntry(const QPointF& rootPoint);
    bool refreshStackCache();
    void placeFrames(const QList<quint32>& windows, platform::XcbConnection::Deadline deadline);
    void noteForStackCache(const xcb_generic_event_t& event);
    /// Marks the window an event names stale, whether it names the window or its frame.
    void staleWindowOrFrame(quint32 eventWindow, quint32 window);
    WindowInfo info(const WindowDetails& details, qint64 token, bool onCurrentSpace) const;
    std::optional<QString> subrole(const WindowDetails& details, const QString& title, const QRectF& frame) const;
    bool isOnCurrentSpace(const WindowDetails& details);
    /// Reads whether an EWMH window manager is there.
    void readWindowManagerCheck() const;
    void onConnectionCompleted();

    std::unique_ptr<X11WindowConnection> m_connection;
    PixelScale m_scale;
    SpaceProbe m_spaceProbe;
    qint32 m_ownPID = 0;
    WindowTokens m_tokens;
    AppIdentityResolver m_identities;
    QSet<qint32> m_incompletelyListedPIDs;
    QSet<quint32> m_watched;
    QHash<quint32, quint32> m_topLevelByWindow;
    StackCache m_stack;
    mutable bool m_hasWindowManager = false;
    /// The window manager's check came late: it is read again on the next use.
    mutable bool m_windowManagerCheckDue = false;
    std::chrono::milliseconds m_configureWait = defaultConfigureWait;
    std::chrono::milliseconds m_moveDeadline = defaultMoveDeadline;
    std::unique_ptr<DelayScheduler> m_ownScheduler;
    DelayScheduler* m_scheduler = nullptr;
    std::map<quint32, PendingMove> m_pendingMoves;
    quint64 m_moveSerial = 0;
    X11ActionPlanRunner* m_planRunner = nullptr;
    ProcessTerminator* m_terminator = nullptr;
    qv::Subscription m_events;
};

}  // namespace qv::windowkit
