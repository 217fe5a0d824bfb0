#pragma once

#include <QPointF>

namespace qv::explorer {

/// Where a press on a list row starts a drag, in the row's logical pixels.
class RowPress final {
public:
    RowPress() = delete;

    /// On the icon or the name: from the nearer of the icon's and the text's start to the end of the text, the
    /// text as wide as the smaller of its own and the field's width (0 when either is negative).
    static bool isOnHandle(double x, double iconStart, double textStart, double textWidth, double fieldWidth);
    /// At least 4 pixels away (a squared distance of 16 or more).
    static bool exceedsDragThreshold(QPointF from, QPointF to);
};

}  // namespace qv::explorer
