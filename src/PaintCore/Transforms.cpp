#include "PaintCore/Transforms.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

namespace qv::paint {

namespace {

/// x rounded half away from zero, for 0 ≤ x < 2^52: exactly std::round, without the library call that the
/// baseline instruction set needs for it.
inline double roundedNonNegative(double x)
{
    const double whole = double(qint64(x));
    // Added as a number rather than chosen by a branch: the halves of image data follow no pattern.
    return whole + double(int(x - whole >= 0.5));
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
    struct Tap {
        qint64 i0, i1;
        double f;
    };
    const auto taps = [](qint64 source, qint64 target) {
        std::vector<Tap> out(static_cast<size_t>(target));
        const double ratio = double(source) / double(target);
        for (qint64 i = 0; i < target; ++i) {
            const double s = std::clamp(ratio * (double(i) + 0.5) - 0.5, 0.0, double(source - 1));
            const qint64 i0 = qint64(s);
            out[size_t(i)] = {i0, std::min(i0 + 1, source - 1), s - double(i0)};
        }
        return out;
    };
    const std::vector<Tap> columns = taps(w, targetWidth);
    const std::vector<Tap> rows = taps(h, targetHeight);

    // alpha / 255 for every alpha, the same doubles the division gives.
    std::array<double, 256> unit{};
    std::array<double, 256> byte{};
    for (int a = 0; a < 256; ++a) {
        unit[size_t(a)] = a / 255.0;
        byte[size_t(a)] = a;
    }

    std::vector<std::uint8_t> out(size_t(targetWidth * targetHeight) * 4);
    canvas.withUnsafePixelBytes([&](std::span<const std::uint8_t> in) {
        const std::uint8_t* src = in.data();
        // Exact premultiplication: rounding it to whole bytes first would shift every translucent colour,
        // even in a uniform area that the scale should leave alone.
        std::uint8_t* dst = out.data();
        for (qint64 i = 0; i < targetHeight; ++i) {
            const Tap& ty = rows[size_t(i)];
            const std::uint8_t* row0 = src + ty.i0 * w * 4;
            const std::uint8_t* row1 = src + ty.i1 * w * 4;
            for (qint64 j = 0; j < targetWidth; ++j, dst += 4) {
                const Tap& tx = columns[size_t(j)];
                const std::uint8_t* p00 = row0 + tx.i0 * 4;
                const std::uint8_t* p10 = row0 + tx.i1 * 4;
                const std::uint8_t* p01 = row1 + tx.i0 * 4;
                const std::uint8_t* p11 = row1 + tx.i1 * 4;
                const double w00 = (1 - ty.f) * (1 - tx.f), w10 = (1 - ty.f) * tx.f;
                const double w01 = ty.f * (1 - tx.f), w11 = ty.f * tx.f;
                const double a = w00 * p00[3] + w10 * p10[3] + w01 * p01[3] + w11 * p11[3];
                const double roundedA = roundedNonNegative(a);
                if (roundedA < 1) {
                    std::memset(dst, 0, 4);
                    continue;
                }
                const double u00 = unit[p00[3]], u10 = unit[p10[3]], u01 = unit[p01[3]], u11 = unit[p11[3]];
                const double inverseA = 1 / a;
                std::array<double, 3> product{};
                std::array<double, 3> value{};
                bool nearHalf = false;
                for (int c = 0; c < 3; ++c) {
                    const double sum = w00 * (byte[p00[c]] * u00) + w10 * (byte[p10[c]] * u10)
                                       + w01 * (byte[p01[c]] * u01) + w11 * (byte[p11[c]] * u11);
                    product[size_t(c)] = sum * 255;
                    value[size_t(c)] = product[size_t(c)] * inverseA;
                    const double fraction = value[size_t(c)] - double(qint64(value[size_t(c)]));
                    nearHalf |= std::abs(fraction - 0.5) <= 1e-9;
                }
                // One division per pixel: each product is within 1e-12 of its quotient, so it rounds the same way
                // unless it lies next to a half, where the quotients themselves decide.
                if (nearHalf)
                    for (size_t c = 0; c < 3; ++c)
                        value[c] = product[c] / a;
                for (size_t c = 0; c < 3; ++c)
                    dst[c] = std::uint8_t(std::min(roundedNonNegative(value[c]), 255.0));
                dst[3] = std::uint8_t(std::min(roundedA, 255.0));
            }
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
