#include "PaintCore/FloodFillSweep.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <span>

#include "PaintCore/Canvas.h"
#include "PaintCore/FloodFillKernels.h"
#include "PaintCore/PaintUndoStack.h"
#include "PaintCore/PixelPages.h"

namespace qv::paint::FloodFillSweep {

namespace {

/// Columns [begin, end) of one run of the target colour in a row.
struct Span {
    std::int32_t begin;
    std::int32_t end;
};

/// The runs of a row are numbered first … first + count − 1, left to right, and its mask of the target colour is
/// the mask'th kept. A row whose pixels of the target colour lie exactly where the row above has them shares its
/// runs and its mask.
struct RowRuns {
    std::uint32_t first = 0;
    std::uint32_t count = 0;
    std::uint32_t mask = 0;
    bool operator==(const RowRuns&) const = default;
};

/// The runs of set bits of a row's mask: their first columns, then their last ones, each found bit by bit, so
/// that only a word's end is a branch to guess.
/// `out` holds room for 32 runs a word; returns the number of runs.
size_t runsOf(std::span<const std::uint64_t> mask, Span* out)
{
    const size_t words = mask.size();
    size_t n = 0;
    std::uint64_t carry = 0;
    for (size_t k = 0; k < words; ++k) {
        const std::uint64_t m = mask[k];
        const std::int32_t base = std::int32_t(k * 64);
        for (std::uint64_t b = m & ~((m << 1) | carry); b != 0; b &= b - 1)
            out[n++].begin = base + std::countr_zero(b);
        carry = m >> 63;
    }
    n = 0;
    for (size_t k = 0; k < words; ++k) {
        const std::uint64_t m = mask[k];
        const std::uint64_t next = k + 1 < words ? mask[k + 1] << 63 : 0;
        const std::int32_t base = std::int32_t(k * 64);
        for (std::uint64_t b = m & ~((m >> 1) | next); b != 0; b &= b - 1)
            out[n++].end = base + std::countr_zero(b) + 1;
    }
    return n;
}

/// The sweep's working memory in one block, handed out in pieces: from the heap when small, else from kept pages,
/// so that a fill maps and unmaps nothing of its own and faults in a few huge pages at most, where separate blocks
/// past the C library's mapping threshold (128 KiB) would each be mapped, faulted in page by page and unmapped.
class Scratch final {
public:
    explicit Scratch(size_t bytes)
    {
        if (bytes >= kOnPages) {
            m_pages = PixelPages(bytes, false);
            m_data = m_pages.data();
        } else {
            m_heap = std::make_unique_for_overwrite<std::uint64_t[]>(std::max<size_t>(bytes / 8 + 1, 1));
            m_data = reinterpret_cast<std::uint8_t*>(m_heap.get());
        }
    }
    /// The next `count` elements; the caller asked for room for all of them. Pieces start on 64-byte lines.
    template <class T>
    T* take(size_t count)
    {
        T* piece = reinterpret_cast<T*>(m_data + m_used);
        m_used += (count * sizeof(T) + 63) / 64 * 64;
        return piece;
    }
    /// The kept pages the pieces lie in, handed over (they stay where they are), or none when they are on the heap.
    PixelPages takePages() { return std::move(m_pages); }
    /// Room for `count` elements of T as take<T> hands them out.
    template <class T>
    static size_t room(size_t count)
    {
        return (count * sizeof(T) + 63) / 64 * 64;
    }

private:
    static constexpr size_t kOnPages = size_t(128) << 10;

    PixelPages m_pages;
    std::unique_ptr<std::uint64_t[]> m_heap;
    std::uint8_t* m_data = nullptr;
    size_t m_used = 0;
};

/// A union-find forest over run numbers whose links always point to a smaller number, so one pass in order
/// flattens it. It starts in memory it is given; should the runs outgrow that, it moves to kept pages.
class Forest final {
public:
    Forest(std::uint32_t* memory, size_t capacity)
        : m_parent(memory),
          m_capacity(std::uint32_t(std::min<size_t>(capacity, std::numeric_limits<std::uint32_t>::max())))
    {
    }

    std::uint32_t size() const { return m_size; }
    /// `count` new roots.
    void add(std::uint32_t count)
    {
        if (m_capacity - m_size < count) [[unlikely]]
            grow(std::max<size_t>(size_t(m_capacity) * 2, size_t(m_size) + count));
        for (std::uint32_t i = 0; i < count; ++i)
            m_parent[m_size + i] = m_size + i;
        m_size += count;
    }
    /// The root of a number that holds its root or a number that does, as a run of the row above does but for the
    /// sets joined since: two loads and no branch, but for those.
    std::uint32_t findNear(std::uint32_t i)
    {
        const std::uint32_t r = m_parent[i];
        return m_parent[r] == r ? r : find(r);
    }
    std::uint32_t find(std::uint32_t i)
    {
        while (m_parent[i] != i) {
            m_parent[i] = m_parent[m_parent[i]];
            i = m_parent[i];
        }
        return i;
    }
    void unite(std::uint32_t a, std::uint32_t b) { link(find(a), find(b)); }
    /// Joins two roots; returns the root of both.
    std::uint32_t link(std::uint32_t a, std::uint32_t b)
    {
        const std::uint32_t low = std::min(a, b);
        m_parent[std::max(a, b)] = low;
        return low;
    }
    /// Every number then holds its root.
    void flatten()
    {
        for (std::uint32_t i = 0; i < m_size; ++i)
            m_parent[i] = m_parent[m_parent[i]];
    }
    std::uint32_t root(std::uint32_t i) const { return m_parent[i]; }

private:
    void grow(size_t capacity)
    {
        PixelPages pages(capacity * sizeof(std::uint32_t), false);
        auto* parent = reinterpret_cast<std::uint32_t*>(pages.data());
        std::memcpy(parent, m_parent, m_size * sizeof(std::uint32_t));
        m_pages = std::move(pages);
        m_parent = parent;
        m_capacity = std::uint32_t(std::min<size_t>(capacity, std::numeric_limits<std::uint32_t>::max()));
    }

    PixelPages m_pages;
    std::uint32_t* m_parent = nullptr;
    std::uint32_t m_capacity = 0;
    std::uint32_t m_size = 0;
};

/// Joins each run of a row to each run of the row above that shares a column with it (4-connectivity): every run
/// of the columns both hold is one such pair, each side's run the count of run starts up to that column, so no
/// branch depends on the runs' shapes. The row's runs are numbered from firstHere, those above from firstAbove.
[[gnu::always_inline]] inline void joinRowsBody(Forest& forest, const std::uint64_t* here, const std::uint64_t* above,
                                                size_t words, std::uint32_t firstHere, std::uint32_t firstAbove)
{
    std::uint64_t carryHere = 0, carryAbove = 0, carryBoth = 0;
    std::uint32_t beforeHere = 0, beforeAbove = 0;
    // The pairs come with both runs' numbers never falling: a run of this row met for the first time is still a
    // root of its own, and when it was met before, its root is the last pair's. Which of the two is picked without
    // a branch, and the run above is looked up even when it was the last pair's too: the look-ups of consecutive
    // pairs then overlap instead of waiting on a guess about the runs' shapes, which a maze gets wrong every few.
    std::uint32_t lastHere = ~std::uint32_t(0), lastRoot = 0;
    for (size_t k = 0; k < words; ++k) {
        const std::uint64_t h = here[k], a = above[k], both = h & a;
        const std::uint64_t startsHere = h & ~((h << 1) | carryHere);
        const std::uint64_t startsAbove = a & ~((a << 1) | carryAbove);
        std::uint64_t startsBoth = both & ~((both << 1) | carryBoth);
        carryHere = h >> 63;
        carryAbove = a >> 63;
        carryBoth = both >> 63;
        for (; startsBoth != 0; startsBoth &= startsBoth - 1) {
            const std::uint64_t upTo = ~std::uint64_t(0) >> (63 - std::countr_zero(startsBoth));
            const std::uint32_t i = firstHere + beforeHere + std::uint32_t(std::popcount(startsHere & upTo)) - 1;
            const std::uint32_t j = firstAbove + beforeAbove + std::uint32_t(std::popcount(startsAbove & upTo)) - 1;
            const std::uint32_t met = std::uint32_t(0) - std::uint32_t(i == lastHere);
            const std::uint32_t rootHere = (lastRoot & met) | (i & ~met);
            lastRoot = forest.link(rootHere, forest.findNear(j));
            lastHere = i;
        }
        beforeHere += std::uint32_t(std::popcount(startsHere));
        beforeAbove += std::uint32_t(std::popcount(startsAbove));
    }
}

/// The number of runs of set bits of a row's mask.
[[gnu::always_inline]] inline std::uint32_t runCountBody(const std::uint64_t* mask, size_t words)
{
    std::uint64_t carry = 0;
    std::uint32_t n = 0;
    for (size_t k = 0; k < words; ++k) {
        n += std::uint32_t(std::popcount(mask[k] & ~((mask[k] << 1) | carry)));
        carry = mask[k] >> 63;
    }
    return n;
}

/// Numbers a row's runs after those of the rows before it and joins them to the runs above them; returns their
/// first number and count. Where the processor counts bits in one instruction, that is used: a maze's row asks for
/// a count per run.
[[gnu::always_inline]] inline RowRuns addRowBody(Forest& forest, const std::uint64_t* here, const std::uint64_t* above,
                                                 size_t words, std::uint32_t firstAbove)
{
    const RowRuns runs{forest.size(), runCountBody(here, words), 0};
    forest.add(runs.count);
    joinRowsBody(forest, here, above, words, runs.first, firstAbove);
    return runs;
}

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__POPCNT__)
[[gnu::target("popcnt")]] RowRuns addRowCounting(Forest& forest, const std::uint64_t* here, const std::uint64_t* above,
                                                 size_t words, std::uint32_t firstAbove)
{
    return addRowBody(forest, here, above, words, firstAbove);
}
#endif

RowRuns addRowPlain(Forest& forest, const std::uint64_t* here, const std::uint64_t* above, size_t words,
                    std::uint32_t firstAbove)
{
    return addRowBody(forest, here, above, words, firstAbove);
}

using AddRow = RowRuns (*)(Forest&, const std::uint64_t*, const std::uint64_t*, size_t, std::uint32_t);

AddRow pickAddRow()
{
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__POPCNT__)
    if (__builtin_cpu_supports("popcnt"))
        return addRowCounting;
#endif
    return addRowPlain;
}

/// The number, from 0, of the run of a row's mask that holds column x, which is set.
std::uint32_t runAt(std::span<const std::uint64_t> mask, qint64 x)
{
    const size_t last = size_t(x / 64);
    const std::uint64_t upTo = ~std::uint64_t(0) >> (63 - (x & 63));
    std::uint64_t carry = 0;
    std::uint32_t n = 0;
    for (size_t k = 0; k <= last; ++k) {
        const std::uint64_t starts = mask[k] & ~((mask[k] << 1) | carry);
        n += std::uint32_t(std::popcount(k == last ? starts & upTo : starts));
        carry = mask[k] >> 63;
    }
    return n - 1;
}

/// Bits first … end − 1 of a row's mask, set.
void setBits(std::uint64_t* mask, qint64 first, qint64 end)
{
    for (qint64 x = first; x < end;) {
        const qint64 k = x / 64;
        const int from = int(x & 63);
        const int to = int(std::min<qint64>(end - k * 64, 64));
        const std::uint64_t ones =
            to - from == 64 ? ~std::uint64_t(0) : ((std::uint64_t(1) << (to - from)) - 1) << from;
        mask[k] |= ones;
        x = k * 64 + to;
    }
}

}  // namespace

bool fits(const Canvas& canvas)
{
    // A row holds at most (width + 1) / 2 runs.
    const qint64 most = canvas.height() * ((canvas.width() + 1) / 2);
    return canvas.width() < std::numeric_limits<std::int32_t>::max()
           && most < qint64(std::numeric_limits<std::uint32_t>::max());
}

PixelRect fill(Canvas& canvas, PaintUndoStack& undo, std::vector<PixelPoint> seeds, RGBA target, RGBA fillColor,
               const QString& label)
{
    const qint64 w = canvas.width(), h = canvas.height();
    std::erase_if(seeds, [&](const PixelPoint& p) { return p.x < 0 || p.y < 0 || p.x >= w || p.y >= h; });
    if (seeds.empty())
        return PixelRect::empty;
    std::sort(seeds.begin(), seeds.end(),
              [](const PixelPoint& a, const PixelPoint& b) { return a.y != b.y ? a.y < b.y : a.x < b.x; });
    std::uint32_t word = 0;
    std::memcpy(&word, &target, 4);
    std::uint32_t fillWord = 0;
    std::memcpy(&fillWord, &fillColor, 4);

    const size_t words = size_t((w + 63) / 64);
    // A maze's rows hold about one run per eight pixels, its rows of equal runs shared. The masks are those of the
    // rows that differ from the row above, a bit a pixel: the second sweep reads no pixel to find the region's. A row
    // holds at most a run per two pixels: 32 a word.
    const size_t expectedRuns = std::max<size_t>(size_t(w * h / 8), 1024);
    // First, room for the undo step's bands and masks, at most one a row: on kept pages, the undo stack takes the
    // whole block and gives back all but those once it is done, so that the fill's new memory is one block.
    Scratch scratch(RowMasks::bandBytes(size_t(h)) + Scratch::room<std::uint64_t>(words * size_t(h))
                    + Scratch::room<std::uint32_t>(expectedRuns) + Scratch::room<std::uint64_t>(words * size_t(h))
                    + 3 * Scratch::room<std::uint64_t>(words) + Scratch::room<RowRuns>(size_t(h))
                    + Scratch::room<Span>(words * 32));
    scratch.take<std::uint8_t>(RowMasks::bandBytes(size_t(h)));
    scratch.take<std::uint64_t>(words * size_t(h));
    Forest forest(scratch.take<std::uint32_t>(expectedRuns), expectedRuns);
    std::uint64_t* masks = scratch.take<std::uint64_t>(words * size_t(h));
    std::uint64_t* here = scratch.take<std::uint64_t>(words);
    std::uint64_t* above = scratch.take<std::uint64_t>(words);
    std::uint64_t* partial = scratch.take<std::uint64_t>(words);
    RowRuns* rows = scratch.take<RowRuns>(size_t(h));
    Span* spans = scratch.take<Span>(words * 32);
    std::fill_n(above, words, 0);
    const AddRow addRow = pickAddRow();
    std::uint32_t kept = 0;
    std::optional<std::uint32_t> anchor;
    // Which runs are the region's is known only once the last row is joined, and a maze's are joined late (of its
    // runs, a few in a hundred are known a hundred rows down), so every pixel of the colour takes the fill's colour
    // while its row is at hand, and the second sweep gives the colour back to the runs the region does not hold: a
    // region that holds most of the colour's pixels, as one swept does, is then read and written once. Only when
    // the undo stack keeps the masks alone: otherwise it saves pixels, which must still be those from before.
    const bool early = undo.keepsUniform(target, label);

    canvas.withUnsafeWritablePixelBytes([&](std::span<std::uint8_t> bytes) {
        size_t nextSeed = 0;
        for (qint64 y = 0; y < h; ++y) {
            const bool same = FloodFillKernels::markRow(bytes.data() + y * w * 4, w, word, here,
                                                        y > 0 ? above : nullptr, early ? &fillWord : nullptr);
            if (same) {
                rows[size_t(y)] = rows[size_t(y - 1)];
            } else {
                // The row above is all clear for the first row.
                RowRuns runs = addRow(forest, here, above, words, y > 0 ? rows[size_t(y - 1)].first : 0);
                runs.mask = kept;
                rows[size_t(y)] = runs;
                std::copy_n(here, words, masks + size_t(kept++) * words);
                std::swap(here, above);
            }
            // The row's mask is the one "above" now. The seeds' runs join one another.
            for (; nextSeed < seeds.size() && seeds[nextSeed].y == y; ++nextSeed) {
                const qint64 x = seeds[nextSeed].x;
                if (!((above[size_t(x / 64)] >> (x & 63)) & 1))
                    continue;
                const std::uint32_t run = rows[size_t(y)].first + runAt({above, words}, x);
                if (anchor)
                    forest.unite(*anchor, run);
                else
                    anchor = run;
            }
        }
    });
    if (!anchor && !early)
        return PixelRect::empty;
    forest.flatten();
    // Without a seed of the colour, no run is the region's: one number past every run's.
    const std::uint32_t region = anchor ? forest.root(*anchor) : forest.size();

    // Each band of rows that share their runs, as the next row differs: its mask of the region's pixels is recorded
    // (the undo stack keeps the mask itself), then those pixels are filled in memory order, or, where they took the
    // fill's colour early, the band's other runs take back their colour.
    qint64 left = w, right = 0, top = h, bottom = 0;
    // Whatever of the scratch block the undo stack does not take stays here until the sweep is done.
    PixelPages untaken;
    if (anchor && early) {
        if (PixelPages block = scratch.takePages(); block.data())
            untaken = undo.keepUniformRowsIn(std::move(block), size_t(h), target, label);
        else
            undo.reserveUniformRows(size_t(kept) * words, target, label);
    }
    canvas.withUnsafeWritablePixelBytes([&](std::span<std::uint8_t> bytes) {
        qint64 y = 0;
        while (y < h) {
            const RowRuns r = rows[size_t(y)];
            qint64 end = y + 1;
            while (end < h && rows[size_t(end)] == r)
                ++end;
            const qint64 bandTop = y;
            y = end;
            std::uint32_t in = 0;
            for (std::uint32_t k = r.first; k < r.first + r.count; ++k)
                in += forest.root(k) == region;
            if (r.count == 0 || (in == 0 && !early))
                continue;
            const std::uint64_t* all = masks + size_t(r.mask) * words;
            const std::uint64_t* band = all;
            if (in < r.count) {
                // Only some of the row's runs are the region's: a mask of those alone.
                runsOf(std::span<const std::uint64_t>(all, words), spans);
                std::fill_n(partial, words, 0);
                for (std::uint32_t k = r.first; k < r.first + r.count; ++k)
                    if (forest.root(k) == region)
                        setBits(partial, spans[k - r.first].begin, spans[k - r.first].end);
                band = partial;
                if (early) {
                    // The runs of the colour outside the region, as the region's bits are a subset of all.
                    std::uint64_t* outside = here;
                    for (size_t k = 0; k < words; ++k)
                        outside[k] = all[k] & ~partial[k];
                    FloodFillKernels::fillMasked(bytes.data(), w, bandTop, end, outside, word);
                }
            }
            if (in == 0)
                continue;
            const std::span<const std::uint64_t> mask(band, words);
            undo.recordUniformRows(canvas, bandTop, end - bandTop, mask, target, label);
            if (!early)
                FloodFillKernels::fillMasked(bytes.data(), w, bandTop, end, band, fillWord);
            size_t first = 0, last = words;
            while (mask[first] == 0)
                ++first;
            while (mask[last - 1] == 0)
                --last;
            left = std::min(left, qint64(first) * 64 + std::countr_zero(mask[first]));
            right = std::max(right, qint64(last) * 64 - std::countl_zero(mask[last - 1]));
            top = std::min(top, bandTop);
            bottom = end;
        }
    });
    return right > left ? PixelRect{left, top, right - left, bottom - top} : PixelRect::empty;
}

}  // namespace qv::paint::FloodFillSweep
