#include "Snap/LayoutStripMetrics.h"

#include <algorithm>

namespace qv::snap {

double LayoutStripMetrics::closeButtonInset() const
{
    return std::max(6 * m_scale, 3.0);
}

double LayoutStripMetrics::closeButtonSide() const
{
    return std::max(16 * m_scale, 12.0);
}

QSizeF LayoutStripMetrics::size(qint64 count) const
{
    const double m = double(std::max<qint64>(count, 1));
    return {2 * padding() + m * miniature().width() + (m - 1) * gap(), miniature().height() + 2 * padding()};
}

QRectF LayoutStripMetrics::closeButtonRect(qint64 count) const
{
    const double side = closeButtonSide();
    return {size(count).width() - closeButtonInset() - side, closeButtonInset(), side, side};
}

}  // namespace qv::snap
