#include "PaintCore/TextBox.h"

namespace qv::paint {

TextBox::TextBox(const PixelRect& rect, QString text, TextOptions options)
    : rect(rect), text(std::move(text)), options(std::move(options))
{
}

TextBox::TextBox(const PixelRect& rect, QString text, QString fontName, double fontSize, bool isBold, bool isItalic,
                 bool isUnderlined, bool isTransparent)
    : rect(rect),
      text(std::move(text)), options{std::move(fontName), fontSize, isBold, isItalic, isUnderlined, isTransparent}
{
}

}  // namespace qv::paint
