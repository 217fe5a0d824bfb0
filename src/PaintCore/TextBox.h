#pragma once

#include <QHashFunctions>
#include <QString>

#include "PaintCore/PixelRect.h"
#include "PaintCore/TextOptions.h"

namespace qv::paint {

/// Text to draw into the canvas: the box in canvas pixels, the text with its line breaks, and its style.
struct TextBox {
    PixelRect rect;
    QString text;
    TextOptions options;

    TextBox() = default;
    TextBox(const PixelRect& rect, QString text, TextOptions options);
    TextBox(const PixelRect& rect, QString text, QString fontName, double fontSize, bool isBold, bool isItalic,
            bool isUnderlined, bool isTransparent);

    // The style's fields, read and written through the box.
    const QString& fontName() const { return options.fontName; }
    void setFontName(const QString& name) { options.fontName = name; }
    double fontSize() const { return options.fontSize; }
    void setFontSize(double size) { options.fontSize = size; }
    bool isBold() const { return options.isBold; }
    void setBold(bool on) { options.isBold = on; }
    bool isItalic() const { return options.isItalic; }
    void setItalic(bool on) { options.isItalic = on; }
    bool isUnderlined() const { return options.isUnderlined; }
    void setUnderlined(bool on) { options.isUnderlined = on; }
    bool isTransparent() const { return options.isTransparent; }
    void setTransparent(bool on) { options.isTransparent = on; }

    bool operator==(const TextBox&) const = default;
};

inline size_t qHash(const TextBox& b, size_t seed = 0) noexcept
{
    return qHashMulti(seed, b.rect, b.text, b.options);
}

}  // namespace qv::paint
