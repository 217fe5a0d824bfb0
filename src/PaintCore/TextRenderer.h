#pragma once

#include <cstdint>
#include <span>

#include <QString>
#include <QtGlobal>

#include "PaintCore/RGBA.h"
#include "PaintCore/TextOptions.h"

namespace qv::paint {

/// A text layout engine that draws into memory. Implemented beside this library by a target that may use the
/// platform's fonts; the text tool decides everything else.
class TextRenderer {
public:
    TextRenderer() = default;
    TextRenderer(const TextRenderer&) = delete;
    TextRenderer& operator=(const TextRenderer&) = delete;
    virtual ~TextRenderer() = default;

    /// Lays the text out from the top-left of a width × height area with no margin, wrapping lines at the
    /// width and leaving out lines that do not fit the height, in the options' font, size (positive and
    /// finite), bold, italic and underline, and draws it in `foreground` (straight alpha) over `pixels`:
    /// premultiplied bytes r, g, b, a, width × 4 per row, row 0 at the top. False when it could not draw.
    virtual bool draw(const QString& text, const TextOptions& options, RGBA foreground, std::span<std::uint8_t> pixels,
                      qint64 width, qint64 height) const = 0;
};

}  // namespace qv::paint
