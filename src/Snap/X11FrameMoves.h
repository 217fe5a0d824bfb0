#pragma once

#include "Snap/FrameMoving.h"

namespace qv::windowkit {
class X11WindowService;
}

namespace qv::snap {

/// Moves through the X11 window service's requested moves: each ends when the window manager confirms it, the
/// window goes, or the service's move deadline passes, never holding the window's thread meanwhile. The service
/// must outlive it.
class X11FrameMoves final : public FrameMoving {
public:
    explicit X11FrameMoves(windowkit::X11WindowService& service) : m_service(service) {}
    void move(const QRectF& frame, const windowkit::WindowHandle& window, Taken taken) override;

private:
    windowkit::X11WindowService& m_service;
};

}  // namespace qv::snap
