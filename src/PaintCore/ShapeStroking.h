#pragma once

#include <cstdint>
#include <span>

#include <QString>

#include "PaintCore/AntialiasLevel.h"
#include "PaintCore/CornerStyle.h"
#include "PaintCore/CoverageShape.h"
#include "PaintCore/PixelPoint.h"
#include "PaintCore/PixelRect.h"
#include "PaintCore/RGBA.h"
#include "PaintCore/ShapeTexture.h"

namespace qv::paint {

class Canvas;
class PaintUndoStack;

// The painters of shape geometry. Each records every pixel it changes under `label` before changing it, never
// commits, and returns the rectangle of pixels it may have changed (PixelRect::empty when it drew nothing).
// With antialiasing on they sample coverage in one stroke layer; off, they paint whole pixels, through a
// one-sample layer for textures and directly for solid colour. One layer serves a whole call, so overlapping
// pieces of one shape are painted once.

/// A thick open path: a round stamp of `thickness` (or a disc and capsules when anti-aliased) at every point
/// that differs from the one before it.
PixelRect strokePath(std::span<const PixelPoint> points, qint64 thickness, RGBA color, Canvas& canvas,
                     PaintUndoStack& undo, const QString& label, AntialiasLevel antialiasing, ShapeTexture texture,
                     std::uint64_t seed);
/// The closed outline of a polygon with the corner style; thin outlines and degenerate polygons follow the
/// edges pixel by pixel.
PixelRect strokeOutline(std::span<const PixelPoint> vertices, qint64 thickness, CornerStyle corners, RGBA color,
                        Canvas& canvas, PaintUndoStack& undo, const QString& label, AntialiasLevel antialiasing,
                        ShapeTexture texture, std::uint64_t seed);
/// Sets every span's pixels to the colour (not blended).
PixelRect fillSpans(std::span<const PixelRect> spans, RGBA color, Canvas& canvas, PaintUndoStack& undo,
                    const QString& label);
/// Paints the spans' pixels once each by the texture's rule.
PixelRect fillTextured(std::span<const PixelRect> spans, ShapeTexture texture, std::uint64_t seed, RGBA color,
                       Canvas& canvas, PaintUndoStack& undo, const QString& label);
/// Paints the union of the shapes with `samples` sub-samples per axis by the texture's rule.
PixelRect fillCoverage(std::span<const CoverageShape> shapes, RGBA color, int samples, Canvas& canvas,
                       PaintUndoStack& undo, const QString& label, ShapeTexture texture, std::uint64_t seed);

}  // namespace qv::paint
