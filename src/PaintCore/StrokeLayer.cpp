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

std::uint16_t StrokeLayer::bitsAt(qint64 x, qint64 y) const
{
    if (!window().contains(x, y))
        return 0;
    return m_bits[size_t((y - m_origin.y) * m_width + (x - m_origin.x))];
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
    const size_t count = size_t(next.width * next.height);
    MaskBuffer bits(count);
    // Inner masks exist only once a stroke has added an inner shape; none of the tools does.
    MaskBuffer innerBits(m_innerBits.empty() ? 0 : count);
    // Originals are read only where a mask bit is set, so the new margins need no values.
    PixelBuffer original(count);
    for (qint64 row = 0; row < m_height; ++row) {
        const size_t from = size_t(row * m_width);
        const size_t to = size_t((m_origin.y + row - next.y) * next.width + (m_origin.x - next.x));
        std::copy_n(m_bits.data() + from, m_width, bits.data() + to);
        if (!m_innerBits.empty())
            std::copy_n(m_innerBits.data() + from, m_width, innerBits.data() + to);
        std::memcpy(original.data() + to, m_original.data() + from, size_t(m_width) * 4);
    }
    m_bits = std::move(bits);
    m_innerBits = std::move(innerBits);
    m_original = std::move(original);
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
    if (inner && m_innerBits.empty())
        m_innerBits = MaskBuffer(m_bits.size());
    const bool hasInner = !m_innerBits.empty();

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
        const qint64 rowBase = (y - m_origin.y) * m_width - m_origin.x;
        for (qint64 x = r.x; x < r.maxX(); ++x) {
            const size_t n = size_t(rowBase + x);
            const size_t k = size_t(x - r.x);
            const std::uint16_t old = m_bits[n], oldInner = hasInner ? m_innerBits[n] : 0;
            const std::uint16_t newOuter = old | outer[k], newInner = oldInner | innerRow[k];
            if (newOuter == old && newInner == oldInner)
                continue;
            if (old == 0 && oldInner == 0)
                m_original[n] = canvas.pixel(x, y);
            m_bits[n] = newOuter;
            if (hasInner)
                m_innerBits[n] = newInner;
            RGBA color = m_original[n];
            if (const auto p = paint(x, y, newInner != 0)) {
                const int count = std::popcount(newOuter);
                const int coverage = (count * 255 + sampleCount / 2) / sampleCount;
                const int a = (int(p->alpha) * coverage + 127) / 255;
                color = p->color.composited(m_original[n], a);
            }
            m_changes.push_back({x, color});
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
