#pragma once

#include <array>

#include <QHashFunctions>
#include <QString>

namespace qv::paint {

/// The style of text typed with the text tool. Sizes are canvas pixels: 16 draws 16-pixel type at every zoom.
struct TextOptions {
    /// Handed to the font system as it is.
    QString fontName = QStringLiteral("Helvetica");
    double fontSize = 16;
    bool isBold = false;
    bool isItalic = false;
    bool isUnderlined = false;
    /// Only the glyphs are drawn; otherwise the box is first filled with the background colour.
    bool isTransparent = false;

    /// The sizes the size box offers, smallest first.
    static constexpr std::array<double, 16> fontSizes{8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72};

    bool operator==(const TextOptions&) const = default;
};

inline size_t qHash(const TextOptions& o, size_t seed = 0) noexcept
{
    return qHashMulti(seed, o.fontName, o.fontSize, o.isBold, o.isItalic, o.isUnderlined, o.isTransparent);
}

}  // namespace qv::paint
