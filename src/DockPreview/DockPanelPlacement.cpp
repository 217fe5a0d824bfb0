#include "DockPreview/DockPanelPlacement.h"

#include <algorithm>

namespace qv::dockpreview::DockPanelPlacement {

using windowkit::DockEdge;

double labelClearance(double listThickness, std::optional<double> magnifiedIconSize)
{
    const double magnified = std::max(std::max(listThickness - 14, 0.0), magnifiedIconSize.value_or(0));
    const double clearance = magnified - (listThickness - 7) + 43 + 6;
    return clearance >= 0 ? clearance : 0;
}

double gap(const windowkit::DockSnapshot& snapshot, std::optional<double> magnifiedIconSize)
{
    const QRectF dock = snapshot.frame();
    const double thickness = snapshot.edge() == DockEdge::bottom ? dock.height() : dock.width();
    return labelClearance(thickness, magnifiedIconSize) + panelGap;
}

double maxPanelHeight(const windowkit::DockSnapshot& snapshot)
{
    return maxHeightFraction * snapshot.screen().height();
}

QRectF frame(const windowkit::DockIcon& icon, QSizeF panelSize, const windowkit::DockSnapshot& snapshot, double gap,
             double maxHeight)
{
    const double w = panelSize.width();
    const double h = std::min(panelSize.height(), maxHeight);
    const QRectF dock = snapshot.frame();
    const QRectF screen = snapshot.screen();
    const QRectF iconFrame = icon.frame;
    double x = 0;
    double y = 0;
    if (snapshot.edge() == DockEdge::bottom) {
        x = iconFrame.center().x() - w / 2;
        // Bottom-up: a rectangle's minY is y(), its maxY is y() + height().
        if (dock.center().y() > screen.center().y())
            y = dock.y() - gap - h;
        else
            y = dock.y() + dock.height() + gap;
    } else {
        y = iconFrame.center().y() - h / 2;
        if (dock.center().x() > screen.center().x())
            x = dock.x() - gap - w;
        else
            x = dock.x() + dock.width() + gap;
    }
    const double screenMaxX = screen.x() + screen.width();
    const double screenMaxY = screen.y() + screen.height();
    x = std::max(screen.x(), std::min(x, screenMaxX - w));
    y = std::max(screen.y(), std::min(y, std::min(screenMaxY, snapshot.usableTop()) - h));
    return {x, y, w, h};
}

}  // namespace qv::dockpreview::DockPanelPlacement
