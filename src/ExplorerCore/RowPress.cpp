#include "ExplorerCore/RowPress.h"

#include <algorithm>

namespace qv::explorer {

bool RowPress::isOnHandle(double x, double iconStart, double textStart, double textWidth, double fieldWidth)
{
    const double width = textWidth < 0 || fieldWidth < 0 ? 0 : std::min(textWidth, fieldWidth);
    return std::min(textStart, iconStart) <= x && x <= textStart + width;
}

bool RowPress::exceedsDragThreshold(QPointF from, QPointF to)
{
    const double dx = to.x() - from.x();
    const double dy = to.y() - from.y();
    return dx * dx + dy * dy >= 16;
}

}  // namespace qv::explorer
