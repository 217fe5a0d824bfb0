#include "PaintApp/PaintGlyph.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QIconEngine>
#include <QPainter>
#include <QPixmap>
#include <QTextBoundaryFinder>
#include <QTransform>

#include "PaintCore/BrushStamp.h"
#include "PaintCore/RibbonLayout.h"
#include "PaintCore/ShapeGeometry.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleUI/SymbolImages.h"
#include "QuorvelleUI/SystemPalette.h"

namespace qv::paintapp {

using namespace qv::paint;

namespace {

// Beyond this a glyph is no icon any more; a bound keeps a stray size from allocating a huge image.
constexpr qreal kMaximumPixels = 4096;

GlyphMark stroke(QPainterPath path, qreal width)
{
    GlyphMark mark;
    mark.path = std::move(path);
    mark.lineWidth = width;
    return mark;
}

GlyphMark fill(QPainterPath path, qreal alpha = 1)
{
    GlyphMark mark;
    mark.path = std::move(path);
    mark.filled = true;
    mark.alpha = alpha;
    return mark;
}

QPainterPath rectPath(const QRectF& rect)
{
    QPainterPath path;
    path.addRect(rect);
    return path;
}

QPainterPath line(QPointF from, QPointF to)
{
    QPainterPath path(from);
    path.lineTo(to);
    return path;
}

QPainterPath polygon(const QList<QPointF>& points)
{
    if (points.isEmpty())
        return {};
    QPainterPath path(points.first());
    for (qsizetype i = 1; i < points.size(); ++i)
        path.lineTo(points[i]);
    path.closeSubpath();
    return path;
}

// Drawings are made with y upwards, as the glyphs are specified; painting flips them.
GlyphDrawing drawing(QSizeF size, bool yDown = false)
{
    GlyphDrawing d;
    d.size = size;
    d.yDown = yDown;
    return d;
}

QRectF insetSquare(qreal side)
{
    return QRectF(0, 0, side, side).adjusted(2, 2, -2, -2);
}

GlyphDrawing commandDrawing(PaintCommand command, qreal side)
{
    GlyphDrawing d = drawing({side, side});
    const QRectF r = insetSquare(side);
    const qreal lw = PaintGlyph::lineWidth(side);
    if (command != PaintCommand::transparentSelection) {
        d.marks.append(stroke(rectPath(r), lw));
        return d;
    }
    GlyphMark dashed = stroke(rectPath(r), lw);
    dashed.dashes = {1.6, 1.6};
    d.marks.append(dashed);
    const qreal t = r.width() / 3;
    d.marks.append(stroke(rectPath(QRectF(r.left() + t / 2, r.top() + 1.5 * t, t, t)), lw));
    d.marks.append(stroke(rectPath(QRectF(r.left() + 1.5 * t, r.top() + t / 2, t, t)), lw));
    return d;
}

GlyphDrawing bucketDrawing(qreal side)
{
    GlyphDrawing d = drawing({side, side});
    const qreal s = side;
    const qreal lw = PaintGlyph::lineWidth(s);
    const qreal bw = 0.54 * s;
    const qreal bh = 0.46 * s;
    const qreal o = bh / 2;
    QTransform tilt;
    tilt.translate(0.55 * s, 0.55 * s);
    tilt.rotate(-32);

    QPainterPath body(QPointF(-bw / 2, o));
    body.lineTo(-0.34 * bw, -bh / 2);
    body.lineTo(0.34 * bw, -bh / 2);
    body.lineTo(bw / 2, o);
    QPainterPath rim;
    rim.addEllipse(QRectF(-bw / 2, o - 0.15 * bh, bw, 0.3 * bh));
    // Qt's arcs turn the other way in these y-up coordinates: negated angles give 25 to 155 degrees here.
    const qreal radius = 0.38 * bw;
    const QRectF circle(-radius, o - radius, 2 * radius, 2 * radius);
    QPainterPath handle;
    handle.arcMoveTo(circle, -25);
    handle.arcTo(circle, -25, -130);

    for (const QPainterPath& path : {body, rim, handle}) {
        GlyphMark mark = stroke(tilt.map(path), lw);
        mark.cap = Qt::RoundCap;
        mark.join = Qt::RoundJoin;
        d.marks.append(mark);
    }

    const QPointF p = tilt.map(QPointF(-0.34 * bw, -bh / 2));
    const qreal x0 = p.x() - 0.02 * s;
    const qreal y0 = p.y() - 0.12 * s;
    const qreal k = 0.085 * s;
    const qreal top = y0 + 2.2 * k;
    QPainterPath drop(QPointF(x0, top));
    drop.cubicTo(QPointF(x0 + 1.6 * k, y0 + 0.6 * k), QPointF(x0 + 1.3 * k, y0 - k), QPointF(x0, y0 - k));
    drop.cubicTo(QPointF(x0 - 1.3 * k, y0 - k), QPointF(x0 - 1.6 * k, y0 + 0.6 * k), QPointF(x0, top));
    QPainterPath puddle;
    puddle.addEllipse(QRectF(0.06 * s, 0.07 * s, 0.44 * s, 0.13 * s));
    for (const QPainterPath& path : {drop, puddle}) {
        GlyphMark mark = stroke(path, lw);
        mark.cap = Qt::RoundCap;
        mark.join = Qt::RoundJoin;
        d.marks.append(mark);
    }
    return d;
}

QString firstCharacter(const QString& text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    const qsizetype end = finder.toNextBoundary();
    return end > 0 ? text.left(end) : QString();
}

GlyphDrawing letterDrawing(PaintToolKind tool, qreal side)
{
    GlyphDrawing d = drawing({side, side});
    const QString letter = firstCharacter(L::string(labelKey(tool)));
    if (letter.isEmpty() || !(side > 0))
        return d;
    // Laid out at a fixed reference size and scaled, so the outline does not depend on a screen's resolution.
    constexpr int reference = 100;
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPixelSize(reference);
    font.setWeight(QFont::Medium);
    const QFontMetricsF metrics(font);
    const qreal factor = 0.7 * side / reference;
    const qreal width = metrics.horizontalAdvance(letter) * factor;
    const qreal height = metrics.height() * factor;
    QPainterPath text;
    text.addText(0, 0, font, letter);
    // Top of the line box at mid - height / 2, counted downwards; then turned into the drawing's y-up space.
    QTransform place;
    place.translate(side / 2 - width / 2, side / 2 - height / 2 + metrics.ascent() * factor);
    place.scale(factor, factor);
    const QTransform flip(1, 0, 0, -1, 0, side);
    d.marks.append(fill((place * flip).map(text)));
    return d;
}

GlyphDrawing shapeDrawing(ShapeKind shape, qreal side)
{
    GlyphDrawing d = drawing({side, side});
    const QRectF r = insetSquare(side);
    const qreal w = r.width();
    const qreal h = r.height();
    // In y-up space the rectangle's "top" edge is its max y.
    const QPointF topLeft(r.left(), r.bottom());
    const QPointF bottomRight(r.right(), r.top());
    QPainterPath path;
    switch (shape) {
    case ShapeKind::line:
        path = line(topLeft, bottomRight);
        break;
    case ShapeKind::curve:
        path.moveTo(topLeft);
        path.cubicTo(QPointF(r.left() + 0.9 * w, r.bottom()), QPointF(r.left() + 0.1 * w, r.top()), bottomRight);
        break;
    case ShapeKind::ellipse:
        path.addEllipse(r);
        break;
    case ShapeKind::rectangle:
        path.addRect(r);
        break;
    case ShapeKind::polygon:
        path = polygon({{r.left(), r.center().y()},
                        {r.center().x(), r.bottom()},
                        {r.right(), r.center().y() + 0.15 * h},
                        {r.right() - 0.3 * w, r.top()},
                        {r.left() + 0.2 * w, r.top()}});
        break;
    default: {
        QList<QPointF> points;
        for (const ShapeGeometry::UnitPoint& p : ShapeGeometry::unitVertices(shape))
            points.append({r.left() + p.u * w, r.bottom() - p.v * h});
        path = polygon(points);
        break;
    }
    }
    d.marks.append(stroke(path, PaintGlyph::lineWidth(side)));
    return d;
}

GlyphDrawing brushDrawing(BrushKind kind, qreal width)
{
    GlyphDrawing d = drawing({width, 16});
    const qreal W = width;
    const qreal mid = 8;
    const int whole = int(W);
    switch (kind) {
    case BrushKind::brush: {
        QPainterPath path(QPointF(6, mid - 2));
        path.cubicTo(QPointF(0.35 * W, mid + 5), QPointF(0.65 * W, mid - 5), QPointF(W - 6, mid + 2));
        GlyphMark mark = stroke(path, 5);
        mark.cap = Qt::RoundCap;
        d.marks.append(mark);
        break;
    }
    case BrushKind::calligraphy1:
    case BrushKind::calligraphy2: {
        const qreal a = (kind == BrushKind::calligraphy1 ? 45.0 : -45.0) * std::numbers::pi / 180;
        for (int x = 8; x < whole - 8; x += 6)
            d.marks.append(stroke(
                line({x - 4 * std::cos(a), mid - 4 * std::sin(a)}, {x + 4 * std::cos(a), mid + 4 * std::sin(a)}), 1.5));
        break;
    }
    case BrushKind::airbrush:
        for (int i = 0; i < 48; ++i) {
            const int offset = (7 * i) % 11 - 5;
            const qreal f = std::abs(offset) > 3 ? 0.9 : 0.6;
            d.marks.append(fill(rectPath(QRectF((W - 12) * i / 48 + 6, mid + f * offset, 1.2, 1.2))));
        }
        break;
    case BrushKind::oil: {
        GlyphMark mark = stroke(line({6, mid}, {W - 6, mid}), 6);
        mark.cap = Qt::RoundCap;
        d.marks.append(mark);
        for (int x = 9; x < whole - 8; x += 5)
            d.marks.append(fill(rectPath(QRectF(x, mid - 1.5, 1, 3)), 0.35));
        break;
    }
    case BrushKind::crayon:
        for (int x = 6; x < whole - 6; x += 2)
            if (x % 3 != 0)
                d.marks.append(fill(rectPath(QRectF(x, mid - 2 + 0.6 * (x % 5), 1.4, 1.4))));
        break;
    case BrushKind::marker:
        d.marks.append(fill(rectPath(QRectF(6, mid - 4, W - 12, 8)), 0.5));
        break;
    case BrushKind::naturalPencil:
        for (int x = 6; x <= whole - 7; ++x)
            if (x % 4 != 0)
                d.marks.append(fill(rectPath(QRectF(x, mid, 1, 1))));
        break;
    case BrushKind::watercolor:
        d.marks.append(fill(rectPath(QRectF(4, mid - 6, W - 8, 12)), 0.25));
        break;
    }
    return d;
}

GlyphDrawing textureDrawing(ShapeTexture texture)
{
    GlyphDrawing d = drawing({24, 16});
    const QRectF inner(2, 2, 20, 12);
    const auto dots = [&](qreal step, qreal side, auto keep, bool white) {
        int number = 0;
        for (qreal y = inner.top(); y < inner.bottom(); y += step)
            for (qreal x = inner.left(); x < inner.right(); x += step) {
                ++number;
                if (!keep(number))
                    continue;
                GlyphMark mark = fill(rectPath(QRectF(x, y, side, side)), white ? 0.35 : 1);
                mark.white = white;
                d.marks.append(mark);
            }
    };
    switch (texture) {
    case ShapeTexture::solid:
        d.marks.append(fill(rectPath(inner)));
        break;
    case ShapeTexture::marker:
        d.marks.append(fill(rectPath(inner), 0.5));
        break;
    case ShapeTexture::watercolor:
        d.marks.append(fill(rectPath(inner), 0.25));
        break;
    case ShapeTexture::oil:
        d.marks.append(fill(rectPath(inner)));
        dots(
            2.5, 1.2, [](int n) { return n % 3 == 0; }, true);
        break;
    case ShapeTexture::crayon:
        dots(
            2, 1.4, [](int n) { return n % 7 >= 3; }, false);
        break;
    case ShapeTexture::naturalPencil:
        dots(
            1.5, 1.05, [](int n) { return n % 5 != 0; }, false);
        break;
    }
    return d;
}

QColor tint(QIcon::Mode mode)
{
    QColor colour = qv::ui::SystemPalette::color(qv::ui::SystemColor::label);
    if (mode == QIcon::Disabled)
        colour.setAlphaF(colour.alphaF() * 0.35f);
    return colour;
}

class GlyphIconEngine final : public QIconEngine {
public:
    explicit GlyphIconEngine(Glyph glyph) : m_glyph(std::move(glyph)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override
    {
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        const QSizeF shown = fitted(rect.size());
        if (shown.isEmpty())
            return;
        const QRectF target(rect.x() + (rect.width() - shown.width()) / 2,
                            rect.y() + (rect.height() - shown.height()) / 2, shown.width(), shown.height());
        QImage image = m_glyph.mask(shown.width() / m_glyph.size().width() * ratio);
        if (image.isNull())
            return;
        {
            QPainter p(&image);
            p.setCompositionMode(QPainter::CompositionMode_SourceIn);
            p.fillRect(image.rect(), tint(mode));
        }
        painter->drawImage(target, image);
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        QPixmap pixmap(size);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        paint(&p, QRect(QPoint(0, 0), size), mode, state);
        return pixmap;
    }

    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        const QSize pixels = (QSizeF(actualSize(size, mode, state)) * scale).toSize();
        QPixmap pixmap(pixels);
        pixmap.setDevicePixelRatio(scale);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        paint(&p, QRect(QPoint(0, 0), QSizeF(QSizeF(pixels) / scale).toSize()), mode, state);
        return pixmap;
    }

    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override { return fitted(size).toSize(); }

    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override { return {m_glyph.size().toSize()}; }

    QString key() const override { return QStringLiteral("QvPaintGlyph"); }
    QIconEngine* clone() const override { return new GlyphIconEngine(m_glyph); }
    bool isNull() override { return m_glyph.isNull(); }

private:
    // The natural size, shrunk to the request keeping its proportions; never enlarged.
    QSizeF fitted(const QSize& request) const
    {
        const QSizeF natural = m_glyph.size();
        if (natural.isEmpty() || request.isEmpty())
            return {};
        const qreal factor = std::min({1.0, request.width() / natural.width(), request.height() / natural.height()});
        return natural * factor;
    }

    Glyph m_glyph;
};

}  // namespace

Glyph::Glyph(GlyphDrawing drawing) : m_size(drawing.size), m_drawing(std::move(drawing)) {}

Glyph::Glyph(QIcon symbol, qreal box, qreal shownSize)
    : m_size(box, box), m_symbol(std::move(symbol)), m_shownSize(shownSize)
{
}

std::optional<qreal> Glyph::symbolPointSize() const
{
    if (m_drawing || m_symbol.isNull())
        return std::nullopt;
    return m_shownSize;
}

void Glyph::paintInk(QPainter& painter, const QRectF& target) const
{
    if (isNull() || target.isEmpty())
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(target.topLeft());
    painter.scale(target.width() / m_size.width(), target.height() / m_size.height());
    if (m_drawing) {
        if (!m_drawing->yDown) {
            painter.translate(0, m_size.height());
            painter.scale(1, -1);
        }
        for (const GlyphMark& mark : m_drawing->marks) {
            QColor ink = mark.white ? QColor(Qt::white) : QColor(Qt::black);
            ink.setAlphaF(float(mark.alpha));
            if (mark.filled) {
                painter.setPen(Qt::NoPen);
                painter.setBrush(ink);
            } else {
                QPen pen(ink, mark.lineWidth, Qt::SolidLine, mark.cap, mark.join);
                if (!mark.dashes.isEmpty())
                    pen.setDashPattern(mark.dashes);
                painter.setPen(pen);
                painter.setBrush(Qt::NoBrush);
            }
            painter.drawPath(mark.path);
        }
    } else if (!m_symbol.isNull()) {
        // The symbol's own colours are dropped: only its shape is kept, as black ink.
        const qreal deviceScale = std::abs(painter.deviceTransform().m11());
        const int pixels = int(std::ceil(std::clamp<qreal>(m_shownSize * deviceScale, 1, kMaximumPixels)));
        QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter p(&image);
            m_symbol.paint(&p, QRect(0, 0, pixels, pixels));
            p.setCompositionMode(QPainter::CompositionMode_SourceIn);
            p.fillRect(image.rect(), Qt::black);
        }
        const qreal offset = (m_size.width() - m_shownSize) / 2;
        painter.drawImage(QRectF(offset, offset, m_shownSize, m_shownSize), image);
    }
    painter.restore();
}

QImage Glyph::mask(qreal scale) const
{
    if (isNull() || !(scale > 0))
        return {};
    const qreal width = m_size.width() * scale;
    const qreal height = m_size.height() * scale;
    if (!(width <= kMaximumPixels && height <= kMaximumPixels))
        return {};
    QImage image(std::max(1, int(std::ceil(width))), std::max(1, int(std::ceil(height))),
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    paintInk(painter, QRectF(0, 0, width, height));
    return image;
}

QIcon Glyph::icon() const
{
    return QIcon(new GlyphIconEngine(*this));
}

PaintGlyph::SymbolLookup PaintGlyph::systemSymbols()
{
    return [](const QString& symbol) { return qv::ui::SymbolImages::icon(symbol); };
}

PaintGlyph::SymbolLookup PaintGlyph::noSymbols()
{
    return [](const QString&) { return QIcon(); };
}

qreal PaintGlyph::lineWidth(qreal side)
{
    return std::max(side * 1.25 / 16, 1.0);
}

qreal PaintGlyph::fittedPointSize(const QIcon& symbol, qreal pointSize)
{
    qreal current = pointSize;
    // The rule shrinks by at least half a point and stops at 1, so the loop ends; the bound only guards that.
    for (int round = 0; round < 64; ++round) {
        const int request = int(std::ceil(std::clamp<qreal>(current, 1, kMaximumPixels)));
        const QSize measured = symbol.actualSize(QSize(request, request));
        const std::optional<double> next = RibbonLayout::fittedSymbolPointSize(
            {double(measured.width()), double(measured.height())}, pointSize, current);
        if (!next)
            break;
        current = *next;
    }
    return current;
}

std::optional<Glyph> PaintGlyph::symbol(const QString& name, qreal pointSize, const SymbolLookup& symbols)
{
    if (!symbols || !(pointSize > 0 && pointSize <= kMaximumPixels))
        return std::nullopt;
    QIcon icon = symbols(name);
    if (icon.isNull())
        return std::nullopt;
    const qreal shown = fittedPointSize(icon, pointSize);
    return Glyph(std::move(icon), pointSize, shown);
}

Glyph PaintGlyph::image(PaintCommand command, qreal pointSize, const SymbolLookup& symbols)
{
    if (const std::optional<QString> name = symbolName(command))
        if (std::optional<Glyph> found = symbol(*name, pointSize, symbols))
            return *found;
    return Glyph(commandDrawing(command, pointSize));
}

Glyph PaintGlyph::image(PaintToolKind tool, qreal pointSize, const SymbolLookup& symbols)
{
    if (tool == PaintToolKind::fill)
        return Glyph(bucketDrawing(pointSize));
    if (const std::optional<QString> name = symbolName(tool))
        if (std::optional<Glyph> found = symbol(*name, pointSize, symbols))
            return *found;
    return Glyph(letterDrawing(tool, pointSize));
}

Glyph PaintGlyph::image(ShapeKind shape, qreal pointSize)
{
    return Glyph(shapeDrawing(shape, pointSize));
}

Glyph PaintGlyph::chevron()
{
    GlyphDrawing d = drawing({9, 9});
    QPainterPath path(QPointF(2, 4.5 + 2));
    path.lineTo(4.5, 4.5 - 2);
    path.lineTo(9 - 2, 4.5 + 2);
    d.marks.append(stroke(path, 1));
    return Glyph(std::move(d));
}

Glyph PaintGlyph::thicknessSample(int thickness, qreal width)
{
    const qreal height = std::max(thickness + 6, 16);
    GlyphDrawing d = drawing({width, height});
    d.marks.append(fill(rectPath(QRectF(4, (height - thickness) / 2, width - 8, thickness))));
    return Glyph(std::move(d));
}

Glyph PaintGlyph::brushSample(BrushKind kind, qreal width)
{
    return Glyph(brushDrawing(kind, width));
}

Glyph PaintGlyph::tipSample(BrushTip tip)
{
    GlyphDrawing d = drawing({16, 16}, true);
    for (const PixelRect& row : BrushStamp::rows(8, 8, 12, tip))
        d.marks.append(fill(rectPath(QRectF(qreal(row.x), qreal(row.y), qreal(row.width), 1))));
    return Glyph(std::move(d));
}

Glyph PaintGlyph::textureSample(ShapeTexture texture)
{
    return Glyph(textureDrawing(texture));
}

}  // namespace qv::paintapp
