#pragma once

#include <chrono>
#include <optional>
#include <unordered_map>

#include <QHash>
#include <QList>
#include <QSet>

#include "QuorvelleCore/Foundation/Subscription.h"
#include "WindowKit/WindowService.h"

namespace qv::windowkit {

class DelayScheduler;

/// In-memory window service: its owner adds, moves and removes windows; every requirement is answered
/// from that list, and the operations it receives are recorded. Never built by the agent.
///
/// Windows are kept oldest first, so the last added (or last raised) is the frontmost.
class FakeWindowService final : public WindowService {
public:
    /// A window to add; by default resizable, untitled and on the current Space.
    struct NewWindow {
        QRectF frame;
        bool isResizable = true;
        std::optional<QSizeF> minSize;
        QString title;
        QString appName;
        std::optional<QString> bundleID;
        bool isOnCurrentSpace = true;
        /// Owner process; lets fixtures tell applications apart by process.
        qint32 ownerPID = 0;
    };

    struct Termination {
        qint32 pid = 0;
        bool force = false;
        friend bool operator==(const Termination&, const Termination&) = default;
    };

    FakeWindowService() = default;

    // Scripting.

    /// Appends a window that is neither minimised nor in full screen and has no zoom button. Its handle
    /// carries the next token as both window number and element token.
    WindowHandle addWindow(const NewWindow& window);
    /// Removes the window and remembers the handle as vanished (closedWindows() reports it).
    void vanishWindow(const WindowHandle& window);
    void moveWindow(const WindowHandle& window, const QPointF& by);
    void setOnCurrentSpace(bool onCurrentSpace, const WindowHandle& window);
    void setZoomButtonFrame(const std::optional<QRectF>& frame, const WindowHandle& window);
    /// Changes state as the user would, without recording an operation.
    void setMinimized(bool minimized, const WindowHandle& window);
    void setTitle(const QString& title, const WindowHandle& window);
    void bringToFront(const WindowHandle& window);

    /// Reads for fixtures, not counted: the handles front to back, and one window as windows() lists it.
    QList<WindowHandle> handles() const;
    std::optional<WindowInfo> info(const WindowHandle& window) const;

    // Recorded operations, in call order.
    const QList<WindowHandle>& closed() const { return m_closed; }
    /// Also by maximize() and fill().
    const QList<WindowHandle>& raised() const { return m_raised; }
    /// Windows taken out of full screen by minimize() or close().
    const QList<WindowHandle>& exitedFullScreen() const { return m_exitedFullScreen; }
    /// Windows put into full screen by maximize().
    const QList<WindowHandle>& enteredFullScreen() const { return m_enteredFullScreen; }
    const QList<WindowHandle>& maximized() const { return m_maximized; }
    const QList<WindowHandle>& minimized() const { return m_minimized; }
    const QList<WindowHandle>& filled() const { return m_filled; }
    const QList<Termination>& terminated() const { return m_terminated; }
    const QSet<WindowHandle>& vanished() const { return m_vanished; }

    int windowsCallCount() const { return m_windowsCallCount; }
    int windowAtCallCount() const { return m_windowAtCallCount; }
    int frameCallCount() const { return m_frameCallCount; }
    int isFullScreenCallCount() const { return m_isFullScreenCallCount; }
    int usableFrameCallCount() const { return m_usableFrameCallCount; }

    /// From now on a requested move waits, as under a window manager that answers late, until `confirmMove` carries
    /// it out; unconfirmed when `deadline` passes on `clock`, it ends with the frame the window has then. A later
    /// request for the window supersedes it. Without this a request moves at once. `clock` must outlive the requests
    /// made after this.
    void holdRequestedMoves(DelayScheduler& clock, std::chrono::milliseconds deadline = std::chrono::milliseconds(250));
    /// Carries out the window's held move and answers it (none when the window went meanwhile); false when none is
    /// held.
    bool confirmMove(const WindowHandle& window);
    bool isMovePending(const WindowHandle& window) const { return m_heldMoves.contains(window); }
    qsizetype pendingMoveCount() const { return qsizetype(m_heldMoves.size()); }

    void setTrusted(bool trusted) { m_isTrusted = trusted; }
    void setIncompletelyListedPIDs(const QSet<qint32>& pids) { m_incompletelyListedPIDs = pids; }
    /// Frames reported by frame() for handles that have no window.
    QHash<WindowHandle, QRectF>& framesWithoutRecord() { return m_framesWithoutRecord; }
    /// The usable frame of every window; (0, 25) 1000 by 775 at first.
    QRectF usableArea() const { return m_usableArea; }
    void setUsableArea(const QRectF& area) { m_usableArea = area; }

    // WindowService
    QList<WindowInfo> windows() override;
    QSet<qint32> incompletelyListedPIDs() const override;
    QSet<WindowHandle> closedWindows(const QList<WindowHandle>& among,
                                     const QSet<WindowHandle>& expectedOnScreen) override;
    std::optional<WindowInfo> windowAt(const QPointF& point) override;
    std::optional<FrameHit> windowFrameAt(const QPointF& point) override;
    std::optional<WindowInfo> focusedWindow() override;
    std::optional<QRectF> frame(const WindowHandle& window) override;
    [[nodiscard]] std::optional<QRectF> setFrame(const QRectF& frame, const WindowHandle& window) override;
    void requestFrame(const QRectF& frame, const WindowHandle& window, FrameTaken taken) override;
    void raise(const WindowHandle& window) override;
    void minimize(const WindowHandle& window) override;
    void deminimize(const WindowHandle& window) override;
    void close(const WindowHandle& window) override;
    void maximize(const WindowHandle& window) override;
    void fill(const WindowHandle& window) override;
    std::optional<QRectF> usableFrame(const WindowHandle& window) override;
    bool isFullScreen(const WindowHandle& window) override;
    void setFullScreen(bool fullScreen, const WindowHandle& window) override;
    void terminate(qint32 pid, bool force) override;
    std::optional<QRectF> zoomButtonFrame(const WindowHandle& window) override;
    bool isTrusted() const override;

private:
    struct Record {
        WindowHandle handle;
        QRectF frame;
        bool isResizable = true;
        std::optional<QSizeF> minSize;
        QString title;
        QString appName;
        std::optional<QString> bundleID;
        bool isMinimized = false;
        bool isFullScreen = false;
        bool isOnCurrentSpace = true;
        std::optional<QRectF> zoomButtonFrame;
    };

    struct HeldMove {
        QRectF frame;
        FrameTaken taken;
        qv::Subscription deadline;
    };

    std::optional<HeldMove> takeHeldMove(const WindowHandle& window);
    Record* record(const WindowHandle& window);
    const Record* record(const WindowHandle& window) const;
    static WindowInfo describe(const Record& record);
    void leaveFullScreen(const WindowHandle& window);
    void moveToFront(const WindowHandle& window);

    QList<Record> m_records;
    qint64 m_nextToken = 0;
    QList<WindowHandle> m_closed;
    QList<WindowHandle> m_raised;
    QList<WindowHandle> m_exitedFullScreen;
    QList<WindowHandle> m_enteredFullScreen;
    QList<WindowHandle> m_maximized;
    QList<WindowHandle> m_minimized;
    QSet<WindowHandle> m_fullScreenWithoutRecord;
    QList<Termination> m_terminated;
    bool m_isTrusted = true;
    QSet<qint32> m_incompletelyListedPIDs;
    QSet<WindowHandle> m_vanished;
    int m_windowsCallCount = 0;
    int m_windowAtCallCount = 0;
    int m_frameCallCount = 0;
    int m_isFullScreenCallCount = 0;
    QHash<WindowHandle, QRectF> m_framesWithoutRecord;
    QList<WindowHandle> m_filled;
    QRectF m_usableArea{0, 25, 1000, 775};
    int m_usableFrameCallCount = 0;
    DelayScheduler* m_moveClock = nullptr;
    std::chrono::milliseconds m_moveDeadline{250};
    struct HandleHash {
        size_t operator()(const WindowHandle& handle) const { return qHash(handle); }
    };
    std::unordered_map<WindowHandle, HeldMove, HandleHash> m_heldMoves;
};

}  // namespace qv::windowkit
