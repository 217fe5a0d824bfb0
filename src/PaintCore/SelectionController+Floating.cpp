#include "PaintCore/SelectionController.h"

#include <algorithm>
#include <span>

#include "PaintCore/Canvas.h"
#include "PaintCore/PaintUndoStack.h"
#include "PaintCore/Transforms.h"

namespace qv::paint {

namespace {

bool floatingHoldsExactly(size_t count, const PixelRect& rect)
{
    return !rect.isEmpty() && __int128(rect.width) * rect.height == __int128(count);
}

std::optional<Canvas> canvasOf(const FloatingSelection& floating)
{
    return Canvas::fromBytes(floating.rect.width, floating.rect.height, Canvas::bytes(floating.pixels));
}

}  // namespace

void SelectionController::move(qint64 dx, qint64 dy)
{
    if (!m_floating)
        return;
    m_floating->rect.x += dx;
    m_floating->rect.y += dy;
    m_rect = m_floating->rect;
    if (m_shape)
        m_shape = m_shape->translated(dx, dy);
    // The mask and its cached edges are relative to the rectangle and stay valid.
}

PixelRect SelectionController::resizeFloating(const PixelRect& to)
{
    if (!m_floating || to.isEmpty() || to == m_floating->rect)
        return PixelRect::empty;
    const PixelRect from = m_floating->rect;
    if (!floatingHoldsExactly(m_floating->pixels.size(), from))
        return PixelRect::empty;
    if (!Transforms::isAcceptableSize({to.width, to.height}))
        return PixelRect::empty;
    const std::optional<Canvas> source = canvasOf(*m_floating);
    if (!source)
        return PixelRect::empty;
    const Canvas scaledPixels = Transforms::scale(*source, {to.width, to.height}, false);
    if (scaledPixels.width() != to.width || scaledPixels.height() != to.height)
        return PixelRect::empty;
    m_floating->pixels = scaledPixels.copy(scaledPixels.bounds());
    m_floating->rect = to;
    if (m_mask == MaskKind::bits) {
        if (floatingHoldsExactly(m_bits.size(), from))
            m_bits = scaled(m_bits, from, to);
        m_edgesCache.reset();
    }
    if (m_shape)
        m_shape = m_shape->scaled(from, to);
    m_rect = to;
    return from.united(to);
}

SelectionController::MaskFlags SelectionController::scaled(const MaskFlags& flags, const PixelRect& from,
                                                           const PixelRect& to)
{
    const qint64 w = from.width, h = from.height;
    MaskFlags out(size_t(to.width * to.height), false);
    for (qint64 i = 0; i < to.height; ++i) {
        const qint64 sourceRow = std::min(i * h / to.height, h - 1);
        for (qint64 j = 0; j < to.width; ++j) {
            const qint64 sourceColumn = std::min(j * w / to.width, w - 1);
            out[size_t(i * to.width + j)] = flags[size_t(sourceRow * w + sourceColumn)];
        }
    }
    return out;
}

PixelRect SelectionController::transformFloating(const FloatingTransform& transform)
{
    if (!m_floating || (transform.kind == FloatingTransform::Kind::rotate && transform.normalizedAngle() == 0))
        return PixelRect::empty;
    const PixelRect from = m_floating->rect;
    if (!floatingHoldsExactly(m_floating->pixels.size(), from))
        return PixelRect::empty;
    const std::optional<Canvas> source = canvasOf(*m_floating);
    if (!source)
        return PixelRect::empty;
    const Canvas turned = transform.apply(*source);
    const PixelRect newRect{from.x, from.y, turned.width(), turned.height()};
    m_floating->pixels = turned.copy(turned.bounds());
    m_floating->rect = newRect;
    if (m_mask == MaskKind::bits) {
        if (floatingHoldsExactly(m_bits.size(), from))
            m_bits = transformed(m_bits, transform, from);
        m_edgesCache.reset();
    }
    if (m_shape)
        m_shape = m_shape->transformed(transform, from);
    m_rect = newRect;
    return newRect.united(from);
}

SelectionController::MaskFlags SelectionController::transformed(const MaskFlags& flags,
                                                                const FloatingTransform& transform, const PixelRect& in)
{
    // The mask goes through the very transform the pixels took, so both stay in step.
    Canvas picture(in.width, in.height, RGBA::black);
    for (qint64 y = 0; y < in.height; ++y)
        for (qint64 x = 0; x < in.width; ++x)
            if (flags[size_t(y * in.width + x)])
                picture.setPixel(x, y, RGBA::white);
    const Canvas turned = transform.apply(picture);
    MaskFlags out(size_t(turned.width() * turned.height()), false);
    for (qint64 y = 0; y < turned.height(); ++y)
        for (qint64 x = 0; x < turned.width(); ++x)
            out[size_t(y * turned.width() + x)] = turned.pixel(x, y) == RGBA::white;
    return out;
}

PixelRect SelectionController::stamp(Canvas& canvas, PaintUndoStack& undo, std::optional<RGBA> transparentColor)
{
    if (!m_floating || m_mask == MaskKind::none || m_mask == MaskKind::pending)
        return PixelRect::empty;
    const PixelRect f = m_floating->rect;
    const std::vector<RGBA>& pixels = m_floating->pixels;
    if (!floatingHoldsExactly(pixels.size(), f))
        return PixelRect::empty;
    if (m_mask == MaskKind::bits && m_bits.size() != pixels.size())
        return PixelRect::empty;

    const PixelRect inCanvas = f.clamped(canvas.bounds());
    PixelRect changed = PixelRect::empty;
    if (m_mask == MaskKind::full && !transparentColor) {
        if (!inCanvas.isEmpty()) {
            undo.record(canvas, inCanvas, undoLabel());
            canvas.paste(pixels, f);
            changed = inCanvas;
        }
    } else {
        const bool masked = m_mask == MaskKind::bits;
        const auto takesPart = [&](qint64 i) {
            return (!masked || m_bits[size_t(i)])
                   && !FloatingSelection::isTransparentPixel(pixels[size_t(i)], transparentColor);
        };
        for (const PixelRect& run : rowRuns(f, canvas.width(), canvas.height(), takesPart)) {
            undo.record(canvas, run, undoLabel());
            write(pixels, f, run, canvas);
            changed = changed.united(run);
        }
    }

    if (inCanvas.isEmpty()) {
        clear();
    } else {
        // The stamped area stays marked, unclamped, with its shape and mask.
        m_rect = f;
        m_floating.reset();
    }
    return changed;
}

void SelectionController::write(const std::vector<RGBA>& pixels, const PixelRect& floatingRect, const PixelRect& run,
                                Canvas& canvas)
{
    const qint64 left = std::max<qint64>(0, run.x);
    const qint64 right = std::min(canvas.width(), run.maxX());
    if (left >= right)
        return;
    for (qint64 y = run.y; y < run.maxY(); ++y) {
        if (y < 0 || y >= canvas.height())
            continue;
        const qint64 first = (y - floatingRect.y) * floatingRect.width + (left - floatingRect.x);
        if (first < 0 || first >= qint64(pixels.size()))
            continue;
        const qint64 count = std::min(right - left, qint64(pixels.size()) - first);
        if constexpr (Canvas::rgbaIsPacked) {
            canvas.paste(std::span<const RGBA>(pixels.data() + first, size_t(count)), {left, y, count, 1});
        } else {
            for (qint64 i = 0; i < count; ++i)
                canvas.setPixel(left + i, y, pixels[size_t(first + i)]);
        }
    }
}

}  // namespace qv::paint
