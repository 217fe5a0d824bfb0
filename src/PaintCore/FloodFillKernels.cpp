#include "PaintCore/FloodFillKernels.h"

#include <atomic>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define QV_FILL_WIDE 1
#endif

namespace qv::paint::FloodFillKernels {

namespace {

std::atomic<bool> baselineOnly{false};

/// The pixels of one mask word's set bits, from `base`, run by run.
void putRuns(std::uint8_t* base, std::uint64_t m, std::uint32_t word)
{
    while (m != 0) {
        const int start = std::countr_zero(m);
        const int length = std::countr_one(m >> start);
        for (int i = 0; i < length; ++i)
            std::memcpy(base + (start + i) * 4, &word, 4);
        m = start + length >= 64 ? 0 : m & (~std::uint64_t(0) << (start + length));
    }
}

/// The bits of a row's last mask word that stand for pixels.
std::uint64_t lastWordBits(qint64 w)
{
    return w % 64 != 0 ? (std::uint64_t(1) << (w % 64)) - 1 : ~std::uint64_t(0);
}

template <bool Fill>
bool markRowBaseline(std::uint8_t* row, qint64 w, std::uint32_t word, std::uint64_t* mask,
                     const std::uint64_t* previous, std::uint32_t fillWord)
{
    std::uint64_t differ = previous ? 0 : 1;
    qint64 x = 0;
    qint64 k = 0;
#if defined(__SSE2__)
    // Sixteen pixels at a time: four compares packed down to one byte per pixel, one bit each; the pixels that
    // matched take the fill colour under their compare's lanes.
    const __m128i t = _mm_set1_epi32(int(word));
    const __m128i f = _mm_set1_epi32(int(fillWord));
    const auto sixteen = [&](std::uint8_t* p) -> std::uint64_t {
        __m128i eq[4];
        for (int i = 0; i < 4; ++i) {
            auto* at = reinterpret_cast<__m128i*>(p + 16 * i);
            const __m128i v = _mm_loadu_si128(at);
            eq[i] = _mm_cmpeq_epi32(v, t);
            if constexpr (Fill)
                _mm_storeu_si128(at, _mm_or_si128(_mm_and_si128(eq[i], f), _mm_andnot_si128(eq[i], v)));
        }
        const __m128i low = _mm_packs_epi32(eq[0], eq[1]);
        const __m128i high = _mm_packs_epi32(eq[2], eq[3]);
        return std::uint32_t(_mm_movemask_epi8(_mm_packs_epi16(low, high)));
    };
    for (; x + 64 <= w; x += 64, ++k) {
        std::uint8_t* p = row + x * 4;
        const std::uint64_t bits = sixteen(p) | sixteen(p + 64) << 16 | sixteen(p + 128) << 32 | sixteen(p + 192) << 48;
        mask[k] = bits;
        if (previous)
            differ |= bits ^ previous[k];
    }
#endif
    std::uint64_t bits = 0;
    for (; x < w; ++x) {
        std::uint8_t* at = row + x * 4;
        std::uint32_t v;
        std::memcpy(&v, at, 4);
        const bool match = v == word;
        if (Fill && match)
            std::memcpy(at, &fillWord, 4);
        bits |= std::uint64_t(match) << (x & 63);
        if ((x & 63) == 63) {
            mask[k] = bits;
            if (previous)
                differ |= bits ^ previous[k];
            ++k;
            bits = 0;
        }
    }
    if (w & 63) {
        mask[k] = bits;
        if (previous)
            differ |= bits ^ previous[k];
    }
    return differ == 0;
}

#if defined(__SSE2__)
/// For each four bits, the four pixel lanes they pick.
struct alignas(16) LaneMasks {
    std::uint32_t lanes[16][4];
};
constexpr LaneMasks kLaneMasks = [] {
    LaneMasks m{};
    for (int n = 0; n < 16; ++n)
        for (int i = 0; i < 4; ++i)
            m.lanes[n][i] = (n >> i) & 1 ? ~std::uint32_t(0) : 0;
    return m;
}();
#endif

/// Whole words of the mask go four pixels at a time, each blended with the colour under the lanes its bits pick,
/// so that no run is a branch; the row's last, partial word run by run.
void fillMaskedBaseline(std::uint8_t* bytes, qint64 w, qint64 top, qint64 bottom, const std::uint64_t* mask,
                        std::uint32_t word)
{
    const qint64 whole = w / 64;
#if defined(__SSE2__)
    const __m128i fill = _mm_set1_epi32(int(word));
#endif
    for (qint64 y = top; y < bottom; ++y) {
        std::uint8_t* row = bytes + y * w * 4;
        for (qint64 k = 0; k < whole; ++k) {
            std::uint8_t* base = row + k * 64 * 4;
            const std::uint64_t m = mask[k];
            if (m == 0)
                continue;
#if defined(__SSE2__)
            for (int g = 0; g < 16; ++g) {
                const __m128i pick =
                    _mm_load_si128(reinterpret_cast<const __m128i*>(kLaneMasks.lanes[(m >> (4 * g)) & 15]));
                auto* at = reinterpret_cast<__m128i*>(base + 16 * g);
                const __m128i pixels = _mm_loadu_si128(at);
                _mm_storeu_si128(at, _mm_or_si128(_mm_and_si128(pick, fill), _mm_andnot_si128(pick, pixels)));
            }
#else
            putRuns(base, m, word);
#endif
        }
        if (w % 64 != 0)
            putRuns(row + whole * 64 * 4, mask[whole] & lastWordBits(w), word);
    }
}

#if defined(QV_FILL_WIDE)
// Sixteen pixels a compare, whose result is the mask's sixteen bits itself and, as a store's lane mask, writes the
// fill colour to exactly the matching pixels: no blend, no read of what a store leaves. The row's end is a lane mask
// too, so no pixel past it is read or written.

template <bool Fill>
[[gnu::target("avx512f")]] bool markRowWide(std::uint8_t* row, qint64 w, std::uint32_t word, std::uint64_t* mask,
                                            const std::uint64_t* previous, std::uint32_t fillWord)
{
    const __m512i t = _mm512_set1_epi32(int(word));
    const __m512i f = _mm512_set1_epi32(int(fillWord));
    std::uint64_t differ = previous ? 0 : 1;
    const qint64 whole = w / 64;
    for (qint64 k = 0; k < whole; ++k) {
        std::uint8_t* p = row + k * 256;
        std::uint64_t bits = 0;
        for (int g = 0; g < 4; ++g) {
            const __mmask16 eq = _mm512_cmpeq_epi32_mask(_mm512_loadu_si512(p + 64 * g), t);
            if constexpr (Fill)
                _mm512_mask_storeu_epi32(p + 64 * g, eq, f);
            bits |= std::uint64_t(eq) << (16 * g);
        }
        mask[k] = bits;
        if (previous)
            differ |= bits ^ previous[k];
    }
    if (w % 64 != 0) {
        std::uint64_t bits = 0;
        for (qint64 x = whole * 64; x < w; x += 16) {
            const __mmask16 live = w - x >= 16 ? __mmask16(0xffff) : __mmask16((1u << (w - x)) - 1);
            std::uint8_t* p = row + x * 4;
            const __mmask16 eq = _mm512_mask_cmpeq_epi32_mask(live, _mm512_maskz_loadu_epi32(live, p), t);
            if constexpr (Fill)
                _mm512_mask_storeu_epi32(p, eq, f);
            bits |= std::uint64_t(eq) << (x - whole * 64);
        }
        mask[whole] = bits;
        if (previous)
            differ |= bits ^ previous[whole];
    }
    return differ == 0;
}

[[gnu::target("avx512f")]] void fillMaskedWide(std::uint8_t* bytes, qint64 w, qint64 top, qint64 bottom,
                                               const std::uint64_t* mask, std::uint32_t word)
{
    const __m512i f = _mm512_set1_epi32(int(word));
    const qint64 words = (w + 63) / 64;
    const std::uint64_t last = lastWordBits(w);
    for (qint64 y = top; y < bottom; ++y) {
        std::uint8_t* row = bytes + y * w * 4;
        for (qint64 k = 0; k < words; ++k) {
            const std::uint64_t m = k + 1 == words ? mask[k] & last : mask[k];
            if (m == 0)
                continue;
            std::uint8_t* p = row + k * 256;
            for (int g = 0; g < 4; ++g)
                if (const auto pick = __mmask16(m >> (16 * g)); pick != 0)
                    _mm512_mask_storeu_epi32(p + 64 * g, pick, f);
        }
    }
}

bool wide()
{
    static const bool has = __builtin_cpu_supports("avx512f");
    return has && !baselineOnly.load(std::memory_order_relaxed);
}
#endif

}  // namespace

void use(Instructions instructions)
{
    baselineOnly.store(instructions == Instructions::baseline, std::memory_order_relaxed);
}

bool markRow(std::uint8_t* row, qint64 w, std::uint32_t word, std::uint64_t* mask, const std::uint64_t* previous,
             const std::uint32_t* fillWord)
{
#if defined(QV_FILL_WIDE)
    if (wide())
        return fillWord ? markRowWide<true>(row, w, word, mask, previous, *fillWord)
                        : markRowWide<false>(row, w, word, mask, previous, 0);
#endif
    return fillWord ? markRowBaseline<true>(row, w, word, mask, previous, *fillWord)
                    : markRowBaseline<false>(row, w, word, mask, previous, 0);
}

void fillMasked(std::uint8_t* bytes, qint64 w, qint64 top, qint64 bottom, const std::uint64_t* mask, std::uint32_t word)
{
#if defined(QV_FILL_WIDE)
    if (wide())
        return fillMaskedWide(bytes, w, top, bottom, mask, word);
#endif
    fillMaskedBaseline(bytes, w, top, bottom, mask, word);
}

}  // namespace qv::paint::FloodFillKernels
