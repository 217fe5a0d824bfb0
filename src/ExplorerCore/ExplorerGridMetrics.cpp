#include "ExplorerCore/ExplorerGridMetrics.h"

#include <algorithm>
#include <cmath>

namespace qv::explorer {

namespace {

// Far beyond any screen, and well inside qsizetype, so a line count never overflows the cast.
constexpr double kMaxLines = 1 << 30;

double nonNegative(double size)
{
    return std::isfinite(size) && size > 0 ? size : 0;
}

qsizetype lines(double count)
{
    const double whole = std::floor(count);
    return whole >= 1 ? qsizetype(std::min(whole, kMaxLines)) : 1;
}

qsizetype columnsFitting(double width, double itemWidth)
{
    return lines((width + 8) / (itemWidth + 8));
}

}  // namespace

ExplorerGridMetrics ExplorerGridMetrics::compute(ViewMode mode, double availableWidth, double availableHeight,
                                                 double longestName, bool checkboxSlot)
{
    const double width = nonNegative(availableWidth);
    const double height = nonNegative(availableHeight);
    const double name = std::isfinite(longestName) ? std::clamp(std::ceil(longestName), 80.0, 320.0) : 80.0;
    const double compactWidth = (checkboxSlot ? 18 : 0) + name + 32;

    const auto grid = [width](double itemWidth, double itemHeight, double lineSpacing) {
        return ExplorerGridMetrics{QSizeF(itemWidth, itemHeight), 8, lineSpacing, columnsFitting(width, itemWidth), 1};
    };
    switch (mode) {
    case ViewMode::smallIcons:
        return grid(compactWidth, 20, 2);
    case ViewMode::mediumIcons:
        return grid(96, 72, 8);
    case ViewMode::largeIcons:
        return grid(128, 104, 8);
    case ViewMode::extraLargeIcons:
        return grid(192, 168, 8);
    case ViewMode::tiles:
        return grid(std::round(64 * 2.2), 64, 8);
    case ViewMode::list:
        return {QSizeF(compactWidth, 20), 0, 4, 1, listRows(20, 0, height)};
    case ViewMode::content:
        return {QSizeF(std::max(width, 80.0), 48), 8, 8, 1, 1};
    case ViewMode::details:
        return {QSizeF(std::max(width, 80.0), 32), 8, 8, 1, 1};
    }
    return {};
}

qsizetype ExplorerGridMetrics::listRows(double itemHeight, double gap, double availableHeight)
{
    if (!(itemHeight > 0))
        return 1;
    const double rows = (nonNegative(availableHeight) + gap) / (itemHeight + gap);
    return std::isfinite(rows) ? lines(rows) : 1;
}

}  // namespace qv::explorer
