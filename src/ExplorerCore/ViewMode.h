#pragma once

#include <array>
#include <span>
#include <string_view>

#include <QHashFunctions>

#include "QuorvelleCore/Foundation/EnumTable.h"

namespace qv::explorer {

/// How the content pane shows a folder. `details` is the table; every other mode is the icon grid. Stored as
/// the case name.
enum class ViewMode { smallIcons, mediumIcons, largeIcons, extraLargeIcons, list, details, tiles, content };

inline size_t qHash(ViewMode mode, size_t seed = 0)
{
    return ::qHash(int(mode), seed);
}

/// One icon per row beside its name.
bool isCompactRow(ViewMode mode);
/// The icon's edge in points.
int iconSize(ViewMode mode);
/// Whether the table, not the grid, shows the mode.
bool isShownByTable(ViewMode mode);

/// The order zooming walks, from the densest text to the largest icons.
std::span<const ViewMode> zoomScale();
/// One step up or down the zoom scale, staying at its ends.
ViewMode zoomIn(ViewMode mode);
ViewMode zoomOut(ViewMode mode);

/// Turns a run of scroll-wheel or pinch deltas into zoom steps. The accumulator is the caller's: one gesture's
/// deltas add up in it until their size reaches the step, which moves one mode and empties it again; a delta of
/// the other sign starts over. A zero or non-finite delta changes nothing.
class ViewModeZoom final {
public:
    ViewModeZoom() = delete;

    static constexpr double scrollStep = 30;
    static constexpr double magnificationStep = 0.3;

    static ViewMode fromScroll(double delta, ViewMode current, double& accumulator);
    static ViewMode fromMagnification(double delta, ViewMode current, double& accumulator);
};

}  // namespace qv::explorer

template <>
struct qv::EnumTraits<qv::explorer::ViewMode> {
    using T = qv::explorer::ViewMode;
    static constexpr std::array<EnumEntry<T, std::string_view>, 8> entries{{
        {T::smallIcons, "smallIcons"},
        {T::mediumIcons, "mediumIcons"},
        {T::largeIcons, "largeIcons"},
        {T::extraLargeIcons, "extraLargeIcons"},
        {T::list, "list"},
        {T::details, "details"},
        {T::tiles, "tiles"},
        {T::content, "content"},
    }};
};
