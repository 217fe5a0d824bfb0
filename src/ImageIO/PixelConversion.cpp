#include "ImageIO/PixelConversion.h"

#include <algorithm>

namespace qv::image::pixelconversion {

namespace {

inline unsigned pm(unsigned v, unsigned a)
{
    if (a == 255)
        return v;
    if (a == 0)
        return 0;
    return (v * a + 127) / 255;
}

}  // namespace

std::vector<std::uint8_t> straightFromPremultiplied(const std::uint8_t* rows, qint64 width, qint64 height,
                                                    qint64 stride)
{
    std::vector<std::uint8_t> out(size_t(width * height * 4));
    std::uint8_t* o = out.data();
    for (qint64 y = 0; y < height; ++y) {
        const std::uint8_t* p = rows + y * stride;
        for (qint64 x = 0; x < width; ++x, p += 4, o += 4) {
            const unsigned a = p[3];
            if (a == 255) {
                std::copy_n(p, 4, o);
            } else if (a == 0) {
                o[0] = o[1] = o[2] = o[3] = 0;
            } else {
                for (int c = 0; c < 3; ++c)
                    o[c] = std::uint8_t(std::min(255u, (p[c] * 255u + a / 2) / a));
                o[3] = std::uint8_t(a);
            }
        }
    }
    return out;
}

std::vector<std::uint8_t> premultiplied(std::span<const std::uint8_t> straight)
{
    std::vector<std::uint8_t> out(straight.begin(), straight.end());
    premultiply(out);
    return out;
}

std::vector<std::uint8_t> flattenedOverWhite(std::span<const std::uint8_t> straight)
{
    std::vector<std::uint8_t> out(straight.begin(), straight.end());
    flattenOverWhite(out);
    return out;
}

void premultiply(std::span<std::uint8_t> out)
{
    for (size_t i = 0; i + 3 < out.size(); i += 4) {
        const unsigned a = out[i + 3];
        if (a == 255)
            continue;
        for (int c = 0; c < 3; ++c)
            out[i + c] = std::uint8_t(pm(out[i + c], a));
    }
}

void flattenOverWhite(std::span<std::uint8_t> out)
{
    for (size_t i = 0; i + 3 < out.size(); i += 4) {
        const unsigned a = out[i + 3];
        for (int c = 0; c < 3; ++c)
            out[i + c] = std::uint8_t(std::min(255u, pm(out[i + c], a) + (255 - a)));
        out[i + 3] = 255;
    }
}

}  // namespace qv::image::pixelconversion
