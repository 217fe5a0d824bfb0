#include "PaintCore/TextTool.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "PaintCore/Canvas.h"
#include "PaintCore/PaintUndoStack.h"
#include "PaintCore/TextRenderer.h"

namespace qv::paint {

namespace {

void premultiply(RGBA c, std::uint8_t* out)
{
    if (c.a == 255) {
        std::memcpy(out, &c, 4);
        return;
    }
    if (c.a == 0) {
        std::memset(out, 0, 4);
        return;
    }
    const auto mul = [a = unsigned(c.a)](std::uint8_t v) { return std::uint8_t((a * v + 127) / 255); };
    out[0] = mul(c.r);
    out[1] = mul(c.g);
    out[2] = mul(c.b);
    out[3] = c.a;
}

RGBA unpremultiplied(const std::uint8_t* p)
{
    const unsigned a = p[3];
    if (a == 0)
        return RGBA::clear;
    if (a == 255)
        return {p[0], p[1], p[2], p[3]};
    const auto div = [a](std::uint8_t v) { return std::uint8_t(std::min(255u, (a / 2 + v * 255u) / a)); };
    return {div(p[0]), div(p[1]), div(p[2]), std::uint8_t(a)};
}

}  // namespace

PixelRect TextTool::rasterize(const TextBox& box, Canvas& canvas, PaintUndoStack& undo, RGBA color, RGBA background,
                              const TextRenderer& renderer)
{
    if (box.rect.isEmpty() || canvas.width() <= 0 || canvas.height() <= 0)
        return PixelRect::empty;
    const PixelRect clip = box.rect.clamped(canvas.bounds());
    if (clip.isEmpty())
        return PixelRect::empty;

    // The text is laid out in the clip, so a box reaching past the canvas wraps at the visible width.
    TextOptions options = box.options;
    if (!(options.fontSize > 0) || !std::isfinite(options.fontSize))
        options.fontSize = 1;

    std::vector<std::uint8_t> context;
    std::vector<std::uint8_t> seeded;
    if (box.options.isTransparent) {
        seeded = seed(canvas, clip);
        context = seeded;
    } else {
        context.resize(size_t(clip.width * clip.height) * 4);
        std::uint8_t fill[4];
        premultiply(background, fill);
        for (size_t i = 0; i < context.size(); i += 4)
            std::memcpy(context.data() + i, fill, 4);
    }
    if (!box.text.isEmpty() && !renderer.draw(box.text, options, color, context, clip.width, clip.height))
        return PixelRect::empty;
    if (box.options.isTransparent && !differs(context, seeded))
        return PixelRect::empty;

    undo.record(canvas, clip, undoLabel());
    write(context, clip, seeded, canvas);
    return clip;
}

std::vector<std::uint8_t> TextTool::seed(const Canvas& canvas, const PixelRect& clip)
{
    std::vector<std::uint8_t> bytes = canvas.copyBytes(clip);
    for (size_t i = 0; i < bytes.size(); i += 4)
        premultiply({bytes[i], bytes[i + 1], bytes[i + 2], bytes[i + 3]}, bytes.data() + i);
    return bytes;
}

bool TextTool::differs(std::span<const std::uint8_t> context, std::span<const std::uint8_t> seed)
{
    return context.size() != seed.size() || !std::equal(context.begin(), context.end(), seed.begin());
}

void TextTool::write(std::span<const std::uint8_t> context, const PixelRect& clip, std::span<const std::uint8_t> seed,
                     Canvas& canvas)
{
    const bool seeded = seed.size() == context.size();
    for (qint64 row = 0; row < clip.height; ++row) {
        for (qint64 column = 0; column < clip.width; ++column) {
            const size_t i = size_t(row * clip.width + column) * 4;
            if (i + 4 > context.size())
                return;
            // Untouched pixels keep their exact values, which a premultiplied round trip would not.
            if (seeded && std::memcmp(context.data() + i, seed.data() + i, 4) == 0)
                continue;
            canvas.setPixel(clip.x + column, clip.y + row, unpremultiplied(context.data() + i));
        }
    }
}

}  // namespace qv::paint
