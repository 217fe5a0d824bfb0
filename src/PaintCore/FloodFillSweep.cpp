#include "PaintCore/FloodFillSweep.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <span>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "PaintCore/Canvas.h"
#include "PaintCore/PaintUndoStack.h"
#include "PaintCore/PixelPages.h"

namespace qv::paint::FloodFillSweep {

namespace {

/// Set bits, without the library call that processors without a count instruction get.
inline std::uint32_t bitCount(std::uint64_t v)
{
#if defined(__POPCNT__)
    return std::uint32_t(__builtin_popcountll(v));
#else
    v -= (v >> 1) & 0x5555555555555555ull;
    v = (v & 0x3333333333333333ull) + ((v >> 2) & 0x3333333333333333ull);
    v = (v + (v >> 4)) & 0x0f0f0f0f0f0f0f0full;
    return std::uint32_t((v * 0x0101010101010101ull) >> 56);
#endif
}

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

/// Bit x % 64 of word x / 64 is set where pixel x of the row holds `word`; bits past the row's end stay clear.
void markTarget(const std::uint8_t* row, qint64 w, std::uint32_t word, std::uint64_t* mask)
{
    qint64 x = 0;
    qint64 k = 0;
#if defined(__SSE2__)
    // Sixteen pixels at a time: four compares packed down to one byte per pixel, one bit each.
    const __m128i t = _mm_set1_epi32(int(word));
    const auto sixteen = [t](const std::uint8_t* p) -> std::uint64_t {
        const auto eq = [&](int i) {
            return _mm_cmpeq_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i)), t);
        };
        const __m128i low = _mm_packs_epi32(eq(0), eq(1));
        const __m128i high = _mm_packs_epi32(eq(2), eq(3));
        return std::uint32_t(_mm_movemask_epi8(_mm_packs_epi16(low, high)));
    };
    for (; x + 64 <= w; x += 64, ++k) {
        const std::uint8_t* p = row + x * 4;
        mask[k] = sixteen(p) | sixteen(p + 64) << 16 | sixteen(p + 128) << 32 | sixteen(p + 192) << 48;
    }
#endif
    std::uint64_t bits = 0;
    for (; x < w; ++x) {
        std::uint32_t v;
        std::memcpy(&v, row + x * 4, 4);
        bits |= std::uint64_t(v == word) << (x & 63);
        if ((x & 63) == 63) {
            mask[k++] = bits;
            bits = 0;
        }
    }
    if (w & 63)
        mask[k] = bits;
}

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

/// A row's mask of the target colour, the first column of each of its runs and, per word, how many runs start in the
/// words before it: the number of the run that holds a column is a count of bits.
struct RowMask {
    std::vector<std::uint64_t> bits, starts;
    std::vector<std::uint32_t> before;

    explicit RowMask(size_t words) : bits(words), starts(words), before(words) {}

    /// Fills starts and before from bits; returns the number of runs.
    std::uint32_t count()
    {
        std::uint64_t carry = 0;
        std::uint32_t n = 0;
        for (size_t k = 0; k < bits.size(); ++k) {
            const std::uint64_t m = bits[k];
            starts[k] = m & ~((m << 1) | carry);
            carry = m >> 63;
            before[k] = n;
            n += bitCount(starts[k]);
        }
        return n;
    }
    /// The number, from 0, of the run holding column x, which holds the colour.
    std::uint32_t runAt(qint64 x) const
    {
        const size_t k = size_t(x / 64);
        return before[k] + bitCount(starts[k] & (~std::uint64_t(0) >> (63 - (x & 63)))) - 1;
    }
};

/// A union-find forest over run numbers whose links always point to a smaller number, so one pass in order
/// flattens it. Large forests live in kept pages (huge pages, faulted in as they fill).
class Forest final {
public:
    explicit Forest(size_t expected) { reserve(std::max<size_t>(expected, 1024)); }

    std::uint32_t size() const { return m_size; }
    /// `count` new roots.
    void add(std::uint32_t count)
    {
        if (m_capacity - m_size < count) [[unlikely]]
            reserve(std::max<size_t>(size_t(m_capacity) * 2, size_t(m_size) + count));
        for (std::uint32_t i = 0; i < count; ++i)
            m_parent[m_size + i] = m_size + i;
        m_size += count;
    }
    std::uint32_t find(std::uint32_t i)
    {
        while (m_parent[i] != i) {
            m_parent[i] = m_parent[m_parent[i]];
            i = m_parent[i];
        }
        return i;
    }
    void unite(std::uint32_t a, std::uint32_t b)
    {
        a = find(a);
        b = find(b);
        if (a < b)
            m_parent[b] = a;
        else
            m_parent[a] = b;
    }
    /// Every number then holds its root.
    void flatten()
    {
        for (std::uint32_t i = 0; i < m_size; ++i)
            m_parent[i] = m_parent[m_parent[i]];
    }
    std::uint32_t root(std::uint32_t i) const { return m_parent[i]; }

private:
    void reserve(size_t capacity)
    {
        const size_t bytes = capacity * sizeof(std::uint32_t);
        std::uint32_t* parent = nullptr;
        std::vector<std::uint32_t> heap;
        PixelPages pages;
        if (bytes < PixelPages::threshold) {
            heap.resize(capacity);
            parent = heap.data();
        } else {
            pages = PixelPages(bytes, false);
            parent = reinterpret_cast<std::uint32_t*>(pages.data());
        }
        if (m_size > 0)
            std::memcpy(parent, m_parent, m_size * sizeof(std::uint32_t));
        m_heap = std::move(heap);
        m_pages = std::move(pages);
        m_parent = parent;
        m_capacity = std::uint32_t(std::min<size_t>(capacity, std::numeric_limits<std::uint32_t>::max()));
    }

    std::vector<std::uint32_t> m_heap;
    PixelPages m_pages;
    std::uint32_t* m_parent = nullptr;
    std::uint32_t m_size = 0;
    std::uint32_t m_capacity = 0;
};

/// The pixels of rows top … bottom − 1 whose bit is set in `mask` become `word`.
void fillMasked(std::span<std::uint8_t> bytes, qint64 w, qint64 top, qint64 bottom, std::span<const std::uint64_t> mask,
                std::uint32_t word)
{
    const auto put = [word](std::uint8_t* at, int count) {
        for (int i = 0; i < count; ++i)
            std::memcpy(at + i * 4, &word, 4);
    };
    for (qint64 y = top; y < bottom; ++y) {
        std::uint8_t* row = bytes.data() + y * w * 4;
        for (size_t k = 0; k < mask.size(); ++k) {
            std::uint8_t* base = row + qint64(k) * 64 * 4;
            std::uint64_t m = mask[k];
            if (m == ~std::uint64_t(0)) {
                put(base, 64);
                continue;
            }
            while (m != 0) {
                const int start = std::countr_zero(m);
                const int length = std::countr_one(m >> start);
                put(base + start * 4, length);
                m = start + length >= 64 ? 0 : m & (~std::uint64_t(0) << (start + length));
            }
        }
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

    const size_t words = size_t((w + 63) / 64);
    RowMask here(words), above(words);
    std::vector<RowRuns> rows(static_cast<size_t>(h));
    // A maze's rows hold about one run per eight pixels, its rows of equal runs shared.
    Forest forest(static_cast<size_t>(w * h / 8));
    // The masks of the rows that differ from the row above, a bit a pixel: the second sweep reads no pixel.
    PixelPages maskPages;
    std::vector<std::uint64_t> maskHeap;
    std::uint64_t* masks = nullptr;
    if (const size_t bytes = words * size_t(h) * sizeof(std::uint64_t); bytes >= PixelPages::threshold) {
        maskPages = PixelPages(bytes, false);
        masks = reinterpret_cast<std::uint64_t*>(maskPages.data());
    } else {
        maskHeap.resize(words * size_t(h));
        masks = maskHeap.data();
    }
    std::uint32_t kept = 0;
    std::optional<std::uint32_t> anchor;

    canvas.withUnsafePixelBytes([&](std::span<const std::uint8_t> bytes) {
        size_t nextSeed = 0;
        for (qint64 y = 0; y < h; ++y) {
            markTarget(bytes.data() + y * w * 4, w, word, here.bits.data());
            if (y > 0 && here.bits == above.bits) {
                rows[size_t(y)] = rows[size_t(y - 1)];
            } else {
                const RowRuns runs{forest.size(), here.count(), kept};
                forest.add(runs.count);
                rows[size_t(y)] = runs;
                std::copy_n(here.bits.data(), words, masks + size_t(kept++) * words);
                // Each run of the columns both rows hold joins the run above to the run below.
                const std::uint32_t firstAbove = y > 0 ? rows[size_t(y - 1)].first : 0;
                std::uint64_t carry = 0;
                for (size_t k = 0; y > 0 && k < words; ++k) {
                    const std::uint64_t both = here.bits[k] & above.bits[k];
                    std::uint64_t shared = both & ~((both << 1) | carry);
                    carry = both >> 63;
                    for (; shared != 0; shared &= shared - 1) {
                        const std::uint64_t upTo = ~std::uint64_t(0) >> (63 - std::countr_zero(shared));
                        forest.unite(runs.first + here.before[k] + bitCount(here.starts[k] & upTo) - 1,
                                     firstAbove + above.before[k] + bitCount(above.starts[k] & upTo) - 1);
                    }
                }
                std::swap(here, above);
            }
            // The row's mask is the one "above" now. The seeds' runs join one another.
            for (; nextSeed < seeds.size() && seeds[nextSeed].y == y; ++nextSeed) {
                const qint64 x = seeds[nextSeed].x;
                if (!((above.bits[size_t(x / 64)] >> (x & 63)) & 1))
                    continue;
                const std::uint32_t run = rows[size_t(y)].first + above.runAt(x);
                if (anchor)
                    forest.unite(*anchor, run);
                else
                    anchor = run;
            }
        }
    });
    if (!anchor)
        return PixelRect::empty;
    forest.flatten();
    const std::uint32_t region = forest.root(*anchor);

    // Each band of rows that share their runs, as the next row differs: its mask of the region's pixels is recorded
    // (the undo stack keeps the mask itself), then its pixels are filled in memory order.
    std::uint32_t fillWord = 0;
    std::memcpy(&fillWord, &fillColor, 4);
    std::vector<std::uint64_t> partial(words);
    std::vector<Span> spans(words * 32);
    qint64 left = w, right = 0, top = h, bottom = 0;
    const std::uint64_t* band = nullptr;
    qint64 bandTop = 0;
    const auto fillBand = [&](qint64 end) {
        if (!band)
            return;
        const std::span<const std::uint64_t> mask(band, words);
        undo.recordUniformRows(canvas, bandTop, end - bandTop, mask, target, label);
        canvas.withUnsafeWritablePixelBytes(
            [&](std::span<std::uint8_t> bytes) { fillMasked(bytes, w, bandTop, end, mask, fillWord); });
        size_t first = 0, last = words;
        while (mask[first] == 0)
            ++first;
        while (mask[last - 1] == 0)
            --last;
        left = std::min(left, qint64(first) * 64 + std::countr_zero(mask[first]));
        right = std::max(right, qint64(last) * 64 - std::countl_zero(mask[last - 1]));
        top = std::min(top, bandTop);
        bottom = end;
        band = nullptr;
    };
    for (qint64 y = 0; y < h; ++y) {
        const RowRuns r = rows[size_t(y)];
        if (y > 0 && r == rows[size_t(y - 1)])
            continue;
        fillBand(y);
        bool any = false, all = true;
        for (std::uint32_t k = r.first; k < r.first + r.count; ++k) {
            const bool in = forest.root(k) == region;
            any |= in;
            all &= in;
        }
        if (!any)
            continue;
        band = masks + size_t(r.mask) * words;
        if (!all) {
            // Only some of the row's runs are the region's: the others' bits are cleared from a copy.
            std::copy_n(band, words, partial.data());
            runsOf(std::span<const std::uint64_t>(band, words), spans.data());
            for (std::uint32_t k = r.first; k < r.first + r.count; ++k) {
                if (forest.root(k) == region)
                    continue;
                for (std::int32_t x = spans[k - r.first].begin; x < spans[k - r.first].end; ++x)
                    partial[size_t(x / 64)] &= ~(std::uint64_t(1) << (x & 63));
            }
            band = partial.data();
        }
        bandTop = y;
    }
    fillBand(h);
    return right > left ? PixelRect{left, top, right - left, bottom - top} : PixelRect::empty;
}

}  // namespace qv::paint::FloodFillSweep
