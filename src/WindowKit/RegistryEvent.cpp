#include "WindowKit/RegistryEvent.h"

#include "WindowKit/Geometry.h"

namespace qv::windowkit::registryevent {

bool operator==(const FrameChanged& a, const FrameChanged& b)
{
    return a.handle == b.handle && geometry::sameRect(a.frame, b.frame);
}

}  // namespace qv::windowkit::registryevent
