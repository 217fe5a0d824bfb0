#include "PaintCore/Transforms.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace qv::paint {

namespace {

/// One source index pair of the bilinear rule and its weights: 1 − f for the first, f for the second.
struct SmoothTap {
    qint64 i0, i1;
    std::array<double, 2> weight;
};

/// One target row of the smooth scale from two source rows. Every variant computes the plain rule's doubles in
/// its order (premultiply by alpha / 255, weigh, add the four taps, multiply by 255, divide by alpha) and rounds
/// half away from zero, so all give the same bytes.
using SmoothRowFunction = void (*)(const std::uint8_t* row0, const std::uint8_t* row1, std::array<double, 2> wy,
                                   const std::vector<SmoothTap>& columns, std::uint8_t* dst);

/// alpha / 255 for every alpha, the same doubles the division gives.
const std::array<double, 256>& unitAlpha()
{
    static const std::array<double, 256> table = [] {
        std::array<double, 256> t{};
        for (int a = 0; a < 256; ++a)
            t[size_t(a)] = a / 255.0;
        return t;
    }();
    return table;
}

/// The red, green and blue multipliers of a pixel of each alpha and 1 for its alpha, which the rule weighs
/// as it stands.
struct alignas(32) Premultiplier {
    std::array<double, 4> lanes;
};

const std::array<Premultiplier, 256>& premultipliers()
{
    static const std::array<Premultiplier, 256> table = [] {
        std::array<Premultiplier, 256> t{};
        for (size_t a = 0; a < 256; ++a) {
            const double u = unitAlpha()[a];
            t[a].lanes = {u, u, u, 1.0};
        }
        return t;
    }();
    return table;
}

/// Four channels of the rule's result: zero when the alpha rounds below 1.
inline std::uint32_t clearedUnlessOpaqueEnough(std::uint32_t pixel)
{
    return (pixel >> 24) == 0 ? 0 : pixel;
}

#if defined(__SSE2__)
inline void smoothRowSse2(const std::uint8_t* row0, const std::uint8_t* row1, std::array<double, 2> wy,
                          const std::vector<SmoothTap>& columns, std::uint8_t* dst)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128d one = _mm_set1_pd(1.0), half = _mm_set1_pd(0.5), byteMax = _mm_set1_pd(255.0);
    const __m128d scaleBA = _mm_set_pd(1.0, 255.0);
    const __m128d top = _mm_set1_pd(wy[0]), bottom = _mm_set1_pd(wy[1]);
    const Premultiplier* premultiplier = premultipliers().data();
    // (r, g) and (b, a) of one tap, premultiplied and weighed.
    const auto tap = [&](const std::uint8_t* p, __m128d weight, __m128d& rg, __m128d& ba) {
        std::int32_t word;
        std::memcpy(&word, p, 4);
        const __m128i v = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(word), zero), zero);
        const double* u = premultiplier[p[3]].lanes.data();
        rg = _mm_mul_pd(weight, _mm_mul_pd(_mm_cvtepi32_pd(v), _mm_load_pd(u)));
        ba = _mm_mul_pd(weight, _mm_mul_pd(_mm_cvtepi32_pd(_mm_shuffle_epi32(v, 0x4E)), _mm_load_pd(u + 2)));
    };
    // Rounded half away from zero: the truncation plus one where the rest is at least a half; exact below 2^31.
    const auto rounded = [&](__m128d v) {
        const __m128i whole = _mm_cvttpd_epi32(v);
        const __m128d up = _mm_and_pd(_mm_cmpge_pd(_mm_sub_pd(v, _mm_cvtepi32_pd(whole)), half), one);
        return _mm_cvttpd_epi32(_mm_add_pd(_mm_cvtepi32_pd(whole), up));
    };
    for (const SmoothTap& tx : columns) {
        const __m128d wx = _mm_loadu_pd(tx.weight.data());
        const __m128d wTop = _mm_mul_pd(top, wx), wBottom = _mm_mul_pd(bottom, wx);
        __m128d rg, ba, rgNext, baNext;
        tap(row0 + tx.i0 * 4, _mm_unpacklo_pd(wTop, wTop), rg, ba);
        tap(row0 + tx.i1 * 4, _mm_unpackhi_pd(wTop, wTop), rgNext, baNext);
        rg = _mm_add_pd(rg, rgNext);
        ba = _mm_add_pd(ba, baNext);
        tap(row1 + tx.i0 * 4, _mm_unpacklo_pd(wBottom, wBottom), rgNext, baNext);
        rg = _mm_add_pd(rg, rgNext);
        ba = _mm_add_pd(ba, baNext);
        tap(row1 + tx.i1 * 4, _mm_unpackhi_pd(wBottom, wBottom), rgNext, baNext);
        rg = _mm_add_pd(rg, rgNext);
        ba = _mm_add_pd(ba, baNext);
        // Divided by (a, a) and (a, 1): a zero alpha gives no number here, but its pixel is cleared below.
        const __m128d valueRG = _mm_div_pd(_mm_mul_pd(rg, byteMax), _mm_unpackhi_pd(ba, ba));
        const __m128d valueBA = _mm_div_pd(_mm_mul_pd(ba, scaleBA), _mm_unpackhi_pd(ba, one));
        // Saturating packs clamp to 0 ... 255.
        const __m128i words = _mm_unpacklo_epi64(rounded(valueRG), rounded(valueBA));
        const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(words, zero), zero);
        const std::uint32_t pixel = clearedUnlessOpaqueEnough(std::uint32_t(_mm_cvtsi128_si32(bytes)));
        std::memcpy(dst, &pixel, 4);
        dst += 4;
    }
}
#endif

#if defined(__x86_64__) && defined(__GNUC__)
// Without fma on purpose: fused multiply-adds would round differently from the plain rule.
__attribute__((target("avx2"))) inline __m256d weighedTapAvx2(const std::uint8_t* p, __m128d weight,
                                                              const Premultiplier* premultiplier)
{
    std::int32_t word;
    std::memcpy(&word, p, 4);
    const __m256d v = _mm256_cvtepi32_pd(_mm_cvtepu8_epi32(_mm_cvtsi32_si128(word)));
    return _mm256_mul_pd(_mm256_broadcastsd_pd(weight),
                         _mm256_mul_pd(v, _mm256_load_pd(premultiplier[p[3]].lanes.data())));
}

__attribute__((target("avx2"))) void smoothRowAvx2(const std::uint8_t* row0, const std::uint8_t* row1,
                                                   std::array<double, 2> wy, const std::vector<SmoothTap>& columns,
                                                   std::uint8_t* dst)
{
    const __m256d one = _mm256_set1_pd(1.0), half = _mm256_set1_pd(0.5);
    const __m256d scale = _mm256_set_pd(1.0, 255.0, 255.0, 255.0);
    const __m128d top = _mm_set1_pd(wy[0]), bottom = _mm_set1_pd(wy[1]);
    const Premultiplier* premultiplier = premultipliers().data();
    for (const SmoothTap& tx : columns) {
        const __m128d wx = _mm_loadu_pd(tx.weight.data());
        const __m128d wTop = _mm_mul_pd(top, wx), wBottom = _mm_mul_pd(bottom, wx);
        __m256d sum = weighedTapAvx2(row0 + tx.i0 * 4, wTop, premultiplier);
        sum = _mm256_add_pd(sum, weighedTapAvx2(row0 + tx.i1 * 4, _mm_unpackhi_pd(wTop, wTop), premultiplier));
        sum = _mm256_add_pd(sum, weighedTapAvx2(row1 + tx.i0 * 4, wBottom, premultiplier));
        sum = _mm256_add_pd(sum, weighedTapAvx2(row1 + tx.i1 * 4, _mm_unpackhi_pd(wBottom, wBottom), premultiplier));
        // Divided by (a, a, a, 1); a zero alpha gives no number here, but its pixel is cleared below.
        const __m256d divisor = _mm256_blend_pd(_mm256_permute4x64_pd(sum, 0xFF), one, 0x8);
        const __m256d value = _mm256_div_pd(_mm256_mul_pd(sum, scale), divisor);
        const __m128i whole = _mm256_cvttpd_epi32(value);
        const __m256d up =
            _mm256_and_pd(_mm256_cmp_pd(_mm256_sub_pd(value, _mm256_cvtepi32_pd(whole)), half, _CMP_GE_OQ), one);
        const __m128i words = _mm256_cvttpd_epi32(_mm256_add_pd(_mm256_cvtepi32_pd(whole), up));
        const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(words, words), _mm_setzero_si128());
        const std::uint32_t pixel = clearedUnlessOpaqueEnough(std::uint32_t(_mm_cvtsi128_si32(bytes)));
        std::memcpy(dst, &pixel, 4);
        dst += 4;
    }
}
#endif

/// The rule as it stands, for targets without the vector forms.
[[maybe_unused]] void smoothRowPlain(const std::uint8_t* row0, const std::uint8_t* row1, std::array<double, 2> wy,
                                     const std::vector<SmoothTap>& columns, std::uint8_t* dst)
{
    const auto& unit = unitAlpha();
    for (const SmoothTap& tx : columns) {
        const std::array<const std::uint8_t*, 4> p{row0 + tx.i0 * 4, row0 + tx.i1 * 4, row1 + tx.i0 * 4,
                                                   row1 + tx.i1 * 4};
        const std::array<double, 4> weight{wy[0] * tx.weight[0], wy[0] * tx.weight[1], wy[1] * tx.weight[0],
                                           wy[1] * tx.weight[1]};
        double a = 0;
        for (size_t k = 0; k < 4; ++k)
            a += weight[k] * p[k][3];
        const double roundedA = std::round(a);
        if (roundedA < 1) {
            std::memset(dst, 0, 4);
        } else {
            for (size_t c = 0; c < 3; ++c) {
                double sum = 0;
                for (size_t k = 0; k < 4; ++k)
                    sum += weight[k] * (p[k][c] * unit[p[k][3]]);
                dst[c] = std::uint8_t(std::min(std::round(sum * 255 / a), 255.0));
            }
            dst[3] = std::uint8_t(std::min(roundedA, 255.0));
        }
        dst += 4;
    }
}

SmoothRowFunction pickSmoothRow()
{
#if defined(__x86_64__) && defined(__GNUC__)
    if (__builtin_cpu_supports("avx2"))
        return smoothRowAvx2;
#endif
#if defined(__SSE2__)
    return smoothRowSse2;
#else
    return smoothRowPlain;
#endif
}

/// Builds a canvas from freshly made bytes; an unchanged copy should the bytes be refused.
Canvas adopt(const Canvas& input, qint64 width, qint64 height, std::vector<std::uint8_t> bytes)
{
    if (auto made = Canvas::fromBytes(width, height, std::move(bytes)))
        return std::move(*made);
    return input.clone();
}

/// A pixel-by-pixel remap in one pass over the target: `source(x, y)` gives the source pixel of target (x, y).
template <class Source>
Canvas remap(const Canvas& input, qint64 width, qint64 height, Source source)
{
    std::vector<std::uint8_t> out(size_t(width * height) * 4);
    input.withUnsafePixelBytes([&](std::span<const std::uint8_t> in) {
        const qint64 sourceWidth = input.width();
        std::uint8_t* dst = out.data();
        for (qint64 y = 0; y < height; ++y)
            for (qint64 x = 0; x < width; ++x, dst += 4) {
                const auto [sx, sy] = source(x, y);
                std::memcpy(dst, in.data() + (sy * sourceWidth + sx) * 4, 4);
            }
    });
    return adopt(input, width, height, std::move(out));
}

}  // namespace

bool Transforms::isAcceptableSize(PixelSize size)
{
    return size.width >= 1 && size.width <= PixelSize::maxSide && size.height >= 1 && size.height <= PixelSize::maxSide
           && size.width * size.height <= PixelSize::maxArea;
}

Canvas Transforms::resizeCanvas(const Canvas& canvas, PixelSize size, Anchor anchor, RGBA fill)
{
    if (!isAcceptableSize(size))
        return canvas.clone();
    Canvas result(size.width, size.height, fill);
    const qint64 ox = anchor == Anchor::center ? (size.width - canvas.width()) / 2 : 0;
    const qint64 oy = anchor == Anchor::center ? (size.height - canvas.height()) / 2 : 0;
    const PixelRect clip = PixelRect{ox, oy, canvas.width(), canvas.height()}.clamped(result.bounds());
    if (clip.isEmpty())
        return result;
    result.paste(canvas.copy({clip.x - ox, clip.y - oy, clip.width, clip.height}), clip);
    return result;
}

Canvas Transforms::rotate(const Canvas& canvas, int degrees)
{
    int d = degrees % 360;
    if (d < 0)
        d += 360;
    switch (d) {
    case 90:
        return quarterTurn(canvas, true);
    case 180:
        return halfTurn(canvas);
    case 270:
        return quarterTurn(canvas, false);
    default:
        return canvas.clone();
    }
}

Canvas Transforms::quarterTurn(const Canvas& canvas, bool clockwise)
{
    const qint64 w = canvas.width(), h = canvas.height();
    // Target (X, Y) of a w × h source turned into h × w.
    if (clockwise)
        return remap(canvas, h, w, [&](qint64 x, qint64 y) { return std::pair{y, h - 1 - x}; });
    return remap(canvas, h, w, [&](qint64 x, qint64 y) { return std::pair{w - 1 - y, x}; });
}

Canvas Transforms::halfTurn(const Canvas& canvas)
{
    const qint64 w = canvas.width(), h = canvas.height();
    return remap(canvas, w, h, [&](qint64 x, qint64 y) { return std::pair{w - 1 - x, h - 1 - y}; });
}

Canvas Transforms::flip(const Canvas& canvas, bool horizontal)
{
    const qint64 w = canvas.width(), h = canvas.height();
    if (horizontal)
        return remap(canvas, w, h, [&](qint64 x, qint64 y) { return std::pair{w - 1 - x, y}; });
    std::vector<std::uint8_t> out(size_t(w * h) * 4);
    canvas.withUnsafePixelBytes([&](std::span<const std::uint8_t> in) {
        for (qint64 y = 0; y < h; ++y)
            std::memcpy(out.data() + y * w * 4, in.data() + (h - 1 - y) * w * 4, size_t(w) * 4);
    });
    return adopt(canvas, w, h, std::move(out));
}

Canvas Transforms::scale(const Canvas& canvas, PixelSize size, bool smooth)
{
    if (!isAcceptableSize(size))
        return canvas.clone();
    return smooth ? scaleSmooth(canvas, size.width, size.height) : scaleNearest(canvas, size.width, size.height);
}

Canvas Transforms::scaleNearest(const Canvas& canvas, qint64 targetWidth, qint64 targetHeight)
{
    const qint64 w = canvas.width(), h = canvas.height();
    std::vector<qint64> columns(static_cast<size_t>(targetWidth));
    for (qint64 j = 0; j < targetWidth; ++j)
        columns[size_t(j)] = std::min(j * w / targetWidth, w - 1);
    return remap(canvas, targetWidth, targetHeight, [&](qint64 x, qint64 y) {
        return std::pair{columns[size_t(x)], std::min(y * h / targetHeight, h - 1)};
    });
}

Canvas Transforms::scaleSmooth(const Canvas& canvas, qint64 targetWidth, qint64 targetHeight)
{
    const qint64 w = canvas.width(), h = canvas.height();
    const auto taps = [](qint64 source, qint64 target) {
        std::vector<SmoothTap> out(static_cast<size_t>(target));
        const double ratio = double(source) / double(target);
        for (qint64 i = 0; i < target; ++i) {
            const double s = std::clamp(ratio * (double(i) + 0.5) - 0.5, 0.0, double(source - 1));
            const qint64 i0 = qint64(s);
            const double f = s - double(i0);
            out[size_t(i)] = {i0, std::min(i0 + 1, source - 1), {1 - f, f}};
        }
        return out;
    };
    const std::vector<SmoothTap> columns = taps(w, targetWidth);
    const std::vector<SmoothTap> rows = taps(h, targetHeight);

    std::vector<std::uint8_t> out(size_t(targetWidth * targetHeight) * 4);
    canvas.withUnsafePixelBytes([&](std::span<const std::uint8_t> in) {
        const std::uint8_t* src = in.data();
        const SmoothRowFunction smoothRow = pickSmoothRow();
        for (qint64 i = 0; i < targetHeight; ++i) {
            const SmoothTap& ty = rows[size_t(i)];
            smoothRow(src + ty.i0 * w * 4, src + ty.i1 * w * 4, ty.weight, columns, out.data() + i * targetWidth * 4);
        }
    });
    return adopt(canvas, targetWidth, targetHeight, std::move(out));
}

Canvas Transforms::crop(const Canvas& canvas, const PixelRect& rect)
{
    const PixelRect clip = rect.clamped(canvas.bounds());
    if (clip.isEmpty())
        return canvas.clone();
    return adopt(canvas, clip.width, clip.height, canvas.copyBytes(clip));
}

}  // namespace qv::paint
