#pragma once

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QString>

#include "ExplorerCore/KnownFolder.h"

namespace qv::explorerapp {

/// The icons of the user's known folders, painted in code: a coloured folder with a white symbol, drawn anew as a
/// bitmap for every size and screen scale it is shown at, in a flat compact style at small sizes. Safe on any
/// thread: the stores sit behind mutexes and a bitmap is painted outside them.
class KnownFolderIcon final {
public:
    KnownFolderIcon() = delete;

    struct Style {
        QString symbol;
        QColor colour;
    };

    /// Bitmaps kept at once, least recently used dropped first.
    static constexpr qsizetype rasterLimit = 96;
    /// Edges at and below this many points use the compact style.
    static constexpr int compactLimit = 24;
    /// A bitmap's edge is bounded so that an absurd size asks for no huge allocation.
    static constexpr int maximumPoints = 1024;
    static constexpr int maximumScale = 8;

    static Style style(explorer::KnownFolder kind);
    static bool isCompact(int points) { return points <= compactLimit; }

    /// The one icon of a kind; it paints `raster` for the size and device scale of each drawing.
    static QIcon image(explorer::KnownFolder kind);
    /// The bitmap of (kind, points rounded up, at least 1, scale) at scale x points pixels, its device pixel ratio
    /// the scale; a null image when the size cannot be rendered.
    static QImage raster(explorer::KnownFolder kind, qreal points, int scale);
    /// The same bitmap painted anew, not cached.
    static QImage render(explorer::KnownFolder kind, int points, int scale);
    /// The scale a drawing through `painter` needs: the device transform's scale rounded up, 1 below 2.
    static int deviceScale(qreal transformScale);
    /// Whether the cache holds the bitmap of (kind, points, scale) (for tests).
    static bool hasRaster(explorer::KnownFolder kind, int points, int scale);
    /// How many bitmaps the cache holds (for tests).
    static qsizetype cachedRasterCount();
};

}  // namespace qv::explorerapp
