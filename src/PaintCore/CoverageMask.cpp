#include "PaintCore/CoverageMask.h"

#include <algorithm>
#include <bit>

namespace qv::paint {

CoverageMask::CoverageMask(qint64 width, qint64 height)
    : m_width(std::max<qint64>(0, width)), m_height(std::max<qint64>(0, height)),
      m_words(size_t((m_width * m_height + 63) / 64), 0)
{
}

bool CoverageMask::mayCover(const PixelRect& rect) const
{
    return !m_markedBounds.isEmpty() && !rect.isEmpty() && !m_markedBounds.intersected(rect).isEmpty();
}

void CoverageMask::mark(const PixelRect& rect)
{
    if (rect.isEmpty())
        return;
    m_markedBounds = m_markedBounds.isEmpty() ? rect : m_markedBounds.united(rect);
    for (qint64 y = rect.y; y < rect.maxY(); ++y) {
        qint64 i = y * m_width + rect.x;
        const qint64 end = i + rect.width;
        while (i < end) {
            const qint64 bit = i & 63;
            const qint64 count = std::min<qint64>(64 - bit, end - i);
            const std::uint64_t bits = count == 64 ? ~std::uint64_t(0) : ((std::uint64_t(1) << count) - 1) << bit;
            m_words[size_t(i >> 6)] |= bits;
            i += count;
        }
    }
}

bool CoverageMask::isMarked(qint64 x, qint64 y) const
{
    if (x < 0 || y < 0 || x >= m_width || y >= m_height)
        return false;
    const qint64 i = y * m_width + x;
    return (m_words[size_t(i >> 6)] >> (i & 63)) & 1;
}

qint64 CoverageMask::firstClear(qint64 from, qint64 end) const
{
    qint64 i = from;
    while (i < end) {
        const std::uint64_t word = ~m_words[size_t(i >> 6)] >> (i & 63);
        if (word != 0)
            return std::min(end, i + std::countr_zero(word));
        i = ((i >> 6) + 1) << 6;
    }
    return end;
}

qint64 CoverageMask::firstSet(qint64 from, qint64 end) const
{
    qint64 i = from;
    while (i < end) {
        const std::uint64_t word = m_words[size_t(i >> 6)] >> (i & 63);
        if (word != 0)
            return std::min(end, i + std::countr_zero(word));
        i = ((i >> 6) + 1) << 6;
    }
    return end;
}

std::vector<PixelRect> CoverageMask::uncoveredRuns(const PixelRect& rect) const
{
    std::vector<PixelRect> result;
    appendUncoveredRuns(rect, result);
    return result;
}

void CoverageMask::appendUncoveredRuns(const PixelRect& rect, std::vector<PixelRect>& result) const
{
    const size_t first = result.size();
    for (qint64 y = rect.y; y < rect.maxY(); ++y) {
        const qint64 rowStart = y * m_width;
        const qint64 end = rowStart + rect.maxX();
        qint64 i = rowStart + rect.x;
        while (i < end) {
            const qint64 a = firstClear(i, end);
            if (a >= end)
                break;
            const qint64 b = firstSet(a, end);
            const qint64 xa = a - rowStart, xb = b - rowStart;
            if (result.size() > first) {
                PixelRect& last = result.back();
                if (last.x == xa && last.width == xb - xa && last.maxY() == y) {
                    ++last.height;
                    i = b;
                    continue;
                }
            }
            result.push_back({xa, y, xb - xa, 1});
            i = b;
        }
    }
}

}  // namespace qv::paint
