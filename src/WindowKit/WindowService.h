#pragma once

#include <functional>
#include <optional>

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSet>

#include "WindowKit/WindowHandle.h"
#include "WindowKit/WindowInfo.h"

namespace qv::windowkit {

/// Lists, describes and acts on the windows of other applications. Every member runs on the main thread and completes
/// synchronously, except that a requested move may answer later; none fails loudly: failures show as absent or empty
/// results, false, or the requested value handed back. Frames and points are in the global top-left space (Qt logical
/// pixels, y downwards).
class WindowService {
public:
    /// The frontmost window under a point as the window list alone knows it.
    struct FrameHit {
        WindowHandle handle;
        QRectF frame;
        friend bool operator==(const FrameHit& a, const FrameHit& b);
    };

    WindowService() = default;
    virtual ~WindowService();
    WindowService(const WindowService&) = delete;
    WindowService& operator=(const WindowService&) = delete;

    /// Every window of the other applications: the window list paired with each application's elements.
    virtual QList<WindowInfo> windows() = 0;
    /// Processes whose windows the last `windows()` could not list completely.
    virtual QSet<qint32> incompletelyListedPIDs() const = 0;
    /// Which of `among` are gone. `expectedOnScreen` names the handles the caller believes visible; an
    /// off-screen window counts as gone only when it was expected on screen and its element is dead.
    virtual QSet<WindowHandle> closedWindows(const QList<WindowHandle>& among,
                                             const QSet<WindowHandle>& expectedOnScreen) = 0;
    /// The frontmost window under a point, with its element when one can be found.
    virtual std::optional<WindowInfo> windowAt(const QPointF& point) = 0;
    /// The frontmost window under a point from the window list alone; the handle never carries a token.
    virtual std::optional<FrameHit> windowFrameAt(const QPointF& point) = 0;
    /// The focused window of the frontmost application.
    virtual std::optional<WindowInfo> focusedWindow() = 0;
    virtual std::optional<QRectF> frame(const WindowHandle& window) = 0;
    /// Moves and resizes; returns the frame the window took, which may differ from the request. Absent when
    /// nothing was applied: no element, the window is gone, or its frame could not be read back.
    [[nodiscard]] virtual std::optional<QRectF> setFrame(const QRectF& frame, const WindowHandle& window) = 0;
    /// The frame a window took after `requestFrame`; none when nothing was applied (as `setFrame`).
    using FrameTaken = std::function<void(const std::optional<QRectF>& taken)>;
    /// The same move as `setFrame` for a caller that must not be held while a window manager carries it out (a
    /// window's thread). `taken` runs once on the main thread, during the call or later, unless a later request for
    /// the same window supersedes this one first. Here the move is made at once through `setFrame` and answered
    /// before the call returns; a layer whose window manager confirms moves late answers when it does.
    virtual void requestFrame(const QRectF& frame, const WindowHandle& window, FrameTaken taken);
    /// Brings the window to the front and activates its application.
    virtual void raise(const WindowHandle& window) = 0;
    virtual void minimize(const WindowHandle& window) = 0;
    virtual void deminimize(const WindowHandle& window) = 0;
    virtual void close(const WindowHandle& window) = 0;
    /// Puts the window into full screen.
    virtual void maximize(const WindowHandle& window) = 0;
    /// Makes the window fill the usable area of its screen.
    virtual void fill(const WindowHandle& window) = 0;
    /// The usable area (without panels and docks) of the screen that holds the window.
    virtual std::optional<QRectF> usableFrame(const WindowHandle& window) = 0;
    virtual bool isFullScreen(const WindowHandle& window) = 0;
    virtual void setFullScreen(bool fullScreen, const WindowHandle& window) = 0;
    /// Asks an application to quit, or forces it. Never the agent itself.
    virtual void terminate(qint32 pid, bool force) = 0;
    virtual std::optional<QRectF> zoomButtonFrame(const WindowHandle& window) = 0;
    /// Whether the agent may observe and act on other applications' windows.
    virtual bool isTrusted() const = 0;
    /// Whether this window layer reads the desktop's Dock (a taskbar's icon rectangles on X11): the modules built
    /// on a Dock are made only where it does.
    virtual bool readsDock() const { return false; }
};

}  // namespace qv::windowkit
