#include "WindowKit/WindowService.h"

#include "WindowKit/Geometry.h"

namespace qv::windowkit {

WindowService::~WindowService() = default;

void WindowService::requestFrame(const QRectF& frame, const WindowHandle& window, FrameTaken taken)
{
    const auto applied = setFrame(frame, window);
    if (taken)
        taken(applied);
}

bool operator==(const WindowService::FrameHit& a, const WindowService::FrameHit& b)
{
    return a.handle == b.handle && geometry::sameRect(a.frame, b.frame);
}

}  // namespace qv::windowkit
