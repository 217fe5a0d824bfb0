#include "PaintCore/StrokeLayer.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "PaintCore/Canvas.h"
#include "PaintCore/PaintUndoStack.h"

namespace qv::paint {

StrokeLayer::StrokeLayer(int samples)
    : m_samples(std::clamp(samples, 1, 4)), m_full(std::uint16_t((1u << (m_samples * m_samples)) - 1))
{
}

StrokeLayer::TileStore::TileStore(const TileStore& other)
{
    *this = other;
}

StrokeLayer::TileStore& StrokeLayer::TileStore::operator=(const TileStore& other)
{
    if (this == &other)
        return *this;
    TileStore copy;
    for (std::uint32_t i = 0; i < other.m_count; ++i)
        std::memcpy(static_cast<void*>(&copy[copy.make()]), &other[i], sizeof(Tile));
    return *this = std::move(copy);
}

std::uint32_t StrokeLayer::TileStore::make()
{
    if (m_count % kTilesPerRun == 0) {
        m_pages.emplace_back(size_t(kTilesPerRun) * sizeof(Tile), false);
        m_runs.push_back(reinterpret_cast<Tile*>(m_pages.back().data()));
    }
    Tile& tile = (*this)[m_count];
    std::memset(tile.bits, 0, sizeof tile.bits);
    std::memset(tile.innerBits, 0, sizeof tile.innerBits);
    return m_count++;
}

StrokeLayer::Tile* StrokeLayer::tileAt(qint64 x, qint64 y) const
{
    const size_t i =
        size_t(((y >> kTileShift) - m_tileOrigin.y) * m_tileColumns + ((x >> kTileShift) - m_tileOrigin.x));
    return m_tileOf[i] ? &m_tiles[m_tileOf[i] - 1] : nullptr;
}

std::uint16_t StrokeLayer::bitsAt(qint64 x, qint64 y) const
{
    if (!window().contains(x, y))
        return 0;
    const Tile* tile = tileAt(x, y);
    return tile ? tile->bits[size_t(((y & (kTileSide - 1)) << kTileShift) | (x & (kTileSide - 1)))] : 0;
}

void StrokeLayer::mark(const std::vector<CoverageShape::Interval>& intervals, int subRow, int samples,
                       const PixelRect& rect, std::vector<std::uint16_t>& into)
{
    const qint64 s = samples;
    const std::uint16_t rowMask = std::uint16_t(((1u << samples) - 1) << (subRow * samples));
    const double lowest = double(s * rect.x);
    const double highest = double(s * rect.maxX());
    for (const auto& interval : intervals) {
        if (!(interval.left < interval.right))
            continue;  // empty, or not a number
        // Sub-samples whose centre lies in [left, right), within the rectangle's columns.
        const double from = std::max(std::ceil(interval.left * double(s) - 0.5), lowest);
        const double to = std::min(std::ceil(interval.right * double(s) - 0.5), highest);
        if (!(from < to))
            continue;
        qint64 j = qint64(from);
        const qint64 end = qint64(to);
        while (j < end) {
            const qint64 pixel = j / s;
            const qint64 k = j - pixel * s;
            std::uint16_t& entry = into[size_t(pixel - rect.x)];
            if (k == 0 && j + s <= end) {
                entry |= rowMask;
                j += s;
            } else {
                entry |= std::uint16_t(1u << (subRow * samples + int(k)));
                ++j;
            }
        }
    }
}

void StrokeLayer::ensureCovers(const PixelRect& rect, const PixelRect& within)
{
    const PixelRect current = window();
    if (!current.isEmpty() && current.united(rect) == current)
        return;
    const PixelRect u = current.united(rect);
    const qint64 mx = u.width > current.width && u.width > 63 ? u.width / 2 : 32;
    const qint64 my = u.height > current.height && u.height > 63 ? u.height / 2 : 32;
    const PixelRect grown = u.insetBy(-mx, -my).clamped(within);
    const PixelRect next = grown.isEmpty() ? rect : rect.united(grown);

    ++m_reallocationCount;
    // The window only grows, so every tile of the old one keeps its place in the new table.
    const PixelPoint tileOrigin{next.x >> kTileShift, next.y >> kTileShift};
    const qint64 columns = ((next.maxX() - 1) >> kTileShift) - tileOrigin.x + 1;
    const qint64 rows = ((next.maxY() - 1) >> kTileShift) - tileOrigin.y + 1;
    std::vector<std::uint32_t> tileOf(size_t(columns * rows), 0);
    const qint64 oldRows = m_tileColumns > 0 ? qint64(m_tileOf.size()) / m_tileColumns : 0;
    for (qint64 row = 0; row < oldRows; ++row)
        std::copy_n(m_tileOf.data() + row * m_tileColumns, m_tileColumns,
                    tileOf.data() + (m_tileOrigin.y + row - tileOrigin.y) * columns + (m_tileOrigin.x - tileOrigin.x));
    m_tileOf = std::move(tileOf);
    m_tileOrigin = tileOrigin;
    m_tileColumns = columns;
    m_origin = {next.x, next.y};
    m_width = next.width;
    m_height = next.height;
}

PixelRect StrokeLayer::add(const CoverageShape& shape, const CoverageShape* inner, Canvas& canvas, PaintUndoStack& undo,
                           const QString& label, PaintFunction paint)
{
    const PixelRect r = shape.pixelBounds().clamped(canvas.bounds());
    if (r.isEmpty())
        return PixelRect::empty;
    ensureCovers(r, canvas.bounds());
    if (inner)
        m_hasInner = true;
    const bool hasInner = m_hasInner;

    const int s = m_samples;
    const int sampleCount = s * s;
    std::vector<std::uint16_t> outer(size_t(r.width));
    std::vector<std::uint16_t> innerRow(size_t(r.width));
    PixelRect result = PixelRect::empty;

    for (qint64 y = r.y; y < r.maxY(); ++y) {
        std::fill(outer.begin(), outer.end(), 0);
        std::fill(innerRow.begin(), innerRow.end(), 0);
        for (int i = 0; i < s; ++i) {
            const double subY = double(y) + (i + 0.5) / s;
            m_intervals.clear();
            shape.appendIntervals(subY, m_intervals, m_crossings);
            mark(m_intervals, i, s, r, outer);
            if (inner) {
                m_intervals.clear();
                inner->appendIntervals(subY, m_intervals, m_crossings);
                mark(m_intervals, i, s, r, innerRow);
            }
        }

        m_changes.clear();
        const size_t tileRow = size_t((y & (kTileSide - 1)) << kTileShift);
        // One tile at a time: the part of the row inside it.
        for (qint64 from = r.x; from < r.maxX();) {
            const qint64 to = std::min(r.maxX(), ((from >> kTileShift) + 1) << kTileShift);
            Tile* tile = tileAt(from, y);
            if (!tile) {
                const auto grows = [&](size_t k) { return outer[k] != 0 || innerRow[k] != 0; };
                bool any = false;
                for (qint64 x = from; x < to && !any; ++x)
                    any = grows(size_t(x - r.x));
                if (!any) {
                    from = to;
                    continue;
                }
                const std::uint32_t made = m_tiles.make();
                const size_t i = size_t(((y >> kTileShift) - m_tileOrigin.y) * m_tileColumns
                                        + ((from >> kTileShift) - m_tileOrigin.x));
                m_tileOf[i] = made + 1;
                tile = &m_tiles[made];
            }
            for (qint64 x = from; x < to; ++x) {
                const size_t n = tileRow | size_t(x & (kTileSide - 1));
                const size_t k = size_t(x - r.x);
                const std::uint16_t old = tile->bits[n], oldInner = hasInner ? tile->innerBits[n] : 0;
                const std::uint16_t newOuter = old | outer[k], newInner = oldInner | innerRow[k];
                if (newOuter == old && newInner == oldInner)
                    continue;
                if (old == 0 && oldInner == 0)
                    tile->original[n] = canvas.pixel(x, y);
                tile->bits[n] = newOuter;
                if (hasInner)
                    tile->innerBits[n] = newInner;
                RGBA color = tile->original[n];
                if (const auto p = paint(x, y, newInner != 0)) {
                    const int count = std::popcount(newOuter);
                    const int coverage = (count * 255 + sampleCount / 2) / sampleCount;
                    const int a = (int(p->alpha) * coverage + 127) / 255;
                    color = p->color.composited(tile->original[n], a);
                }
                m_changes.push_back({x, color});
            }
            from = to;
        }
        if (m_changes.empty())
            continue;

        // Record every run of the row before any of its pixels changes.
        size_t runStart = 0;
        for (size_t i = 1; i <= m_changes.size(); ++i) {
            if (i < m_changes.size() && m_changes[i].x == m_changes[i - 1].x + 1)
                continue;
            const PixelRect run{m_changes[runStart].x, y, m_changes[i - 1].x - m_changes[runStart].x + 1, 1};
            undo.record(canvas, run, label);
            result = result.united(run);
            runStart = i;
        }
        for (const Change& c : m_changes)
            canvas.setPixel(c.x, y, c.color);
    }
    return result;
}

}  // namespace qv::paint
