#include "WindowKitX11/WindowDetails.h"

namespace qv::windowkit {

std::optional<QRect> WindowDetails::outerFrame() const
{
    if (!clientGeometry)
        return std::nullopt;
    return clientGeometry->marginsAdded(frameExtents);
}

}  // namespace qv::windowkit
