#pragma once

#include "PaintCore/AntialiasLevel.h"
#include "PaintCore/BrushTip.h"
#include "PaintCore/CornerStyle.h"
#include "PaintCore/PaintToolKind.h"
#include "PaintCore/RGBA.h"
#include "PaintCore/ShapeTexture.h"

namespace qv::paint {

/// The drawing choices of the ribbon that come with every tool event.
struct ToolContext {
    RGBA primary = RGBA::black;
    RGBA secondary = RGBA::white;
    /// Thickness of every tool but the pencil; kept as set, read through effectiveBrushSize().
    qint64 brushSize = 1;
    CornerStyle corners = CornerStyle::sharp;
    AntialiasLevel antialiasing = AntialiasLevel::off;
    ShapeTexture outlineTexture = ShapeTexture::solid;
    ShapeTexture fillTexture = ShapeTexture::solid;
    BrushTip brushTip = BrushTip::round;
    /// Kept within pencilSizeMin ... pencilSizeMax by setThickness().
    qint64 pencilSize = 1;
    BrushTip pencilTip = BrushTip::square;

    static constexpr qint64 pencilSizeMin = 1;
    static constexpr qint64 pencilSizeMax = 4;

    ToolContext() = default;
    /// The given choices with pencil size 1 and the square pencil tip.
    ToolContext(RGBA primary, RGBA secondary, qint64 brushSize, CornerStyle corners, AntialiasLevel antialiasing,
                ShapeTexture outlineTexture, ShapeTexture fillTexture, BrushTip brushTip);

    /// The secondary colour for the secondary button, else the primary one.
    RGBA color(bool secondaryButton) const { return secondaryButton ? secondary : primary; }
    /// A copy with the two colours exchanged when the flag is set.
    ToolContext swappedIfSecondary(bool secondaryButton) const;
    qint64 effectiveBrushSize() const;

    /// The pencil's own size for the pencil, the brush size for every other kind.
    qint64 thickness(PaintToolKind kind) const;
    /// For the pencil: clamped into 1 ... 4; for every other kind: stored unclamped.
    void setThickness(qint64 value, PaintToolKind kind);
    BrushTip tip(PaintToolKind kind) const;
    void setTip(BrushTip tip, PaintToolKind kind);

    bool operator==(const ToolContext&) const = default;
};

}  // namespace qv::paint
