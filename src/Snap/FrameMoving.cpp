#include "Snap/FrameMoving.h"

#include "WindowKit/WindowService.h"

namespace qv::snap {

FrameMoving::~FrameMoving() = default;

void ServiceFrameMoves::move(const QRectF& frame, const windowkit::WindowHandle& window, Taken taken)
{
    const auto applied = m_windows.setFrame(frame, window);
    if (taken)
        taken(applied);
}

}  // namespace qv::snap
