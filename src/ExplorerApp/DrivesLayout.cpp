#include "ExplorerApp/DrivesLayout.h"

#include <algorithm>

namespace qv::explorerapp {

DrivesLayout DrivesLayout::compute(int width, int itemCount, int visibleHeight)
{
    width = std::clamp(width, 0, maxWidth);
    itemCount = std::clamp(itemCount, 0, maxItems);
    visibleHeight = std::clamp(visibleHeight, 0, maxWidth);
    DrivesLayout layout;
    const int usable = width - 2 * margin;
    layout.columns = std::max(1, (usable + gap) / (tileWidth + gap));
    layout.header = QRect(margin, margin, std::max(0, usable), headerHeight);
    layout.tiles.reserve(itemCount);
    for (int i = 0; i < itemCount; ++i) {
        layout.tiles.append(QRect(margin + (i % layout.columns) * (tileWidth + gap),
                                  tilesTop + (i / layout.columns) * (tileHeight + gap), tileWidth, tileHeight));
    }
    const int rows = (itemCount + layout.columns - 1) / layout.columns;
    layout.contentHeight = std::max(rows * (tileHeight + gap) + tilesTop + margin, visibleHeight);
    return layout;
}

}  // namespace qv::explorerapp
