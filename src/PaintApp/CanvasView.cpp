#include "PaintApp/CanvasView.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include <QAccessible>
#include <QAccessibleWidget>
#include <QGuiApplication>
#include <QLocale>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>

#include "PaintApp/PaintDocument.h"
#include "PaintCore/Canvas.h"
#include "PaintCore/CornerStyle.h"
#include "PaintCore/DisplayScale.h"
#include "PaintCore/SelectionHandle.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleUI/SystemPalette.h"

namespace qv::paintapp {

using namespace qv::paint;

namespace {

/// The canvas is one image to assistive technology, named by its size.
class CanvasAccessible final : public QAccessibleWidget {
public:
    explicit CanvasAccessible(QWidget* widget) : QAccessibleWidget(widget, QAccessible::Graphic) {}
};

QAccessibleInterface* canvasAccessibleFactory(const QString& className, QObject* object)
{
    if (className == QLatin1String("qv::paintapp::CanvasView") && object && object->isWidgetType())
        return new CanvasAccessible(static_cast<QWidget*>(object));
    return nullptr;
}

QColor qcolor(RGBA c)
{
    return QColor(c.r, c.g, c.b, c.a);
}

/// Pixel centres: where points of shapes are drawn.
QPointF centre(PixelPoint p, double s)
{
    return {(double(p.x) + 0.5) * s, (double(p.y) + 0.5) * s};
}

QColor textured(RGBA c, ShapeTexture texture)
{
    QColor color = qcolor(c);
    if (texture == ShapeTexture::marker)
        color.setAlphaF(color.alphaF() * 128.0 / 255.0);
    else if (texture == ShapeTexture::watercolor)
        color.setAlphaF(color.alphaF() * 64.0 / 255.0);
    return color;
}

/// A corner of radius r between the lines from the current point to `vertex` and from `vertex` to `next`: a line
/// to the first tangent point, then the arc; a straight corner when the lines do not turn.
void addTangentArc(QPainterPath& path, QPointF vertex, QPointF next, double r)
{
    const QPointF from = path.currentPosition();
    const QPointF d1 = from - vertex;
    const QPointF d2 = next - vertex;
    const double l1 = std::hypot(d1.x(), d1.y());
    const double l2 = std::hypot(d2.x(), d2.y());
    if (l1 <= 0 || l2 <= 0) {
        path.lineTo(vertex);
        return;
    }
    const QPointF u1 = d1 / l1;
    const QPointF u2 = d2 / l2;
    const double theta = std::acos(std::clamp(u1.x() * u2.x() + u1.y() * u2.y(), -1.0, 1.0));
    if (theta < 1e-9 || theta > M_PI - 1e-9) {
        path.lineTo(vertex);
        return;
    }
    const double t = r / std::tan(theta / 2);
    const QPointF t1 = vertex + u1 * t;
    const QPointF t2 = vertex + u2 * t;
    QPointF bisector = u1 + u2;
    bisector /= std::hypot(bisector.x(), bisector.y());
    const QPointF c = vertex + bisector * (r / std::sin(theta / 2));
    path.lineTo(t1);
    const double start = std::atan2(-(t1 - c).y(), (t1 - c).x()) * 180 / M_PI;
    double sweep = std::atan2(-(t2 - c).y(), (t2 - c).x()) * 180 / M_PI - start;
    while (sweep > 180)
        sweep -= 360;
    while (sweep < -180)
        sweep += 360;
    path.arcTo(QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r), start, sweep);
}

/// A closed polygon through pixel centres with its corners rounded as the corner style rounds them.
QPainterPath corneredPath(const std::vector<PixelPoint>& points, qint64 thickness, CornerStyle corners, double s)
{
    QPainterPath path;
    const size_t n = points.size();
    path.moveTo((centre(points[0], s) + centre(points[1], s)) / 2);
    for (size_t i = 0; i < n; ++i) {
        const PixelPoint previous = points[i];
        const PixelPoint vertex = points[(i + 1) % n];
        const PixelPoint next = points[(i + 2) % n];
        const double r = centerlineRadius(corners, previous, vertex, next, thickness) * s;
        if (r > 0)
            addTangentArc(path, centre(vertex, s), centre(next, s), r);
        else
            path.lineTo(centre(vertex, s));
    }
    path.closeSubpath();
    return path;
}

}  // namespace

CanvasView::CanvasView(PaintDocument* document, QWidget* parent)
    : QWidget(parent), m_document(document), m_pressedMouseButtons([] { return QGuiApplication::mouseButtons(); }),
      m_ledger(document->canvas().width(), document->canvas().height())
{
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(canvasAccessibleFactory);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    setObjectName(QStringLiteral("paint.canvas"));
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    connect(document, &PaintDocument::damage, this, &CanvasView::invalidateCanvas);
    connect(document, &PaintDocument::overlayChanged, this, &CanvasView::refreshOverlay);
    connect(document, &PaintDocument::canvasReplaced, this, &CanvasView::onCanvasReplaced);
    updateAccessibleName();
    resize(sizeHint());
    updateGeometry();
}

CanvasView::~CanvasView()
{
    restoreCoalescing();
}

void CanvasView::updateAccessibleName()
{
    const QLocale locale = L::locale();
    setAccessibleName(
        L::string(QStringLiteral("paint.canvas.accessibility"))
            .arg(locale.toString(m_document->canvas().width()), locale.toString(m_document->canvas().height())));
}

void CanvasView::setZoom(ZoomLevel zoom)
{
    if (zoom == m_zoom)
        return;
    m_zoom = zoom;
    zoomOrScaleChanged();
}

void CanvasView::zoomOrScaleChanged()
{
    resize(sizeHint());
    updateGeometry();
    layoutTextBox();
    applyTextOptions();
    update();
    Q_EMIT zoomChanged();
}

void CanvasView::adoptBackingScale(double scale)
{
    if (!(std::isfinite(scale) && scale > 0))
        scale = 1;
    if (scale == m_backingScale)
        return;
    const double oldPoints = this->scale().pointsPerPixel();
    QScrollArea* area = m_scrollArea.data();
    QPointF origin;
    QSizeF visible;
    if (area && area->widget() == this) {
        origin = QPointF(area->horizontalScrollBar()->value(), area->verticalScrollBar()->value());
        visible = area->viewport()->size();
    }
    m_backingScale = scale;
    zoomOrScaleChanged();
    if (area && area->widget() == this) {
        const double ratio = this->scale().pointsPerPixel() / oldPoints;
        const QPointF c = origin + QPointF(visible.width() / 2, visible.height() / 2);
        const QPointF next(c.x() * ratio - (c.x() - origin.x()), c.y() * ratio - (c.y() - origin.y()));
        // The scroll bars clamp the origin to what the resized view allows.
        area->horizontalScrollBar()->setValue(int(std::lround(next.x())));
        area->verticalScrollBar()->setValue(int(std::lround(next.y())));
    }
}

void CanvasView::setShowsGridLines(bool shows)
{
    if (shows == m_showsGridLines)
        return;
    m_showsGridLines = shows;
    update();
}

void CanvasView::setGridSpacing(const GridSpacing& spacing)
{
    if (spacing == m_gridSpacing)
        return;
    m_gridSpacing = spacing;
    if (m_showsGridLines)
        update();
}

QRectF CanvasView::canvasFrame() const
{
    return scale().viewRect(m_document->canvas().bounds(), {});
}

QSize CanvasView::sizeHint() const
{
    qint64 width = m_document->canvas().width();
    qint64 height = m_document->canvas().height();
    if (m_previewSize) {
        width = std::max(width, m_previewSize->width);
        height = std::max(height, m_previewSize->height);
    }
    const double s = scale().pointsPerPixel();
    return {int(std::ceil(double(width) * s + margin)), int(std::ceil(double(height) * s + margin))};
}

QRect CanvasView::viewRectGrown(const PixelRect& rect, double points) const
{
    return scale().viewRect(rect, {}).adjusted(-points, -points, points, points).toAlignedRect();
}

void CanvasView::invalidateCanvas(const PixelRect& rect)
{
    m_ledger.bitmapChanged(rect);
    update(viewRectGrown(rect, 2));
}

void CanvasView::refreshOverlay(const PixelRect& rect)
{
    m_ledger.overlayChanged();
    update(viewRectGrown(rect, 5));
}

void CanvasView::onCanvasReplaced()
{
    m_composite = QImage();
    m_ledger.canvasReplaced(m_document->canvas().width(), m_document->canvas().height());
    m_floatingCache.clear();
    updateAccessibleName();
    resize(sizeHint());
    updateGeometry();
    update();
}

std::optional<QImage> CanvasView::image(const std::uint8_t* data, qint64 byteCount, qint64 width, qint64 height)
{
    if (width < 1 || height < 1 || width > PixelSize::maxArea || height > PixelSize::maxArea
        || byteCount / 4 / width < height)
        return std::nullopt;
    QImage wrapped(data, int(width), int(height), qsizetype(width * 4), QImage::Format_RGBA8888);
    return wrapped.copy();
}

std::optional<QImage> CanvasView::image(const Canvas& canvas, const PixelRect& rect)
{
    const PixelRect clipped = rect.intersected(canvas.bounds());
    if (clipped.isEmpty())
        return std::nullopt;
    const std::vector<std::uint8_t> bytes = canvas.copyBytes(clipped);
    return image(bytes.data(), qint64(bytes.size()), clipped.width, clipped.height);
}

std::optional<QImage> CanvasView::floatingImage(const std::vector<RGBA>& pixels, qint64 width, qint64 height,
                                                std::optional<RGBA> hidden)
{
    if (width < 1 || height < 1 || width > PixelSize::maxArea || height > PixelSize::maxArea
        || qint64(pixels.size()) / width < height)
        return std::nullopt;
    QImage result(int(width), int(height), QImage::Format_RGBA8888);
    if (result.isNull())
        return std::nullopt;
    for (qint64 y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<RGBA*>(result.scanLine(int(y)));
        const RGBA* source = pixels.data() + y * width;
        for (qint64 x = 0; x < width; ++x)
            row[x] = FloatingSelection::isTransparentPixel(source[x], hidden) ? RGBA::clear : source[x];
    }
    return result;
}

QImage CanvasView::canvasImage(const Canvas& canvas)
{
    if (canvas.width() < 1 || canvas.height() < 1 || canvas.width() > PixelSize::maxArea
        || canvas.height() > PixelSize::maxArea)
        return {};
    return canvas.withUnsafePixelBytes([&](std::span<const std::uint8_t> bytes) {
        // Read-only: a stray write would detach into a copy rather than change the document.
        return QImage(bytes.data(), int(canvas.width()), int(canvas.height()), qsizetype(canvas.width() * 4),
                      QImage::Format_RGBA8888);
    });
}

void CanvasView::applyFrameWork()
{
    // The ledger still says what changed; nothing is copied: every frame reads the canvas's own bytes, which
    // already hold each change, wrapped afresh in case the canvas's buffer moved.
    (void)m_ledger.beginFrame();
    m_composite = canvasImage(m_document->canvas());
}

void CanvasView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    if (!painter.isActive())
        return;
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    const QRect dirty = event->rect();
    const CanvasScale sc = scale();
    const PixelRect bounds = m_document->canvas().bounds();
    const PixelRect visible = sc.pixelRect(QRectF(dirty), {}).intersected(bounds);

    applyFrameWork();

    const QTransform device = painter.deviceTransform();
    double contextScale = std::hypot(device.m11(), device.m12());
    if (!(contextScale > 0))
        contextScale = 1;
    const qint64 smoothing = DisplayScale::smoothingMargin(sc, contextScale);
    const PixelRect drawn = visible.insetBy(-smoothing, -smoothing).intersected(bounds);
    if (!visible.isEmpty() && !m_composite.isNull()) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform, DisplayScale::smoothsImage(sc, contextScale));
        painter.drawImage(sc.viewRect(drawn, {}), m_composite,
                          QRectF(double(drawn.x), double(drawn.y), double(drawn.width), double(drawn.height)));
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    }
    if (!visible.isEmpty()) {
        painter.save();
        painter.setClipRect(canvasFrame());
        drawFloatingSelection(painter);
        drawPreview(painter);
        drawPendingShapeFrame(painter);
        drawSelectionFrame(painter);
        drawTextDragFrame(painter);
        drawPixelGrid(painter, dirty);
        painter.restore();
    }
    drawCanvasHandles(painter, dirty);
    drawSelectionHandles(painter, dirty);
    drawPendingShapeSquares(painter, dirty);
}

void CanvasView::drawFloatingSelection(QPainter& painter)
{
    const auto& floating = m_document->selection().floating();
    if (!floating) {
        m_floatingCache.clear();
        return;
    }
    const std::optional<RGBA> hidden =
        m_document->selection().isTransparent() ? std::optional(m_document->context().secondary) : std::nullopt;
    const std::optional<QImage> image =
        m_floatingCache.image(*floating, hidden, [](const FloatingSelection& f, std::optional<RGBA> h) {
            return floatingImage(f.pixels, f.rect.width, f.rect.height, h);
        });
    if (!image)
        return;
    painter.drawImage(scale().viewRect(floating->rect, {}), *image);
}

void CanvasView::drawPreview(QPainter& painter) const
{
    const auto preview = m_document->preview();
    const auto colors = m_document->previewColors();
    if (!preview || !colors)
        return;
    const ToolContext& context = m_document->context();
    const double s = scale().pointsPerPixel();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, context.antialiasing != AntialiasLevel::off);
    const std::optional<QColor> stroke =
        colors->border ? std::optional(textured(*colors->border, context.outlineTexture)) : std::nullopt;
    const std::optional<QColor> fill =
        colors->interior ? std::optional(textured(*colors->interior, context.fillTexture)) : std::nullopt;
    qint64 thickness = context.brushSize;
    if (const auto* line = std::get_if<ShapePreview::Line>(&preview->value))
        thickness = line->thickness;
    else if (const auto* curve = std::get_if<ShapePreview::Curve>(&preview->value))
        thickness = curve->thickness;
    thickness = std::max<qint64>(thickness, 1);
    const double lineWidth = std::max(double(thickness) * s, 1 / m_backingScale);
    const Qt::PenJoinStyle join = context.corners == CornerStyle::sharp ? Qt::MiterJoin : Qt::RoundJoin;
    auto pen = [&](const QColor& c) { return QPen(c, lineWidth, Qt::SolidLine, Qt::FlatCap, join); };

    if (const auto* line = std::get_if<ShapePreview::Line>(&preview->value)) {
        if (stroke) {
            painter.setPen(pen(*stroke));
            painter.drawLine(centre(line->from, s), centre(line->to, s));
        }
    } else if (const auto* r = std::get_if<ShapePreview::Rect>(&preview->value)) {
        const QRectF view = scale().viewRect(r->rect, {});
        if (fill)
            painter.fillRect(view, *fill);
        if (stroke) {
            const QRectF inset = view.adjusted(s / 2, s / 2, -s / 2, -s / 2);
            double radius = 0;
            if (r->rect.width >= 2 && r->rect.height >= 2) {
                const PixelPoint corner{r->rect.x, r->rect.y};
                radius = centerlineRadius(context.corners, {r->rect.x, r->rect.maxY() - 1}, corner,
                                          {r->rect.maxX() - 1, r->rect.y}, thickness)
                         * s;
                radius = std::min({radius, inset.width() / 2, inset.height() / 2});
            }
            painter.setPen(pen(*stroke));
            painter.setBrush(Qt::NoBrush);
            if (radius > 0)
                painter.drawRoundedRect(inset, radius, radius);
            else
                painter.drawRect(inset);
        }
    } else if (const auto* e = std::get_if<ShapePreview::Ellipse>(&preview->value)) {
        const QRectF view = scale().viewRect(e->rect, {});
        if (fill) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(*fill);
            painter.drawEllipse(view);
        }
        if (stroke) {
            painter.setPen(pen(*stroke));
            painter.setBrush(Qt::NoBrush);
            painter.drawEllipse(view.adjusted(s / 2, s / 2, -s / 2, -s / 2));
        }
    } else if (const auto* poly = std::get_if<ShapePreview::Polyline>(&preview->value)) {
        if (!poly->points.empty()) {
            QPainterPath path;
            if (poly->closed && poly->points.size() > 2) {
                path = corneredPath(poly->points, thickness, context.corners, s);
            } else {
                path.moveTo(centre(poly->points.front(), s));
                for (size_t i = 1; i < poly->points.size(); ++i)
                    path.lineTo(centre(poly->points[i], s));
                if (poly->closed)
                    path.closeSubpath();
            }
            if (poly->closed) {
                if (fill)
                    painter.fillPath(path, *fill);
                if (stroke || !fill)
                    painter.strokePath(path, pen(stroke.value_or(QColor(Qt::black))));
            } else if (stroke || fill) {
                painter.strokePath(path, pen(stroke ? *stroke : *fill));
            }
        }
    } else if (const auto* c = std::get_if<ShapePreview::Curve>(&preview->value)) {
        if (stroke) {
            QPainterPath path(centre(c->from, s));
            path.cubicTo(centre(c->control1, s), centre(c->control2, s), centre(c->to, s));
            painter.strokePath(path, pen(*stroke));
        }
    }
    painter.restore();
}

void CanvasView::drawSelectionFrame(QPainter& painter) const
{
    const SelectionController& selection = m_document->selection();
    const auto outline = selection.outline();
    if (!outline)
        return;
    const double s = scale().pointsPerPixel();
    painter.save();
    QPen pen(Qt::black, 1);
    pen.setDashPattern({4, 4});
    pen.setDashOffset(0);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    if (const auto edges = selection.maskEdges()) {
        QPainterPath path;
        for (const auto& e : *edges) {
            if (e.from.y == e.to.y) {
                const double y = double(e.from.y) * s + (e.from.x < e.to.x ? 0.5 : -0.5);
                path.moveTo(double(e.from.x) * s, y);
                path.lineTo(double(e.to.x) * s, y);
            } else {
                const double x = double(e.from.x) * s + (e.from.y < e.to.y ? 0.5 : -0.5);
                path.moveTo(x, double(e.from.y) * s);
                path.lineTo(x, double(e.to.y) * s);
            }
        }
        painter.drawPath(path);
    } else if (outline->isFreeform()) {
        QPolygonF polygon;
        for (const PixelPoint& p : outline->points())
            polygon << QPointF(double(p.x) * s, double(p.y) * s);
        painter.drawPolygon(polygon);
    } else {
        painter.drawRect(scale().viewRect(selection.rect(), {}).adjusted(-0.5, -0.5, 0.5, 0.5));
    }
    painter.restore();
}

void CanvasView::drawTextDragFrame(QPainter& painter) const
{
    if (!m_textDragRect)
        return;
    painter.save();
    QPen pen(ui::SystemPalette::color(ui::SystemColor::label), 1);
    pen.setDashPattern({4, 4});
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(scale().viewRect(*m_textDragRect, {}).adjusted(0.5, 0.5, -0.5, -0.5));
    painter.restore();
}

int CanvasView::gridStep() const
{
    return m_zoom.gridStep(m_gridSpacing);
}

void CanvasView::drawPixelGrid(QPainter& painter, const QRect& dirty) const
{
    if (!m_showsGridLines)
        return;
    const int step = gridStep();
    if (m_zoom.factor() * step < ZoomLevel::minimumFixedGridSpacing)
        return;
    const QRectF area = QRectF(dirty).intersected(canvasFrame());
    if (area.isEmpty())
        return;
    const double u = scale().pointsPerPixel() * step;
    QPainterPath minor;
    QPainterPath major;
    for (qint64 j = qint64(std::floor(area.left() / u)); double(j) * u <= area.right(); ++j) {
        QPainterPath& path = ZoomLevel::isMajorGridLine(j) ? major : minor;
        path.moveTo(double(j) * u, area.top());
        path.lineTo(double(j) * u, area.bottom());
    }
    for (qint64 j = qint64(std::floor(area.top() / u)); double(j) * u <= area.bottom(); ++j) {
        QPainterPath& path = ZoomLevel::isMajorGridLine(j) ? major : minor;
        path.moveTo(area.left(), double(j) * u);
        path.lineTo(area.right(), double(j) * u);
    }
    QColor grey(128, 128, 128);
    painter.save();
    grey.setAlphaF(0.4);
    painter.strokePath(minor, QPen(grey, 1 / m_backingScale));
    grey.setAlphaF(0.75);
    painter.strokePath(major, QPen(grey, 1 / m_backingScale));
    painter.restore();
}

void CanvasView::drawPendingShapeFrame(QPainter& painter) const
{
    const auto& shape = m_document->pendingShape();
    if (!shape)
        return;
    painter.save();
    QPen pen(Qt::black, 1);
    pen.setDashPattern({4, 4});
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(scale().viewRect(shape->rect, {}).adjusted(-0.5, -0.5, 0.5, 0.5));
    painter.restore();
}

void CanvasView::drawPendingShapeSquares(QPainter& painter, const QRect& dirty) const
{
    const auto& shape = m_document->pendingShape();
    if (!shape)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setClipRect(canvasFrame().adjusted(-5, -5, 5, 5));
    for (SelectionHandle h : allSelectionHandles) {
        const QRectF square = handleRect(h, shape->rect, scale(), {});
        if (!square.adjusted(-1, -1, 1, 1).intersects(QRectF(dirty)))
            continue;
        drawHandleSquare(painter, square);
    }
    painter.restore();
}

void CanvasView::drawHandleSquare(QPainter& painter, const QRectF& square)
{
    painter.fillRect(square, Qt::white);
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(square.adjusted(0.5, 0.5, -0.5, -0.5));
}

}  // namespace qv::paintapp

#include "moc_CanvasView.cpp"
