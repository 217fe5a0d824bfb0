#include "Snap/PanelPlacement.h"

namespace qv::snap::PanelPlacement {

double extent(PanelSize size)
{
    const double s = scale(size);
    return 60 * s + 2 * 12 * s + margin;
}

QRectF frame(const QSizeF& size, const QRectF& visible, PanelPosition position)
{
    const QRectF screen = visible.normalized();
    const double x = screen.center().x() - size.width() / 2;
    const double y =
        position == PanelPosition::bottom ? screen.top() + margin : screen.bottom() - size.height() - margin;
    return {x, y, size.width(), size.height()};
}

}  // namespace qv::snap::PanelPlacement
