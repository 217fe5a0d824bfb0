#include "WindowKit/WindowService.h"

#include "WindowKit/Geometry.h"

namespace qv::windowkit {

WindowService::~WindowService() = default;

bool operator==(const WindowService::FrameHit& a, const WindowService::FrameHit& b)
{
    return a.handle == b.handle && geometry::sameRect(a.frame, b.frame);
}

}  // namespace qv::windowkit
