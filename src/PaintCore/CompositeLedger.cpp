#include "PaintCore/CompositeLedger.h"

#include <algorithm>

namespace qv::paint {

namespace {
bool contains(const PixelRect& outer, const PixelRect& inner)
{
    return outer.united(inner) == outer;
}
}  // namespace

CompositeLedger::CompositeLedger(qint64 width, qint64 height)
    : m_width(std::max<qint64>(1, width)), m_height(std::max<qint64>(1, height))
{
}

void CompositeLedger::canvasReplaced(qint64 width, qint64 height)
{
    m_width = std::max<qint64>(1, width);
    m_height = std::max<qint64>(1, height);
    m_needsRebuild = true;
    m_pending.clear();
}

void CompositeLedger::compositeSupplied()
{
    m_needsRebuild = false;
    m_pending.clear();
}

void CompositeLedger::bitmapChanged(const PixelRect& rect)
{
    if (m_needsRebuild || rect.width <= 0 || rect.height <= 0)
        return;
    const qint64 x0 = std::max<qint64>(rect.x, 0), x1 = std::min(m_width, rect.maxX());
    const qint64 y0 = std::max<qint64>(rect.y, 0), y1 = std::min(m_height, rect.maxY());
    if (x0 >= x1 || y0 >= y1)
        return;
    const PixelRect k{x0, y0, x1 - x0, y1 - y0};
    if (k == bounds()) {
        m_needsRebuild = true;
        m_pending.clear();
        return;
    }
    for (const PixelRect& r : m_pending)
        if (contains(r, k))
            return;
    std::erase_if(m_pending, [&](const PixelRect& r) { return contains(k, r); });
    const bool overflowing = m_pending.size() >= pendingLimit;
    m_pending.push_back(k);
    if (!overflowing)
        return;
    PixelRect all = PixelRect::empty;
    for (const PixelRect& r : m_pending)
        all = all.united(r);
    m_pending.clear();
    if (all == bounds())
        m_needsRebuild = true;
    else
        m_pending.push_back(all);
}

CompositeLedger::FrameWork CompositeLedger::beginFrame()
{
    ++m_frames;
    if (m_needsRebuild) {
        m_needsRebuild = false;
        m_pending.clear();
        ++m_rebuilds;
        m_lastFramePatched = 0;
        return {FrameWork::Rebuild{}};
    }
    if (m_pending.empty())
        return {FrameWork::Nothing{}};
    std::vector<PixelRect> taken;
    taken.swap(m_pending);
    m_pending.reserve(pendingLimit + 1);
    qint64 area = 0;
    for (const PixelRect& r : taken)
        area += r.width * r.height;
    m_patchedPixels += area;
    m_lastFramePatched = area;
    return {FrameWork::Patch{std::move(taken)}};
}

}  // namespace qv::paint
