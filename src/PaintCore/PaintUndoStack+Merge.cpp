#include "PaintCore/PaintUndoStack.h"

#include <algorithm>
#include <cstring>
#include <tuple>

#include "PaintCore/Canvas.h"

// How the patches of one undo step are joined into fewer: sorted by row, joined along rows, then down columns.

namespace qv::paint {

namespace {

using Key = std::tuple<qint64, qint64, qint64>;

/// One item of a merge pass: its sort key, its other extent (the width in the row pass, the height in the column
/// pass) and its index in the pass's input. A row of the column pass also carries its first patch and how many
/// patches it joins.
struct Entry {
    Key key;
    qint64 extent = 0;
    size_t index = 0;
    size_t firstPatch = 0;
    size_t patchCount = 0;
};

/// Entries 0 … n − 1 in stable ascending order of their keys. Canvas coordinates have a small range, so the
/// first component is bucketed in one pass; a bucket whose items arrived out of order is sorted alone, on
/// entries that sit side by side, and a gesture recorded in row order needs no sorting at all.
template <class EntryOf>
std::vector<Entry> stableOrder(size_t n, EntryOf entryOf)
{
    std::vector<Entry> entries(n);
    for (size_t i = 0; i < n; ++i)
        entries[i] = entryOf(i);
    if (n == 0)
        return entries;
    qint64 lo = std::get<0>(entries[0].key), hi = lo;
    for (const Entry& e : entries) {
        lo = std::min(lo, std::get<0>(e.key));
        hi = std::max(hi, std::get<0>(e.key));
    }
    const auto before = [](const Entry& a, const Entry& b) { return a.key < b.key; };
    // The difference of two 64-bit values always fits an unsigned 64-bit one.
    const quint64 range = quint64(hi) - quint64(lo);
    if (range > quint64(n) + 65536) {
        std::stable_sort(entries.begin(), entries.end(), before);
        return entries;
    }
    const auto bucket = [lo](const Entry& e) { return size_t(quint64(std::get<0>(e.key)) - quint64(lo)); };
    std::vector<size_t> ends(size_t(range) + 1, 0);
    for (const Entry& e : entries)
        ++ends[bucket(e)];
    size_t sum = 0;
    for (size_t& e : ends) {
        sum += e;
        e = sum - e;  // the bucket's start for now
    }
    std::vector<Entry> sorted(n);
    for (const Entry& e : entries)
        sorted[ends[bucket(e)]++] = e;
    size_t begin = 0;
    for (const size_t end : ends) {
        if (end - begin > 1 && !std::is_sorted(sorted.begin() + qint64(begin), sorted.begin() + qint64(end), before))
            std::stable_sort(sorted.begin() + qint64(begin), sorted.begin() + qint64(end), before);
        begin = end;
    }
    return sorted;
}

/// Cuts an order into maximal ranges whose neighbours `continues(previous, next)`: the start of each range,
/// then the end of the last.
template <class Continues>
std::vector<size_t> rangeStarts(const std::vector<Entry>& order, Continues continues)
{
    std::vector<size_t> starts{0};
    if (order.empty())
        return starts;
    for (size_t k = 1; k < order.size(); ++k)
        if (!continues(order[k - 1], order[k]))
            starts.push_back(k);
    starts.push_back(order.size());
    return starts;
}

/// The merged form of a list of disjoint patches, as sorted index lists: patches joined along rows into rows,
/// then rows joined down columns into blocks. A block's pixels are its rows' pixels in order; a row's are its
/// patches' lines interleaved. `rectOf(i)` is the rectangle of patch i.
class Merge final {
public:
    // A pass over fewer than two items orders and joins nothing, so no size needs a case of its own.
    template <class RectOf>
    Merge(size_t n, RectOf rectOf)
    {
        m_byRow = stableOrder(n, [&](size_t i) {
            const PixelRect r = rectOf(i);
            return Entry{{r.y, r.height, r.x}, r.width, i};
        });
        m_rowStarts = rangeStarts(m_byRow, [](const Entry& p, const Entry& q) {
            const auto [py, ph, px] = p.key;
            const auto [qy, qh, qx] = q.key;
            return qy == py && qh == ph && px + p.extent == qx;
        });
        m_byColumn = stableOrder(m_rowStarts.size() - 1, [&](size_t i) {
            const PixelRect r = rowRect(i);
            return Entry{
                {r.x, r.width, r.y}, r.height, i, m_byRow[m_rowStarts[i]].index, m_rowStarts[i + 1] - m_rowStarts[i]};
        });
        m_blockStarts = rangeStarts(m_byColumn, [](const Entry& p, const Entry& q) {
            const auto [px, pw, py] = p.key;
            const auto [qx, qw, qy] = q.key;
            return qx == px && qw == pw && py + p.extent == qy;
        });
    }

    size_t blockCount() const { return m_blockStarts.size() - 1; }
    PixelRect blockRect(size_t b) const
    {
        const Entry& first = m_byColumn[m_blockStarts[b]];
        const Entry& last = m_byColumn[m_blockStarts[b + 1] - 1];
        const auto [x, width, y] = first.key;
        return {x, y, width, std::get<2>(last.key) + last.extent - y};
    }
    size_t firstPatch(size_t b) const { return m_byColumn[m_blockStarts[b]].firstPatch; }
    bool isSinglePatch(size_t b) const
    {
        return m_blockStarts[b + 1] - m_blockStarts[b] == 1 && m_byColumn[m_blockStarts[b]].patchCount == 1;
    }

    /// Writes block b's pixels, row by row, to `out`; `pixelsOf(i)` gives patch i's pixels.
    template <class PixelsOf>
    void gather(size_t b, PixelsOf pixelsOf, RGBA* out) const
    {
        if (isSinglePatch(b)) {
            std::memcpy(out, pixelsOf(firstPatch(b)), size_t(blockRect(b).area()) * 4);
            return;
        }
        for (size_t k = m_blockStarts[b]; k < m_blockStarts[b + 1]; ++k) {
            const size_t row = m_byColumn[k].index;
            const qint64 height = rowRect(row).height;
            for (qint64 line = 0; line < height; ++line)
                for (size_t r = m_rowStarts[row]; r < m_rowStarts[row + 1]; ++r) {
                    const qint64 width = m_byRow[r].extent;
                    std::memcpy(out, pixelsOf(m_byRow[r].index) + line * width, size_t(width) * 4);
                    out += width;
                }
        }
    }

private:
    PixelRect rowRect(size_t row) const
    {
        const Entry& first = m_byRow[m_rowStarts[row]];
        const Entry& last = m_byRow[m_rowStarts[row + 1] - 1];
        const auto [y, height, x] = first.key;
        return {x, y, std::get<2>(last.key) + last.extent - x, height};
    }

    std::vector<Entry> m_byRow;         // patches, sorted for the row pass
    std::vector<size_t> m_rowStarts;    // rows: ranges of m_byRow
    std::vector<Entry> m_byColumn;      // rows, sorted for the column pass
    std::vector<size_t> m_blockStarts;  // blocks: ranges of m_byColumn
};

/// Whether any two of the disjoint rectangles could be joined by a merge: one directly right of another with the same
/// rows, or directly below with the same columns. When none can, a merge joins nothing (a row pass that joins nothing
/// leaves the patches as its rows), and a gesture of a million separate runs, a maze's fill, skips the merge's sorts.
/// Rectangles are bucketed by their top row and by the row below them; row by row, those starting there are written
/// into a table by x, which the neighbours to their right and the rectangles ending just above look up.
template <class RectOf>
bool anyJoinable(size_t n, RectOf rectOf)
{
    // Canvas sides are far below 2^16; a rectangle beyond that takes the merge's own way.
    constexpr qint64 kSide = 65536;
    std::vector<std::uint32_t> tops(size_t(kSide) + 1, 0), bottoms(size_t(kSide) + 1, 0);
    for (size_t i = 0; i < n; ++i) {
        const PixelRect r = rectOf(i);
        if (r.x < 0 || r.y < 0 || r.width < 1 || r.height < 1 || r.maxX() >= kSide || r.maxY() >= kSide)
            return true;
        ++tops[size_t(r.y) + 1];
        ++bottoms[size_t(r.maxY()) + 1];
    }
    for (size_t row = 0; row < size_t(kSide); ++row) {
        tops[row + 1] += tops[row];
        bottoms[row + 1] += bottoms[row];
    }
    struct Columns {
        std::uint16_t x, width, height;
    };
    std::vector<Columns> byTop(n), byBottom(n);
    {
        std::vector<std::uint32_t> topAt(tops.begin(), tops.end() - 1), bottomAt(bottoms.begin(), bottoms.end() - 1);
        for (size_t i = 0; i < n; ++i) {
            const PixelRect r = rectOf(i);
            const Columns c{std::uint16_t(r.x), std::uint16_t(r.width), std::uint16_t(r.height)};
            byTop[topAt[size_t(r.y)]++] = c;
            byBottom[bottomAt[size_t(r.maxY())]++] = c;
        }
    }
    // The rectangles starting in a row, by x; `row` is one past the row that wrote the entry.
    struct Start {
        std::uint32_t row = 0;
        std::uint16_t width = 0, height = 0;
    };
    std::vector<Start> starting(size_t(kSide) + 1);
    for (std::uint32_t row = 0; row < std::uint32_t(kSide); ++row) {
        if (tops[row] == tops[row + 1])
            continue;
        for (std::uint32_t k = tops[row]; k < tops[row + 1]; ++k)
            starting[byTop[k].x] = {row + 1, byTop[k].width, byTop[k].height};
        for (std::uint32_t k = tops[row]; k < tops[row + 1]; ++k) {
            const Start& right = starting[size_t(byTop[k].x) + byTop[k].width];
            if (right.row == row + 1 && right.height == byTop[k].height)
                return true;
        }
        for (std::uint32_t k = bottoms[row]; k < bottoms[row + 1]; ++k) {
            const Start& below = starting[byBottom[k].x];
            if (below.row == row + 1 && below.width == byBottom[k].width)
                return true;
        }
    }
    return false;
}

}  // namespace

void PaintUndoStack::mergePatches(UndoAction& action)
{
    // Below a few thousand patches the merge itself is cheap; above, a gesture whose patches cannot join is common.
    if (action.patches.size() < 2 || !action.mayJoin
        || (action.patches.size() >= 4096
            && !anyJoinable(action.patches.size(), [&](size_t i) { return action.patches[i].rect(); }))) {
        action.pixels.shrinkToFit();
        action.patches.shrinkToFit();
        return;
    }
    const Merge m(action.patches.size(), [&](size_t i) { return action.patches[i].rect(); });
    qint64 total = 0, joined = 0;
    for (size_t b = 0; b < m.blockCount(); ++b) {
        const qint64 area = m.blockRect(b).area();
        total += area;
        if (!m.isSinglePatch(b))
            joined += area;
    }
    // When few patches merge, the others keep their captured pixels and only the merged ones are written anew,
    // leaving their pieces unused in the arena (a sixteenth of it at most); otherwise everything is written
    // once into a new arena in the merged order.
    const bool keep = joined * 16 <= total;
    PixelArena fresh;
    PixelArena& target = keep ? action.pixels : fresh;
    const auto pixelsOf = [&](size_t patch) { return action.pixels.data(action.patches[patch].before); };
    SegmentedList<StoredPatch> out;
    out.reserveHead(m.blockCount());
    for (size_t b = 0; b < m.blockCount(); ++b) {
        const StoredPatch& first = action.patches[m.firstPatch(b)];
        if (keep && m.isSinglePatch(b)) {
            out.push_back(first);
            continue;
        }
        const PixelRect rect = m.blockRect(b);
        const PixelArena::Ref ref = target.allocate(rect.area());
        m.gather(b, pixelsOf, target.data(ref));
        out.emplace_back(rect, ref, first.label);
    }
    if (!keep)
        action.pixels = std::move(fresh);
    action.pixels.shrinkToFit();
    action.patches = std::move(out);
    action.patches.shrinkToFit();
}

std::vector<UndoPatch> PaintUndoStack::coalesced(std::vector<UndoPatch> patches)
{
    if (patches.size() < 2)
        return patches;
    const Merge m(patches.size(), [&](size_t i) { return patches[i].rect; });
    std::vector<UndoPatch> out;
    out.reserve(m.blockCount());
    for (size_t b = 0; b < m.blockCount(); ++b) {
        UndoPatch& first = patches[m.firstPatch(b)];
        if (m.isSinglePatch(b)) {
            out.push_back(std::move(first));
            continue;
        }
        const PixelRect rect = m.blockRect(b);
        UndoPatch joined{rect, std::vector<RGBA>(size_t(rect.area())), first.label};
        m.gather(
            b, [&](size_t patch) { return patches[patch].before.data(); }, joined.before.data());
        out.push_back(std::move(joined));
    }
    return out;
}

}  // namespace qv::paint
