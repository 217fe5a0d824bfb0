#pragma once

#include <optional>
#include <vector>

#include <QByteArray>
#include <QString>

#include "PaintCore/FloatingSelection.h"
#include "PaintCore/FloatingTransform.h"
#include "PaintCore/FunctionRef.h"
#include "PaintCore/PixelPoint.h"
#include "PaintCore/PixelRect.h"
#include "PaintCore/RGBA.h"
#include "PaintCore/SelectionShape.h"

namespace qv::paint {

class Canvas;
class PaintUndoStack;
class PngEncoder;

/// The selection of one document: what is marked (a rectangle, a free-form outline, or a pixel mask after
/// inverting) and the floating selection, pixels lifted out of the canvas until they are stamped back.
///
/// The document calls every operation at the right moment of its gestures and commands and commits the undo
/// stack itself. Operations that change canvas pixels record each rectangle under undoLabel() before writing
/// it and return the changed rectangle; a refused operation returns `PixelRect::empty` and changes nothing.
/// Main thread only.
class SelectionController final {
public:
    /// One straight piece of a mask's outline between pixel corners. A horizontal edge runs left to right
    /// exactly when the selected pixels lie below it; a vertical one runs downwards exactly when they lie to
    /// its right.
    struct MaskEdge {
        PixelPoint from;
        PixelPoint to;
        bool operator==(const MaskEdge&) const = default;
    };
    /// One flag per pixel of a rectangle, row by row from the top-left; true = selected.
    using MaskFlags = std::vector<bool>;

    static QString undoLabel() { return QStringLiteral("Selection"); }
    /// The label the document gives the undo record of deleting a floating selection.
    static QString deleteLabel() { return QStringLiteral("Delete"); }

    SelectionController() = default;
    SelectionController(const SelectionController&) = delete;
    SelectionController& operator=(const SelectionController&) = delete;

    bool hasSelection() const { return !m_rect.isEmpty(); }
    const std::optional<SelectionShape>& shape() const { return m_shape; }
    /// The marked region's box clamped to the canvas while marking, the floating rectangle while floating, the
    /// stamped rectangle (possibly reaching past the canvas) afterwards; empty without a selection.
    const PixelRect& rect() const { return m_rect; }
    const std::optional<FloatingSelection>& floating() const { return m_floating; }

    bool isTransparent() const { return m_transparent; }
    /// Also sets the floating selection's flag; clear() leaves the mode alone.
    void setTransparent(bool transparent);

    /// What the frame is drawn from: the free-form shape itself, otherwise the rectangle; none without a
    /// selection.
    std::optional<SelectionShape> outline() const;
    /// The outline of a pixel mask (after inverting) in canvas coordinates, drawn instead of outline() when
    /// present. Computed once per mask; moving only translates it.
    std::optional<std::vector<MaskEdge>> maskEdges() const;

    /// Starts or updates marking; drops (does not stamp) a floating selection. A shape that covers no part of
    /// the canvas, or a free-form one of fewer than 3 points, clears the selection. The free-form mask is
    /// computed later, once.
    void begin(const SelectionShape& shape, const Canvas& canvas);
    /// Forgets everything but the transparent mode; returns the rectangle the selection had.
    PixelRect clear();
    /// Resolves a free-form mask; when the outline enclosed no pixel centre the selection is cleared and its
    /// former rectangle returned for redrawing. Otherwise empty.
    PixelRect finishMarking();
    /// Selects every pixel of `bounds` that was not selected; the result is a mask over `bounds`.
    PixelRect invert(const PixelRect& bounds);

    /// Makes the marked pixels floating (unselected ones transparent black) and fills the hole with the
    /// background. Refused while floating or when the selection reaches past the canvas.
    PixelRect lift(Canvas& canvas, PaintUndoStack& undo, RGBA background);
    /// Fills the marked pixels with the background and keeps them marked; while floating, only drops the
    /// floating selection (its hole was filled when lifting).
    PixelRect deleteSelection(Canvas& canvas, PaintUndoStack& undo, RGBA background);
    /// A new canvas of the selection's rectangle, unselected pixels set to the background.
    std::optional<Canvas> croppedCanvas(const Canvas& canvas, RGBA background);
    /// The floating pixels as PNG.
    std::optional<QByteArray> copyToPasteboardData(const PngEncoder& encoder) const;
    /// The selected pixels as PNG, unselected ones transparent black; the floating ones while floating.
    std::optional<QByteArray> copyToPasteboardData(const Canvas& canvas, const PngEncoder& encoder);
    /// Makes the first rect.width × rect.height pixels a new floating selection at `rect`; false when there
    /// are fewer or the rectangle is empty. The canvas is not touched.
    bool pasteFrom(std::vector<RGBA> pixels, const PixelRect& rect);

    /// Moves the floating selection, its shape and its mask by whole pixels; it may leave the canvas.
    void move(qint64 dx, qint64 dy);
    /// Scales the floating pixels (nearest neighbour), mask and shape to `to`; returns old ∪ new rectangle.
    PixelRect resizeFloating(const PixelRect& to);
    /// Rotates or flips the floating pixels, mask and shape about their top-left corner; returns old ∪ new.
    PixelRect transformFloating(const FloatingTransform& transform);
    /// Writes the floating pixels back (replacing, never blending), leaving out unselected ones and, when a
    /// transparent colour is given, those of exactly that colour. The stamped area stays marked; a floating
    /// selection wholly off the canvas clears the selection.
    PixelRect stamp(Canvas& canvas, PaintUndoStack& undo, std::optional<RGBA> transparentColor);

    /// The flags of the pixels of `rect` that the shape selects: a free-form outline by the even-odd rule,
    /// sampled at pixel centres. Empty for an empty rectangle.
    static MaskFlags mask(const SelectionShape& shape, const PixelRect& rect);
    /// The outline of a width × height mask in mask-local coordinates: horizontal edges by row boundary, then
    /// vertical ones by column boundary, each merged along its line. None for fewer flags than width × height.
    static std::vector<MaskEdge> edges(const MaskFlags& flags, qint64 width, qint64 height);

private:
    enum class MaskKind { none, full, pending, bits };

    MaskKind resolvedMask();
    bool liesInside(const Canvas& canvas) const;
    /// Lifting and deleting share everything but keeping the pixels.
    PixelRect fillMarked(Canvas& canvas, PaintUndoStack& undo, RGBA background, bool keepFloating);

    /// Splits `rect` into row runs of taking-part pixels (inside a width × height canvas), merging runs of the
    /// same extent on consecutive rows; `takesPart` gets the pixel's index within `rect`.
    static std::vector<PixelRect> rowRuns(const PixelRect& rect, qint64 width, qint64 height,
                                          FunctionRef<bool(qint64)> takesPart);
    static void scanFreeform(const std::vector<PixelPoint>& points, const PixelRect& rect, MaskFlags& flags);
    static qint64 column(double x, const PixelRect& rect);
    static MaskFlags scaled(const MaskFlags& flags, const PixelRect& from, const PixelRect& to);
    static MaskFlags transformed(const MaskFlags& flags, const FloatingTransform& transform, const PixelRect& in);
    static void write(const std::vector<RGBA>& pixels, const PixelRect& floatingRect, const PixelRect& run,
                      Canvas& canvas);
    static std::optional<QByteArray> encodePng(const std::vector<RGBA>& pixels, const PixelRect& rect,
                                               const PngEncoder& encoder);

    std::optional<SelectionShape> m_shape;
    PixelRect m_rect;
    std::optional<FloatingSelection> m_floating;
    bool m_transparent = false;
    MaskKind m_mask = MaskKind::none;
    /// Meaningful only while m_mask is bits.
    MaskFlags m_bits;
    /// Mask-local; dropped whenever the mask changes.
    mutable std::optional<std::vector<MaskEdge>> m_edgesCache;
};

}  // namespace qv::paint
