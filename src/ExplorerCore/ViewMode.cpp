#include "ExplorerCore/ViewMode.h"

#include <algorithm>
#include <cmath>

namespace qv::explorer {

namespace {

constexpr std::array<ViewMode, 8> scale{ViewMode::content,    ViewMode::tiles,          ViewMode::details,
                                        ViewMode::list,       ViewMode::smallIcons,     ViewMode::mediumIcons,
                                        ViewMode::largeIcons, ViewMode::extraLargeIcons};

qsizetype scalePosition(ViewMode mode)
{
    return std::ranges::find(scale, mode) - scale.begin();
}

ViewMode step(ViewMode mode, int direction)
{
    const qsizetype at = std::clamp<qsizetype>(scalePosition(mode) + direction, 0, qsizetype(scale.size()) - 1);
    return scale[size_t(at)];
}

ViewMode accumulate(double delta, ViewMode current, double& accumulator, double threshold)
{
    if (!std::isfinite(accumulator))
        accumulator = 0;
    if (delta == 0 || !std::isfinite(delta))
        return current;
    if (accumulator != 0 && std::signbit(accumulator) != std::signbit(delta))
        accumulator = 0;
    accumulator += delta;
    if (std::abs(accumulator) < threshold)
        return current;
    accumulator = 0;
    return step(current, delta > 0 ? 1 : -1);
}

}  // namespace

bool isCompactRow(ViewMode mode)
{
    return mode == ViewMode::smallIcons || mode == ViewMode::list;
}

int iconSize(ViewMode mode)
{
    switch (mode) {
    case ViewMode::smallIcons:
        return 16;
    case ViewMode::mediumIcons:
        return 32;
    case ViewMode::largeIcons:
        return 64;
    case ViewMode::extraLargeIcons:
        return 128;
    case ViewMode::list:
        return 16;
    case ViewMode::details:
        return 16;
    case ViewMode::tiles:
        return 48;
    case ViewMode::content:
        return 32;
    }
    return 16;
}

bool isShownByTable(ViewMode mode)
{
    return mode == ViewMode::details;
}

std::span<const ViewMode> zoomScale()
{
    return scale;
}

ViewMode zoomIn(ViewMode mode)
{
    return step(mode, 1);
}

ViewMode zoomOut(ViewMode mode)
{
    return step(mode, -1);
}

ViewMode ViewModeZoom::fromScroll(double delta, ViewMode current, double& accumulator)
{
    return accumulate(delta, current, accumulator, scrollStep);
}

ViewMode ViewModeZoom::fromMagnification(double delta, ViewMode current, double& accumulator)
{
    return accumulate(delta, current, accumulator, magnificationStep);
}

}  // namespace qv::explorer
