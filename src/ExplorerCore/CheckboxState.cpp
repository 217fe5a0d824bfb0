#include "ExplorerCore/CheckboxState.h"

#include <algorithm>
#include <cmath>

namespace qv::explorer {

HeaderCheckboxState headerCheckboxState(qint64 selected, qint64 total)
{
    if (selected <= 0 || total <= 0)
        return HeaderCheckboxState::none;
    if (selected >= total)
        return HeaderCheckboxState::all;
    return HeaderCheckboxState::mixed;
}

bool ClickToRename::shouldSchedule(bool wasSoleSelection, qint64 clickCount, bool hitName, bool opensOnSingleClick,
                                   bool didDrag, ClickModifier modifier)
{
    return wasSoleSelection && clickCount == 1 && hitName && !opensOnSingleClick && !didDrag
           && modifier == ClickModifier::none;
}

bool ClickToRename::hitsName(double offset, double fieldWidth, double textWidth, bool centered)
{
    const double width = std::isnan(textWidth) ? 0.0 : textWidth;
    const double drawn = std::max(0.0, std::min(width, fieldWidth));
    const double start = centered ? (fieldWidth - drawn) / 2 : 0.0;
    return start <= offset && offset <= start + drawn;
}

}  // namespace qv::explorer
