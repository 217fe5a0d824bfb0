#pragma once

#include <QList>
#include <QRect>

namespace qv::explorerapp {

/// Where the drives page puts its header and tiles for a surface width: tiles of 300 × 68 points with 12-point gaps
/// both ways, in as many columns as fit beside a 16-point margin, under a 22-point header. Pure arithmetic.
struct DrivesLayout {
    static constexpr int margin = 16;
    static constexpr int tileWidth = 300;
    static constexpr int tileHeight = 68;
    static constexpr int gap = 12;
    static constexpr int headerHeight = 22;
    /// The first row's top: the header and the gap below it.
    static constexpr int tilesTop = 44;
    /// Bounds of what a layout is asked for; larger inputs are cut to them.
    static constexpr int maxWidth = 1 << 20;
    static constexpr int maxItems = 1 << 16;

    int columns = 1;
    QRect header;
    QList<QRect> tiles;
    /// The surface's height: the rows and margins, or the visible height when that is larger.
    int contentHeight = 0;

    static DrivesLayout compute(int width, int itemCount, int visibleHeight = 0);
};

}  // namespace qv::explorerapp
