#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <utility>

#include <QList>
#include <QObject>
#include <QPointF>
#include <QRectF>

#include "QuorvelleCore/Foundation/Subscription.h"
#include "WindowKit/WindowHandle.h"

namespace qv::windowkit {
class DelayScheduler;
class WindowService;
}  // namespace qv::windowkit

namespace qv::snap {

/// Notices the pointer resting on the zoom button of another application's window and reports that window, so the
/// layout panel can open for it. Every pointer move in the top third of a window restarts the dwell; once the
/// pointer has rested for the dwell, the window under it is asked for its zoom button. A button is reported once
/// until the pointer leaves its rectangle; a move outside every window's top third cancels the dwell.
///
/// On X11 the window service finds no zoom button (the window manager draws it), so in production this never
/// reports; the logic runs all the same over any service that has buttons.
///
/// Main thread only.
class ZoomButtonWatcher final : public QObject {
    Q_OBJECT

public:
    using MoveHandler = std::function<void(const QPointF& position)>;
    /// Installs the pointer-moved monitor with a handler taking the pointer's position (global top-left space);
    /// nothing when the system refuses. In production: `GlobalInputListener::observePointerMoved`.
    using Installer = std::function<std::optional<qv::Subscription>(MoveHandler handler)>;
    using Candidate = std::pair<windowkit::WindowHandle, QRectF>;

    static constexpr std::chrono::milliseconds defaultDwell{150};

    /// `windows` and `scheduler` must outlive the watcher.
    ZoomButtonWatcher(windowkit::WindowService& windows, windowkit::DelayScheduler& scheduler,
                      std::chrono::milliseconds dwell, Installer installer, QObject* parent = nullptr);
    ~ZoomButtonWatcher() override;

    /// Installs the monitor unless one is installed.
    void start();
    /// Ends the monitor and the dwell and forgets the reported button.
    void stop();
    void pointerMoved(const QPointF& point);
    void fireDwell();

    /// The handle of the first candidate whose rectangle contains `point` (half-open).
    static std::optional<windowkit::WindowHandle> hoveredWindow(const QPointF& point,
                                                                const QList<Candidate>& candidates);

Q_SIGNALS:
    /// The pointer rests on the zoom button of `window`; `frame` is the window's frame.
    void hovered(const qv::windowkit::WindowHandle& window, const QRectF& frame);

private:
    struct EnteredButton {
        windowkit::WindowHandle handle;
        QRectF rect;
    };

    void scheduleDwell();
    void cancelDwell();

    windowkit::WindowService& m_windows;
    windowkit::DelayScheduler& m_scheduler;
    std::chrono::milliseconds m_dwell;
    Installer m_installer;
    std::optional<qv::Subscription> m_monitor;
    qv::Subscription m_timer;
    std::optional<QPointF> m_dwellPoint;
    /// Set and cleared together with `m_dwellPoint`.
    bool m_dwellHasWindow = false;
    std::optional<EnteredButton> m_enteredButton;
};

}  // namespace qv::snap
