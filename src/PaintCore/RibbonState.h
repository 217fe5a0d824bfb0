#pragma once

#include <optional>

#include <QList>

#include "PaintCore/BrushKind.h"
#include "PaintCore/BrushTip.h"
#include "PaintCore/ColorWell.h"
#include "PaintCore/GridSpacing.h"
#include "PaintCore/PaintCommand.h"
#include "PaintCore/PaintCommandState.h"
#include "PaintCore/PaintToolKind.h"
#include "PaintCore/RGBA.h"
#include "PaintCore/RibbonTab.h"
#include "PaintCore/ShapeFill.h"
#include "PaintCore/ShapeKind.h"
#include "PaintCore/ShapeTexture.h"

namespace qv::paint {

/// Everything the ribbon shows; its views redraw from one value after every change.
struct RibbonState {
    struct Pickers {
        bool outline = true;
        bool fill = false;
        bool operator==(const Pickers&) const = default;
    };

    RibbonTab activeTab = RibbonTab::home;
    bool isCollapsed = false;
    PaintToolKind tool = PaintToolKind::pencil;
    std::optional<ShapeKind> shape;
    BrushKind brush = BrushKind::brush;
    /// Pixels.
    qint64 thickness = 1;
    BrushTip tip = BrushTip::round;
    bool outline = true;
    bool fill = false;
    ShapeTexture outlineTexture = ShapeTexture::solid;
    ShapeTexture fillTexture = ShapeTexture::solid;
    RGBA color1 = RGBA::black;
    RGBA color2 = RGBA::white;
    ColorWell activeWell = ColorWell::primary;
    QList<RGBA> custom;
    bool transparentSelection = false;
    bool showsRulers = false;
    bool showsGridLines = false;
    bool snapsToGrid = false;
    GridSpacing gridSpacing = GridSpacing::automatic();
    bool showsStatusBar = true;
    PaintCommandState command;

    /// The state of a toggle command; none for a command that is no toggle.
    std::optional<bool> isOn(PaintCommand command) const;
    static std::optional<bool> isOn(PaintCommand command, bool transparentSelection, bool showsRulers,
                                    bool showsGridLines, bool showsStatusBar, bool snapsToGrid);
    /// Both pickers give filledWithSecondary, fill alone interiorOnly, anything else outline.
    static ShapeFill shapeFill(bool outline, bool fill);
    static Pickers pickers(ShapeFill fill);

    bool operator==(const RibbonState&) const = default;
};

}  // namespace qv::paint
