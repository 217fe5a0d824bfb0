#include "PaintText/QtTextRenderer.h"

#include <limits>

#include <QFont>
#include <QFontDatabase>
#include <QImage>
#include <QPainter>
#include <QTextLayout>
#include <QTextOption>

namespace qv::painttext {

namespace {

/// 72 dots per inch: one point is one canvas pixel.
constexpr int kDotsPerMeterAt72 = 2835;

bool hasFace(const QString& family, bool bold, bool italic)
{
    const QStringList styles = QFontDatabase::styles(family);
    for (const QString& style : styles) {
        // An oblique face serves as the italic one, as it does in the font configuration.
        const QFont face = QFontDatabase::font(family, style, 12);
        if (face.bold() == bold && (face.style() != QFont::StyleNormal) == italic)
            return true;
    }
    return false;
}

/// Hard line breaks as the layout engine understands them.
QString withLineSeparators(QString text)
{
    text.replace(QStringLiteral("\r\n"), QString(QChar::LineSeparator));
    text.replace(QLatin1Char('\r'), QChar::LineSeparator);
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    text.replace(QChar::ParagraphSeparator, QChar::LineSeparator);
    return text;
}

}  // namespace

QFont QtTextRenderer::font(const paint::TextOptions& options)
{
    const QString family = QFontDatabase::hasFamily(options.fontName) ? options.fontName : pinnedFamily();
    QFont f(family);
    f.setStyleStrategy(QFont::PreferAntialias);
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setPointSizeF(options.fontSize);
    // A family without the face keeps the plain one instead of a synthesized slant or weight.
    if ((options.isBold || options.isItalic) && hasFace(family, options.isBold, options.isItalic)) {
        f.setBold(options.isBold);
        f.setItalic(options.isItalic);
    }
    f.setUnderline(options.isUnderlined);
    return f;
}

bool QtTextRenderer::draw(const QString& text, const paint::TextOptions& options, paint::RGBA foreground,
                          std::span<std::uint8_t> pixels, qint64 width, qint64 height) const
{
    if (width <= 0 || height <= 0 || width > std::numeric_limits<int>::max() / 4
        || height > std::numeric_limits<int>::max() || qint64(pixels.size()) < width * height * 4)
        return false;
    if (text.isEmpty())
        return true;
    // Format_RGBA8888_Premultiplied is bytes r, g, b, a in memory on every byte order.
    QImage image(pixels.data(), int(width), int(height), qsizetype(width) * 4, QImage::Format_RGBA8888_Premultiplied);
    if (image.isNull())
        return false;
    image.setDotsPerMeterX(kDotsPerMeterAt72);
    image.setDotsPerMeterY(kDotsPerMeterAt72);

    QTextLayout layout(withLineSeparators(text), font(options), &image);
    QTextOption wrapping;
    wrapping.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(wrapping);
    int fitting = 0;
    qreal y = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(qreal(width));
        line.setPosition(QPointF(0, y));
        y += line.height();
        // Lines that do not wholly fit the box are not drawn, nor is anything after them.
        if (y > qreal(height))
            break;
        ++fitting;
    }
    layout.endLayout();

    QPainter painter(&image);
    if (!painter.isActive())
        return false;
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setPen(QColor(foreground.r, foreground.g, foreground.b, foreground.a));
    for (int i = 0; i < fitting; ++i)
        layout.lineAt(i).draw(&painter, QPointF(0, 0));
    return painter.end();
}

}  // namespace qv::painttext
