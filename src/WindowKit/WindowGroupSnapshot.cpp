#include "WindowKit/WindowGroupSnapshot.h"

#include "WindowKit/Geometry.h"

namespace qv::windowkit {

bool operator==(const WindowGroupSnapshot& a, const WindowGroupSnapshot& b)
{
    return a.id == b.id && a.layoutID == b.layoutID && a.windowIDs == b.windowIDs
           && geometry::sameRect(a.screen, b.screen);
}

}  // namespace qv::windowkit
