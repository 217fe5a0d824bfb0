#pragma once

#include <optional>

#include <QList>
#include <QSizeF>

#include "PaintCore/BrushKind.h"
#include "PaintCore/BrushTip.h"
#include "PaintCore/ImageEncoders.h"
#include "PaintCore/PaintCommand.h"
#include "PaintCore/PaintToolKind.h"
#include "PaintCore/RGBA.h"
#include "PaintCore/RibbonGroup.h"
#include "PaintCore/RibbonTab.h"
#include "PaintCore/ShapeKind.h"

namespace qv::paint {

/// The static tables the ribbon views are built from. Sizes are in points.
class RibbonLayout final {
public:
    struct IntRange {
        qint64 lower = 0;
        qint64 upper = 0;
        bool operator==(const IntRange&) const = default;
    };
    struct Extent {
        double width = 0;
        double height = 0;
    };

    static constexpr int paletteColumns = 10;
    static constexpr int paletteRows = 3;
    static constexpr int toolColumns = 3;
    static constexpr int galleryRows = 3;
    static constexpr double tabsHeight = 26;
    static constexpr double bodyHeight = 92;
    static constexpr QSizeF minimumWindowSize{620, 620};
    static constexpr QSizeF defaultWindowSize{1280, 800};

    RibbonLayout() = delete;

    /// No group for `file`, which opens the File menu instead.
    static QList<RibbonGroup> groups(RibbonTab tab);
    /// None stands for a separator.
    static const QList<std::optional<PaintCommand>>& fileMenu();
    static const QList<PaintCommand>& printMenu();
    /// PNG, JPEG, BMP, and GIF when it can be written.
    static QList<PaintCommand> saveAsFormats(ImageEncoders encoders = ImageEncoders::system());

    static const QList<qint64>& thicknesses();
    /// 1...4 for the pencil, the ten general choices for every other tool.
    static QList<qint64> thicknesses(PaintToolKind tool);
    /// 1...100.
    static IntRange thicknessRange();
    /// 1...4 for the pencil, 1...100 otherwise.
    static IntRange thicknessRange(PaintToolKind tool);

    static QList<BrushTip> brushTips();
    /// The 20 colours of the two upper palette rows, left to right; the third row shows the custom colours.
    static const QList<RGBA>& paletteColors();
    static QList<ShapeKind> galleryShapes();
    /// Shapes divided by rows, rounded up.
    static int galleryColumns();
    static bool galleryHasOverflow();
    static QList<BrushKind> galleryBrushes();

    /// The point size at which a symbol measured `measured` at `pointSize` fits a square of side `box`, in
    /// half points, below the given size and at least 1; none when it already fits.
    static std::optional<double> fittedSymbolPointSize(Extent measured, double box, double pointSize);
};

}  // namespace qv::paint
