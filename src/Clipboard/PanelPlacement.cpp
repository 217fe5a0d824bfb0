#include "Clipboard/PanelPlacement.h"

#include <algorithm>

#include "WindowKit/Geometry.h"

namespace qv::clipboard::PanelPlacement {

namespace geometry = windowkit::geometry;

namespace {

bool samePoint(const QPointF& a, const QPointF& b)
{
    return a.x() == b.x() && a.y() == b.y();
}

// The screen with the largest overlap of the panel whose top-left corner is `point`; the earlier one on a tie.
std::optional<Screen> screenHolding(QPointF point, QSizeF panelSize, const QList<Screen>& screens)
{
    const QRectF panel(point.x(), point.y() - panelSize.height(), panelSize.width(), panelSize.height());
    std::optional<Screen> best;
    qreal bestWeight = 0;
    for (const Screen& screen : screens) {
        const auto common = geometry::intersection(panel, screen.frame);
        if (!common || !(common->width() > 0) || !(common->height() > 0))
            continue;
        const qreal weight = common->width() * common->height();
        if (!best || weight > bestWeight) {
            best = screen;
            bestWeight = weight;
        }
    }
    return best;
}

}  // namespace

bool Screen::operator==(const Screen& other) const
{
    return geometry::sameRect(frame, other.frame) && geometry::sameRect(visibleFrame, other.visibleFrame);
}

bool Anchor::operator==(const Anchor& other) const
{
    return samePoint(topLeft, other.topLeft) && geometry::sameRect(area, other.area);
}

QPointF origin(QPointF topLeft, QSizeF panelSize, const std::optional<QRectF>& area)
{
    const qreal w = panelSize.width();
    const qreal h = panelSize.height();
    const qreal y0 = topLeft.y() - h;
    if (!area)
        return {topLeft.x(), y0};
    const QRectF a = area->normalized();
    const qreal minX = a.left(), maxX = a.right(), minY = a.top(), maxY = a.bottom();
    const qreal x = std::min(std::max(topLeft.x(), minX), std::max(minX, maxX - w));
    const qreal y = std::min(std::max(y0, minY), std::max(minY, maxY - h));
    return {x, y};
}

Anchor anchor(QPointF near, const std::optional<QPointF>& remembered, QSizeF panelSize, const QList<Screen>& screens)
{
    if (remembered) {
        if (const auto screen = screenHolding(*remembered, panelSize, screens))
            return {*remembered, screen->visibleFrame};
    }
    if (screens.isEmpty())
        return {near, std::nullopt};
    const auto holding = std::find_if(screens.cbegin(), screens.cend(),
                                      [&](const Screen& s) { return geometry::containsPoint(s.frame, near); });
    return {near, (holding != screens.cend() ? *holding : screens.front()).visibleFrame};
}

QSizeF contentSize(qsizetype count, bool kindFiltered)
{
    constexpr double rowHeight = 36;
    constexpr double chrome = 82;
    constexpr double statusLine = 22;
    constexpr double maxHeight = 600;
    // Beyond the height's bound the count no longer matters; bounding it first keeps the product small.
    const qsizetype rows = std::clamp<qsizetype>(count, 1, qsizetype(maxHeight / rowHeight) + 1);
    const double height = double(rows) * rowHeight + chrome + (kindFiltered ? statusLine : 0);
    return {420, std::min(height, maxHeight)};
}

}  // namespace qv::clipboard::PanelPlacement
