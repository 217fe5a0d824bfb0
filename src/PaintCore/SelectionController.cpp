#include "PaintCore/SelectionController.h"

#include <algorithm>

#include "PaintCore/Canvas.h"
#include "PaintCore/PaintUndoStack.h"
#include "PaintCore/PngEncoder.h"

namespace qv::paint {

namespace {

bool anySet(const SelectionController::MaskFlags& flags)
{
    return std::find(flags.begin(), flags.end(), true) != flags.end();
}

/// width × height without overflow, for sizes that come from callers.
bool holdsExactly(size_t count, const PixelRect& rect)
{
    return !rect.isEmpty() && __int128(rect.width) * rect.height == __int128(count);
}

}  // namespace

void SelectionController::setTransparent(bool transparent)
{
    if (transparent == m_transparent)
        return;
    m_transparent = transparent;
    if (m_floating)
        m_floating->isTransparent = transparent;
}

std::optional<SelectionShape> SelectionController::outline() const
{
    if (!hasSelection())
        return std::nullopt;
    if (m_shape && m_shape->isFreeform())
        return m_shape;
    return SelectionShape::rectangular(m_rect);
}

std::optional<std::vector<SelectionController::MaskEdge>> SelectionController::maskEdges() const
{
    if (!hasSelection() || m_mask != MaskKind::bits || (m_shape && m_shape->isFreeform()))
        return std::nullopt;
    if (!m_edgesCache)
        m_edgesCache = edges(m_bits, m_rect.width, m_rect.height);
    std::vector<MaskEdge> placed = *m_edgesCache;
    for (MaskEdge& e : placed) {
        e.from = {e.from.x + m_rect.x, e.from.y + m_rect.y};
        e.to = {e.to.x + m_rect.x, e.to.y + m_rect.y};
    }
    return placed;
}

void SelectionController::begin(const SelectionShape& shape, const Canvas& canvas)
{
    const PixelRect box = shape.boundingBox().clamped(canvas.bounds());
    m_floating.reset();
    if (box.isEmpty() || (shape.isFreeform() && shape.points().size() < 3)) {
        clear();
        return;
    }
    // A free-form mask waits until marking ends: the document calls this at every drag step.
    m_mask = shape.isFreeform() ? MaskKind::pending : MaskKind::full;
    m_bits.clear();
    m_edgesCache.reset();
    m_shape = shape;
    m_rect = box;
}

PixelRect SelectionController::clear()
{
    const PixelRect before = m_rect;
    m_shape.reset();
    m_rect = PixelRect::empty;
    m_mask = MaskKind::none;
    m_bits.clear();
    m_edgesCache.reset();
    m_floating.reset();
    return before;
}

PixelRect SelectionController::finishMarking()
{
    if (m_mask != MaskKind::pending)
        return PixelRect::empty;
    const PixelRect before = m_rect;
    if (resolvedMask() == MaskKind::none)
        return before;
    return PixelRect::empty;
}

SelectionController::MaskKind SelectionController::resolvedMask()
{
    if (m_mask != MaskKind::pending || !m_shape)
        return m_mask;
    MaskFlags flags = mask(*m_shape, m_rect);
    if (!anySet(flags)) {
        clear();
        return MaskKind::none;
    }
    m_bits = std::move(flags);
    m_mask = MaskKind::bits;
    m_edgesCache.reset();
    return m_mask;
}

bool SelectionController::liesInside(const Canvas& canvas) const
{
    return m_rect == m_rect.clamped(canvas.bounds());
}

PixelRect SelectionController::invert(const PixelRect& bounds)
{
    if (!hasSelection() || m_floating || bounds.isEmpty())
        return PixelRect::empty;
    MaskFlags inverse = mask(SelectionShape::rectangular(m_rect), bounds);
    inverse.flip();
    const MaskKind kind = resolvedMask();
    if (kind == MaskKind::none || kind == MaskKind::pending)
        return PixelRect::empty;
    if (kind == MaskKind::bits && holdsExactly(m_bits.size(), m_rect)) {
        const PixelRect common = m_rect.intersected(bounds);
        for (qint64 y = common.y; y < common.maxY(); ++y)
            for (qint64 x = common.x; x < common.maxX(); ++x)
                inverse[size_t((y - bounds.y) * bounds.width + (x - bounds.x))] =
                    !m_bits[size_t((y - m_rect.y) * m_rect.width + (x - m_rect.x))];
    }
    if (!anySet(inverse)) {
        clear();
        return bounds;
    }
    m_shape = SelectionShape::rectangular(bounds);
    m_rect = bounds;
    m_mask = MaskKind::bits;
    m_bits = std::move(inverse);
    m_edgesCache.reset();
    return bounds;
}

std::vector<PixelRect> SelectionController::rowRuns(const PixelRect& rect, qint64 width, qint64 height,
                                                    FunctionRef<bool(qint64)> takesPart)
{
    std::vector<PixelRect> runs;
    const qint64 firstColumn = std::max<qint64>(0, -rect.x);
    const qint64 endColumn = std::min(width - rect.x, rect.width);
    for (qint64 r = 0; r < rect.height; ++r) {
        const qint64 y = rect.y + r;
        if (y < 0 || y >= height)
            continue;
        const qint64 rowStart = r * rect.width;
        qint64 c = firstColumn;
        while (c < endColumn) {
            if (!takesPart(rowStart + c)) {
                ++c;
                continue;
            }
            const qint64 c0 = c;
            while (c < endColumn && takesPart(rowStart + c))
                ++c;
            const PixelRect run{rect.x + c0, y, c - c0, 1};
            // Only the last rectangle grows, so the list stays in the order the pixels were met.
            if (!runs.empty() && runs.back().x == run.x && runs.back().width == run.width && runs.back().maxY() == y)
                ++runs.back().height;
            else
                runs.push_back(run);
        }
    }
    return runs;
}

PixelRect SelectionController::fillMarked(Canvas& canvas, PaintUndoStack& undo, RGBA background, bool keepFloating)
{
    if (m_floating || !hasSelection() || !liesInside(canvas))
        return PixelRect::empty;
    const MaskKind kind = resolvedMask();
    if (kind == MaskKind::full) {
        if (keepFloating)
            m_floating = FloatingSelection{canvas.copy(m_rect), m_rect, m_transparent};
        undo.record(canvas, m_rect, undoLabel());
        // The hole always takes the background; the transparent mode matters only when stamping.
        canvas.fill(m_rect, background);
        return m_rect;
    }
    if (kind != MaskKind::bits || !holdsExactly(m_bits.size(), m_rect))
        return PixelRect::empty;
    if (keepFloating) {
        std::vector<RGBA> pixels = canvas.copy(m_rect);
        if (pixels.size() != m_bits.size())
            return PixelRect::empty;
        for (size_t i = 0; i < pixels.size(); ++i)
            if (!m_bits[i])
                pixels[i] = RGBA::clear;
        m_floating = FloatingSelection{std::move(pixels), m_rect, m_transparent};
    }
    PixelRect changed = PixelRect::empty;
    for (const PixelRect& run :
         rowRuns(m_rect, canvas.width(), canvas.height(), [this](qint64 i) { return bool(m_bits[size_t(i)]); })) {
        undo.record(canvas, run, undoLabel());
        canvas.fill(run, background);
        changed = changed.united(run);
    }
    return changed;
}

PixelRect SelectionController::lift(Canvas& canvas, PaintUndoStack& undo, RGBA background)
{
    return fillMarked(canvas, undo, background, true);
}

PixelRect SelectionController::deleteSelection(Canvas& canvas, PaintUndoStack& undo, RGBA background)
{
    if (m_floating) {
        clear();
        return PixelRect::empty;
    }
    return fillMarked(canvas, undo, background, false);
}

std::optional<Canvas> SelectionController::croppedCanvas(const Canvas& canvas, RGBA background)
{
    if (m_floating || !hasSelection() || !liesInside(canvas))
        return std::nullopt;
    const MaskKind kind = resolvedMask();
    if (kind == MaskKind::none || kind == MaskKind::pending)
        return std::nullopt;
    std::optional<Canvas> cropped = Canvas::fromBytes(m_rect.width, m_rect.height, canvas.copyBytes(m_rect));
    if (!cropped || cropped->width() != m_rect.width || cropped->height() != m_rect.height)
        return std::nullopt;
    if (kind == MaskKind::bits) {
        if (!holdsExactly(m_bits.size(), m_rect))
            return std::nullopt;
        for (qint64 y = 0; y < m_rect.height; ++y)
            for (qint64 x = 0; x < m_rect.width; ++x)
                if (!m_bits[size_t(y * m_rect.width + x)])
                    cropped->setPixel(x, y, background);
    }
    return cropped;
}

std::optional<QByteArray> SelectionController::copyToPasteboardData(const PngEncoder& encoder) const
{
    if (!m_floating)
        return std::nullopt;
    return encodePng(m_floating->pixels, m_floating->rect, encoder);
}

std::optional<QByteArray> SelectionController::copyToPasteboardData(const Canvas& canvas, const PngEncoder& encoder)
{
    if (m_floating)
        return copyToPasteboardData(encoder);
    if (!hasSelection() || !liesInside(canvas))
        return std::nullopt;
    const MaskKind kind = resolvedMask();
    if (kind == MaskKind::none || kind == MaskKind::pending)
        return std::nullopt;
    std::vector<RGBA> pixels = canvas.copy(m_rect);
    if (kind == MaskKind::bits) {
        if (pixels.size() != m_bits.size())
            return std::nullopt;
        for (size_t i = 0; i < pixels.size(); ++i)
            if (!m_bits[i])
                pixels[i] = RGBA::clear;
    }
    return encodePng(pixels, m_rect, encoder);
}

std::optional<QByteArray> SelectionController::encodePng(const std::vector<RGBA>& pixels, const PixelRect& rect,
                                                         const PngEncoder& encoder)
{
    if (!holdsExactly(pixels.size(), rect))
        return std::nullopt;
    const std::vector<std::uint8_t> bytes = Canvas::bytes(pixels);
    return encoder.encodePng(rect.width, rect.height, bytes);
}

bool SelectionController::pasteFrom(std::vector<RGBA> pixels, const PixelRect& rect)
{
    if (rect.isEmpty() || __int128(pixels.size()) < __int128(rect.width) * rect.height)
        return false;
    pixels.resize(size_t(rect.width * rect.height));
    m_shape = SelectionShape::rectangular(rect);
    m_rect = rect;
    m_mask = MaskKind::full;
    m_bits.clear();
    m_edgesCache.reset();
    m_floating = FloatingSelection{std::move(pixels), rect, m_transparent};
    return true;
}

}  // namespace qv::paint
