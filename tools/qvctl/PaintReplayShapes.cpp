#include "PaintReplayShapes.h"

#include <cmath>
#include <set>
#include <vector>

#include <QJsonArray>

#include "PaintCore/Canvas.h"
#include "PaintCore/PaintUndoStack.h"
#include "PaintCore/ToolContext.h"
#include "QuorvelleCore/Foundation/EnumTable.h"

namespace qvctl {

using namespace qv::paint;

namespace {

constexpr qint64 kPaintReplayShapesCoordinateLimit = 1'000'000;
constexpr qint64 kMaxPixels = 100'000'000;

const char kHelp[] = R"(
Shape steps (a shape gesture first commits a pending shape; a press without drags then only commits it):
  {"tool": "line" | "rectangle" | "ellipse" | "shape" | "curve" | "polygon" | "texturedBrush",
   "press": [x, y], "drag": [[x, y], ...], "release": [x, y], "secondaryButton": false,
   "shape": KIND, "brush": BRUSH, "seed": N, "doublePress": true, "shapeFill": FILL, OPTIONS}
    line, rectangle, ellipse and shape (the gallery "shape": KIND, default roundedRectangle) leave a pending
    shape; a curve takes three gestures (chord, first bend, second bend) and then leaves one; a polygon adds a
    vertex per press and is painted when a press hits its last vertex again, on "doublePress" (the press is not
    sent, the polygon closes) or when pending work is closed. "texturedBrush" paints with "brush": BRUSH
    (default calligraphy1; "seed" as for the airbrush).
    KIND: roundedRectangle, triangle, rightTriangle, diamond, pentagon, hexagon, arrowRight, arrowLeft, arrowUp,
          arrowDown, star4, star5, star6, calloutRounded, calloutOval, calloutCloud, heart, lightning
    BRUSH: calligraphy1, calligraphy2, oil, crayon, marker, naturalPencil, watercolor
    FILL (shape fill of the rectangle, ellipse, gallery shape and polygon; default outline):
          outline, interiorOnly, filledWithSecondary
  More OPTIONS: "corners": "sharp" | "roundedLight" | "roundedMedium" | "roundedStrong" (default sharp),
    "outlineTexture", "fillTexture": "solid" | "crayon" | "marker" | "oil" | "naturalPencil" | "watercolor"
    (default solid), "shapeFill": FILL. Options restyle a pending shape.
  Pending shape: {"pending": "move", "by": [dx, dy]}, {"pending": "resize", "rect": [x, y, width, height]},
    {"pending": "commit"} [shape label], {"pending": "discard"}.
  {"close": true} commits the pending shape and paints a curve or polygon under construction; {"cancel": true}
    drops all of them. Every other step, and the end of the script, closes pending work first.)";

const std::set<QString> kGestureTools{
    QStringLiteral("line"),  QStringLiteral("rectangle"), QStringLiteral("ellipse"),      QStringLiteral("shape"),
    QStringLiteral("curve"), QStringLiteral("polygon"),   QStringLiteral("texturedBrush")};

struct Problem {
    QString message;
};

qint64 integer(const QJsonValue& v, const QString& key, qint64 low, qint64 high)
{
    const double d = v.toDouble();
    if (!v.isDouble() || d != std::floor(d) || d < double(low) || d > double(high))
        throw Problem{QStringLiteral("'%1' must be an integer within %2 ... %3").arg(key).arg(low).arg(high)};
    return qint64(d);
}

PixelPoint point(const QJsonValue& v, const QString& key)
{
    const QJsonArray a = v.toArray();
    if (!v.isArray() || a.size() != 2)
        throw Problem{QStringLiteral("'%1' must be a point [x, y]").arg(key)};
    return {integer(a[0], key, -kPaintReplayShapesCoordinateLimit, kPaintReplayShapesCoordinateLimit),
            integer(a[1], key, -kPaintReplayShapesCoordinateLimit, kPaintReplayShapesCoordinateLimit)};
}

bool flag(const QJsonObject& o, const char* key)
{
    const QString k = QString::fromLatin1(key);
    if (!o.contains(k))
        return false;
    if (!o.value(k).isBool())
        throw Problem{QStringLiteral("'%1' must be true or false").arg(k)};
    return o.value(k).toBool();
}

template <class E>
E enumValue(const QJsonValue& v, const QString& key)
{
    const auto e = v.isString() ? qv::enumFromString<E>(v.toString()) : std::nullopt;
    if (!e) {
        QStringList names;
        for (E c : qv::allCases<E>())
            names.append(qv::rawString(c));
        throw Problem{QStringLiteral("'%1' must be one of %2").arg(key, names.join(QStringLiteral(", ")))};
    }
    return *e;
}

void onlyKeys(const QJsonObject& o, std::initializer_list<const char*> allowed)
{
    std::set<QString> names;
    for (const char* k : allowed)
        names.insert(QString::fromLatin1(k));
    for (auto it = o.begin(); it != o.end(); ++it)
        if (!names.contains(it.key()))
            throw Problem{QStringLiteral("unknown key '%1'").arg(it.key())};
}

ShapeFill shapeFill(const QJsonValue& v)
{
    const QString name = v.toString();
    if (name == u"outline")
        return ShapeFill::outline;
    if (name == u"interiorOnly")
        return ShapeFill::interiorOnly;
    if (name == u"filledWithSecondary")
        return ShapeFill::filledWithSecondary;
    throw Problem{QStringLiteral("'shapeFill' must be one of outline, interiorOnly, filledWithSecondary")};
}

std::uint64_t seedValue(const QJsonValue& v)
{
    if (v.isString()) {
        bool ok = false;
        const qulonglong seed = v.toString().toULongLong(&ok, 10);
        if (ok)
            return seed;
    } else if (v.isDouble()) {
        return std::uint64_t(integer(v, QStringLiteral("seed"), 0, qint64(1) << 53));
    }
    throw Problem{QStringLiteral("'seed' must be a non-negative integer or a decimal string")};
}

}  // namespace

QString PaintReplayShapes::help()
{
    return QString::fromUtf8(kHelp);
}

bool PaintReplayShapes::handles(const QJsonObject& step)
{
    if (step.contains(QStringLiteral("pending")) || step.contains(QStringLiteral("close"))
        || step.contains(QStringLiteral("cancel")))
        return true;
    return step.value(QStringLiteral("tool")).isString()
           && kGestureTools.contains(step.value(QStringLiteral("tool")).toString());
}

std::optional<QString> PaintReplayShapes::applyOptions(const QJsonObject& options, const ToolContext& context)
{
    try {
        if (options.contains(QStringLiteral("shapeFill")))
            m_fill = shapeFill(options.value(QStringLiteral("shapeFill")));
    } catch (const Problem& p) {
        return p.message;
    }
    if (m_pending) {  // the ribbon's style restyles the pending shape
        m_pending->context = context;
        m_pending->fill = m_fill;
    }
    return std::nullopt;
}

void PaintReplayShapes::commitPending(Canvas& canvas, PaintUndoStack& undo)
{
    if (!m_pending)
        return;
    const PendingShape shape = std::move(*m_pending);
    m_pending.reset();
    shape.commit(canvas, undo);
    undo.commit();
}

void PaintReplayShapes::finish(Canvas& canvas, PaintUndoStack& undo, const ToolContext& context)
{
    commitPending(canvas, undo);
    if (m_curve.isBuilding())
        m_curve.close(canvas, undo, context);
    if (!m_polygon.vertices().empty())
        m_polygon.close(canvas, undo, context);
    undo.commit();
}

void PaintReplayShapes::cancel()
{
    m_pending.reset();
    m_curve.cancel();
    m_polygon.cancel();
    m_line.cancel();
    m_rectangle.cancel();
    m_ellipse.cancel();
    m_shape.cancel();
}

std::optional<QString> PaintReplayShapes::run(const QJsonObject& step, Canvas& canvas, PaintUndoStack& undo,
                                              const ToolContext& context)
{
    try {
        if (step.contains(QStringLiteral("pending")))
            return runPending(step, canvas, undo);
        if (step.contains(QStringLiteral("close"))) {
            onlyKeys(step, {"close"});
            if (flag(step, "close"))
                finish(canvas, undo, context);
            return std::nullopt;
        }
        if (step.contains(QStringLiteral("cancel"))) {
            onlyKeys(step, {"cancel"});
            if (flag(step, "cancel"))
                cancel();
            return std::nullopt;
        }
        return runGesture(step, canvas, undo, context);
    } catch (const Problem& p) {
        return p.message;
    }
}

std::optional<QString> PaintReplayShapes::runPending(const QJsonObject& step, Canvas& canvas, PaintUndoStack& undo)
{
    const QString what = step.value(QStringLiteral("pending")).toString();
    if (!m_pending)
        throw Problem{QStringLiteral("there is no pending shape")};
    if (what == u"move") {
        onlyKeys(step, {"pending", "by"});
        const PixelPoint by = point(step.value(QStringLiteral("by")), QStringLiteral("by"));
        m_pending = m_pending->moved(by.x, by.y);
    } else if (what == u"resize") {
        onlyKeys(step, {"pending", "rect"});
        const QJsonArray a = step.value(QStringLiteral("rect")).toArray();
        if (a.size() != 4)
            throw Problem{QStringLiteral("'rect' must be [x, y, width, height]")};
        const QString key = QStringLiteral("rect");
        const PixelRect rect{integer(a[0], key, -kPaintReplayShapesCoordinateLimit, kPaintReplayShapesCoordinateLimit),
                             integer(a[1], key, -kPaintReplayShapesCoordinateLimit, kPaintReplayShapesCoordinateLimit),
                             integer(a[2], key, 1, 2 * kPaintReplayShapesCoordinateLimit),
                             integer(a[3], key, 1, 2 * kPaintReplayShapesCoordinateLimit)};
        // Handle drags never make a frame larger than an image may be.
        if (rect.width * rect.height > kMaxPixels)
            throw Problem{QStringLiteral("'rect' is more than 100000000 pixels")};
        m_pending = m_pending->resized(rect);
    } else if (what == u"commit") {
        onlyKeys(step, {"pending"});
        commitPending(canvas, undo);
    } else if (what == u"discard") {
        onlyKeys(step, {"pending"});
        m_pending.reset();
    } else {
        throw Problem{QStringLiteral("'pending' must be move, resize, commit or discard")};
    }
    return std::nullopt;
}

std::optional<QString> PaintReplayShapes::runGesture(const QJsonObject& step, Canvas& canvas, PaintUndoStack& undo,
                                                     const ToolContext& context)
{
    onlyKeys(step, {"tool",     "press",       "drag",         "release", "secondaryButton", "shape",      "brush",
                    "seed",     "doublePress", "shapeFill",    "primary", "secondary",       "brushSize",  "pencilSize",
                    "brushTip", "pencilTip",   "antialiasing", "corners", "outlineTexture",  "fillTexture"});
    const QString name = step.value(QStringLiteral("tool")).toString();
    if (step.contains(QStringLiteral("shape")) && name != u"shape")
        throw Problem{QStringLiteral("'shape' applies to the shape tool only")};
    if ((step.contains(QStringLiteral("brush")) || step.contains(QStringLiteral("seed"))) && name != u"texturedBrush")
        throw Problem{QStringLiteral("'brush' and 'seed' apply to the textured brush only")};
    if (step.contains(QStringLiteral("doublePress")) && name != u"polygon")
        throw Problem{QStringLiteral("'doublePress' applies to the polygon only")};
    if (!step.contains(QStringLiteral("press")))
        throw Problem{QStringLiteral("a tool step needs 'press'")};
    const PixelPoint press = point(step.value(QStringLiteral("press")), QStringLiteral("press"));
    std::vector<PixelPoint> drags;
    if (step.contains(QStringLiteral("drag"))) {
        if (!step.value(QStringLiteral("drag")).isArray())
            throw Problem{QStringLiteral("'drag' must be a list of points")};
        for (const QJsonValue& p : step.value(QStringLiteral("drag")).toArray())
            drags.push_back(point(p, QStringLiteral("drag")));
    }
    const PixelPoint release = step.contains(QStringLiteral("release"))
                                   ? point(step.value(QStringLiteral("release")), QStringLiteral("release"))
                                   : (drags.empty() ? press : drags.back());
    const bool secondary = flag(step, "secondaryButton");
    if (step.contains(QStringLiteral("shapeFill")))
        m_fill = shapeFill(step.value(QStringLiteral("shapeFill")));
    std::optional<ShapeKind> galleryKind;
    if (step.contains(QStringLiteral("shape"))) {
        galleryKind = enumValue<ShapeKind>(step.value(QStringLiteral("shape")), QStringLiteral("shape"));
        if (!usesVertices(*galleryKind))
            throw Problem{QStringLiteral("'shape' must be a gallery shape (roundedRectangle, triangle ... lightning)")};
    }
    std::optional<BrushKind> brushKind;
    if (step.contains(QStringLiteral("brush"))) {
        brushKind = enumValue<BrushKind>(step.value(QStringLiteral("brush")), QStringLiteral("brush"));
        if (!isTextured(*brushKind))
            throw Problem{QStringLiteral("'brush' must be a textured brush (calligraphy1 ... watercolor)")};
    }

    // A press while a shape is pending commits it first; without a drag that is all it does.
    if (m_pending) {
        m_pending->context = context;
        m_pending->fill = m_fill;
        commitPending(canvas, undo);
        if (drags.empty())
            return std::nullopt;
    }
    // Another tool closes a curve or polygon under construction.
    if (name != u"curve" && m_curve.isBuilding()) {
        m_curve.close(canvas, undo, context);
        undo.commit();
    }
    if (name != u"polygon" && !m_polygon.vertices().empty()) {
        m_polygon.close(canvas, undo, context);
        undo.commit();
    }

    Tool* tool = nullptr;
    if (name == u"line") {
        tool = &m_line;
    } else if (name == u"rectangle") {
        m_rectangle.fill = m_fill;
        tool = &m_rectangle;
    } else if (name == u"ellipse") {
        m_ellipse.fill = m_fill;
        tool = &m_ellipse;
    } else if (name == u"shape") {
        if (galleryKind && *galleryKind != m_shape.kind()) {
            m_shape.cancel();
            m_shape.setKind(*galleryKind);
        }
        m_shape.fill = m_fill;
        tool = &m_shape;
    } else if (name == u"curve") {
        tool = &m_curve;
    } else if (name == u"polygon") {
        m_polygon.fill = m_fill;
        if (flag(step, "doublePress") && !m_polygon.vertices().empty()) {
            m_polygon.close(canvas, undo, context);
            undo.commit();
            return std::nullopt;
        }
        tool = &m_polygon;
    } else {
        if (step.contains(QStringLiteral("seed")))
            m_texturedBrush = std::make_unique<TexturedBrushTool>(brushKind.value_or(BrushKind::calligraphy1),
                                                                  seedValue(step.value(QStringLiteral("seed"))));
        else if (!m_texturedBrush)
            m_texturedBrush = std::make_unique<TexturedBrushTool>(brushKind.value_or(BrushKind::calligraphy1));
        if (brushKind)
            m_texturedBrush->setKind(*brushKind);
        tool = m_texturedBrush.get();
    }

    tool->handle(ToolEvent::down(press.x, press.y, secondary), canvas, undo, context);
    for (const PixelPoint& p : drags)
        tool->handle(ToolEvent::drag(p.x, p.y), canvas, undo, context);
    tool->handle(ToolEvent::up(release.x, release.y), canvas, undo, context);
    if (tool == &m_polygon && m_polygon.wantsClose())
        m_polygon.close(canvas, undo, context);
    undo.commit();
    if (auto finished = tool->takePending())
        m_pending = std::move(finished);
    return std::nullopt;
}

}  // namespace qvctl
