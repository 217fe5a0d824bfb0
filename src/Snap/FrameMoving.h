#pragma once

#include <functional>
#include <optional>

#include <QRectF>

#include "WindowKit/WindowHandle.h"

namespace qv::windowkit {
class WindowService;
}

namespace qv::snap {

/// Moves windows for snapping without holding the window's thread while the window manager carries a move out.
/// Main thread only.
class FrameMoving {
public:
    /// The frame the window took, which may differ from the request; none when nothing was applied (no element,
    /// the window gone, its frame not read back).
    using Taken = std::function<void(const std::optional<QRectF>& taken)>;

    FrameMoving() = default;
    virtual ~FrameMoving();
    FrameMoving(const FrameMoving&) = delete;
    FrameMoving& operator=(const FrameMoving&) = delete;

    /// Asks for `frame` and may return before the move is done. `taken` runs once on the main thread, during the
    /// call or later, unless a later move of the same window supersedes this one first or the mover goes.
    virtual void move(const QRectF& frame, const windowkit::WindowHandle& window, Taken taken) = 0;
};

/// Over a window service's own `setFrame`, which answers before it returns.
class ServiceFrameMoves final : public FrameMoving {
public:
    explicit ServiceFrameMoves(windowkit::WindowService& windows) : m_windows(windows) {}
    void move(const QRectF& frame, const windowkit::WindowHandle& window, Taken taken) override;

private:
    windowkit::WindowService& m_windows;
};

}  // namespace qv::snap
