#include "Snap/EdgeTarget.h"

namespace qv::snap {

Zone zone(EdgeTarget target)
{
    switch (target) {
    case EdgeTarget::left:
        return {0, 0, 0.5, 1};
    case EdgeTarget::right:
        return {0.5, 0, 0.5, 1};
    case EdgeTarget::top:
        return {0, 0, 1, 1};
    case EdgeTarget::bottom:
        return {0, 0.5, 1, 0.5};
    case EdgeTarget::topLeft:
        return {0, 0, 0.5, 0.5};
    case EdgeTarget::topRight:
        return {0.5, 0, 0.5, 0.5};
    case EdgeTarget::bottomLeft:
        return {0, 0.5, 0.5, 0.5};
    case EdgeTarget::bottomRight:
        return {0.5, 0.5, 0.5, 0.5};
    }
    return {};
}

bool formsGroup(EdgeTarget target)
{
    return target != EdgeTarget::top && target != EdgeTarget::bottom;
}

}  // namespace qv::snap
