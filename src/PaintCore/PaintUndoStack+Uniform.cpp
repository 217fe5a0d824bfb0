#include "PaintCore/PaintUndoStack.h"

#include <algorithm>
#include <cstring>
#include <span>

#include "PaintCore/Canvas.h"

// Undo steps of rectangles that all held one colour before: a flood fill's blocks, kept without their pixels.

namespace qv::paint {

namespace {

/// Whether two labels are the same text; a copy of the label just used, shared, is known without comparing.
bool sameLabel(const QString& a, const QString& b)
{
    return (a.constData() == b.constData() && a.size() == b.size()) || a == b;
}

}  // namespace

void PaintUndoStack::recordUniform(const Canvas& canvas, const PixelRect& rect, RGBA before, const QString& label)
{
    if (m_pending && m_pending->uniform && m_pending->uniform->before == before && sameLabel(m_pending->label, label)) {
        const PixelRect clipped = rect.clamped(canvas.bounds());
        if (!clipped.isEmpty())
            m_pending->uniform->rects.push_back(clipped);
        return;
    }
    if (m_pending) {
        record(canvas, rect, label);
        return;
    }
    const PixelRect clipped = rect.clamped(canvas.bounds());
    if (clipped.isEmpty())
        return;
    m_pending.emplace();
    m_pending->label = label;
    m_pending->uniform.emplace();
    m_pending->uniform->before = before;
    m_pending->uniform->rects.push_back(clipped);
}

void PaintUndoStack::recordUniform(const Canvas& canvas, std::span<const PixelRect> rects, RGBA before,
                                   const QString& label)
{
    const auto collecting = [&] {
        return m_pending && m_pending->uniform && m_pending->uniform->before == before
               && sameLabel(m_pending->label, label);
    };
    if (!rects.empty() && !collecting()) {
        recordUniform(canvas, rects.front(), before, label);
        rects = rects.subspan(1);
    }
    if (!collecting()) {
        for (const PixelRect& r : rects)
            recordUniform(canvas, r, before, label);
        return;
    }
    PackedRects& kept = m_pending->uniform->rects;
    const qint64 w = canvas.width(), h = canvas.height();
    for (const PixelRect& r : rects) {
        if (r.x >= 0 && r.y >= 0 && r.width > 0 && r.height > 0 && r.maxX() <= w && r.maxY() <= h)
            kept.push_back(r);
        else if (const PixelRect clipped = r.clamped(canvas.bounds()); !clipped.isEmpty())
            kept.push_back(clipped);
    }
}

void PaintUndoStack::recordUniformRows(const Canvas& canvas, qint64 top, qint64 height,
                                       std::span<const std::uint64_t> mask, RGBA before, const QString& label)
{
    const qint64 w = canvas.width();
    // Bits past the canvas's side, and rows outside it, are no pixels.
    top = std::max<qint64>(top, 0);
    height = std::min(height, canvas.height() - top);
    mask = mask.first(std::min(mask.size(), size_t((w + 63) / 64)));
    if (height <= 0 || mask.empty())
        return;
    if (!keepsUniform(before, label)
        || (w % 64 != 0 && mask.size() == size_t((w + 63) / 64) && (mask.back() >> (w % 64)) != 0)) {
        RowMasks runs;
        runs.push(top, height, mask);
        runs.forEach([&](const PixelRect& r) { recordUniform(canvas, r.clamped(canvas.bounds()), before, label); });
        return;
    }
    if (!m_pending) {
        m_pending.emplace();
        m_pending->label = label;
        m_pending->uniform.emplace();
        m_pending->uniform->before = before;
    }
    m_pending->uniform->rows.push(top, height, mask);
}

void PaintUndoStack::reserveUniformRows(size_t words, RGBA before, const QString& label)
{
    if (words == 0 || !keepsUniform(before, label))
        return;
    if (!m_pending) {
        m_pending.emplace();
        m_pending->label = label;
        m_pending->uniform.emplace();
        m_pending->uniform->before = before;
    }
    m_pending->uniform->rows.reserve(words);
}

PixelPages PaintUndoStack::keepUniformRowsIn(PixelPages block, size_t bandRoom, RGBA before, const QString& label)
{
    if (!block.data() || !keepsUniform(before, label))
        return block;
    if (!m_pending) {
        m_pending.emplace();
        m_pending->label = label;
        m_pending->uniform.emplace();
        m_pending->uniform->before = before;
    }
    m_pending->uniform->rows.adopt(std::move(block), bandRoom);
    return {};
}

bool PaintUndoStack::keepsUniform(RGBA before, const QString& label) const
{
    return !m_pending
           || (m_pending->uniform && m_pending->uniform->before == before && sameLabel(m_pending->label, label));
}

void PaintUndoStack::saveUniformAsPixels()
{
    if (!m_pending || !m_pending->uniform)
        return;
    UniformBlocks blocks = std::move(*m_pending->uniform);
    m_pending->uniform.reset();
    UndoAction& action = *m_pending;
    const std::uint32_t label = action.labelIndex(action.label);
    // Nothing says the rectangles cannot continue one another: the merge looks.
    action.mayJoin = true;
    blocks.forEach([&](const PixelRect& r) {
        const PixelArena::Ref ref = action.pixels.allocate(r.area());
        std::fill_n(action.pixels.data(ref), size_t(r.area()), blocks.before);
        action.patches.emplace_back(r, ref, label);
    });
}

void PaintUndoStack::undoUniform(UniformBlocks& blocks, Canvas& canvas)
{
    // The pixels the action left: one colour when every rectangle holds only the colour of the first one's corner.
    std::optional<std::uint32_t> word;
    const qint64 w = canvas.width();
    const bool uniform = canvas.withUnsafePixelBytes([&](std::span<const std::uint8_t> bytes) {
        bool same = true;
        blocks.forEach([&](const PixelRect& r) {
            for (qint64 y = r.y; same && y < r.maxY(); ++y) {
                const std::uint8_t* row = bytes.data() + (y * w + r.x) * 4;
                if (!word)
                    std::memcpy(&word.emplace(), row, 4);
                for (qint64 i = 0; i < r.width; ++i) {
                    std::uint32_t v;
                    std::memcpy(&v, row + i * 4, 4);
                    same = same && v == *word;
                }
            }
        });
        return same && word;
    });
    blocks.afterColor.reset();
    blocks.afterPixels.clear();
    if (uniform) {
        std::memcpy(&blocks.afterColor.emplace(), &*word, 4);
    } else {
        blocks.forEach([&](const PixelRect& r) {
            const std::vector<RGBA> pixels = canvas.copy(r);
            blocks.afterPixels.insert(blocks.afterPixels.end(), pixels.begin(), pixels.end());
        });
    }
    blocks.forEach([&](const PixelRect& r) { canvas.fill(r, blocks.before); });
}

void PaintUndoStack::redoUniform(UniformBlocks& blocks, Canvas& canvas)
{
    if (blocks.afterColor) {
        blocks.forEach([&](const PixelRect& r) { canvas.fill(r, *blocks.afterColor); });
    } else {
        size_t at = 0;
        blocks.forEach([&](const PixelRect& r) {
            const size_t count = size_t(r.area());
            canvas.paste(std::span<const RGBA>(blocks.afterPixels).subspan(at, count), r);
            at += count;
        });
    }
    blocks.afterColor.reset();
    blocks.afterPixels = {};
}

}  // namespace qv::paint
