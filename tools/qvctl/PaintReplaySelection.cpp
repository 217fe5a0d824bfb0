// Selection and text steps of `qvctl paint replay`; the script format is help() below.

#include "PaintReplaySelection.h"

#include <cmath>
#include <initializer_list>
#include <set>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>

#include "PaintCore/Canvas.h"
#include "PaintCore/PaintUndoStack.h"
#include "PaintCore/PixelSize.h"
#include "PaintCore/TextTool.h"
#include "PaintCore/ToolContext.h"
#include "PaintText/QtPngEncoder.h"
#include "PaintText/QtTextRenderer.h"

namespace qvctl {

namespace {

using namespace qv::paint;

constexpr qint64 kPaintReplaySelectionCoordinateLimit = 1'000'000;
constexpr qsizetype kMaxOutlinePoints = 100'000;
constexpr qsizetype kMaxTextLength = 100'000;
constexpr double kMaxFontSize = 1000;

const char kPaintReplaySelectionHelp[] = R"(

Selection steps. The floating selection is stamped wherever the paint program would stamp it: before a new
selection, select all, invert, paste, crop and text, and before every tool, shape or whole-canvas transform step,
which also clear the selection (as choosing a tool other than a selection tool does). An undo while a selection
floats drops it: when it was lifted, that undo also takes back the lift (the hole is restored); a pasted one is
only dropped, and that undo takes back no step.
  {"select": "rect", "rect": [x, y, width, height]}   mark a rectangle (clamped to the canvas)
  {"select": "freeform", "points": [[x, y], ...]}    mark a free-form outline (pixel corners, closed)
  {"select": "all"} | {"select": "invert"} | {"select": "none"}
  {"selection": "lift"}                               lift the marked pixels, the hole filled with the secondary
                                                      colour                                          [Selection]
  {"selection": "move", "by": [dx, dy]}              lift if needed, then move the floating pixels
  {"selection": "resize", "rect": [x, y, width, height]}   lift if needed, then scale (nearest neighbour)
  {"selection": "rotate", "degrees": N} | {"selection": "flip", "horizontal": true | false}
  {"selection": "stamp"}                              write the floating pixels back; in transparent mode
                                                      pixels of the secondary colour are left out     [Selection]
  {"selection": "transparent", "on": true | false}    the transparent-selection mode
  {"selection": "delete"}                             fill the marked pixels with the secondary colour, or drop
                                                      the floating selection                          [Selection]
  {"selection": "crop"}                               the canvas becomes the selection                 [Crop]
  {"selection": "copy"} | {"selection": "cut"}        the selected pixels as PNG (alpha 0 outside the outline);
                                                      cut also deletes them; prints "copied WxH"
  {"selection": "paste", "at": [x, y]}                the last copy becomes a floating selection at the point
Text step, drawn in the primary colour on the secondary one (stamps first):                     [Text]
  {"text": "STRING", "rect": [x, y, width, height], "font": NAME, "size": N,
   "bold": B, "italic": B, "underline": B, "transparent": B}
  Every key but "text" and "rect" is optional (font "Helvetica", which falls back to DejaVu Sans; size 16,
  within -1000 ... 1000, where a size of 0 or less draws at 1).
A selection left at the end prints "selection X Y W H floating | marked"; floating pixels are not in OUT.png.)";

struct StepError {
    QString message;
};

[[noreturn]] void fail(const QString& message)
{
    throw StepError{message};
}

void paintReplaySelectionOnlyKeys(const QJsonObject& o, std::initializer_list<const char*> allowed)
{
    std::set<QString> names;
    for (const char* k : allowed)
        names.insert(QString::fromLatin1(k));
    for (auto it = o.begin(); it != o.end(); ++it)
        if (!names.contains(it.key()))
            fail(QStringLiteral("unknown key '%1'").arg(it.key()));
}

qint64 paintReplaySelectionInteger(const QJsonValue& v, const QString& key, qint64 low, qint64 high)
{
    const double d = v.toDouble();
    if (!v.isDouble() || d != std::floor(d) || d < double(low) || d > double(high))
        fail(QStringLiteral("'%1' must be an integer within %2 ... %3").arg(key).arg(low).arg(high));
    return qint64(d);
}

bool boolean(const QJsonObject& o, const char* key, bool fallback)
{
    const QString name = QString::fromLatin1(key);
    if (!o.contains(name))
        return fallback;
    if (!o.value(name).isBool())
        fail(QStringLiteral("'%1' must be true or false").arg(name));
    return o.value(name).toBool();
}

PixelPoint paintReplaySelectionPoint(const QJsonValue& v, const QString& key)
{
    const QJsonArray a = v.toArray();
    if (!v.isArray() || a.size() != 2)
        fail(QStringLiteral("'%1' must be a point [x, y]").arg(key));
    return {paintReplaySelectionInteger(a[0], key, -kPaintReplaySelectionCoordinateLimit,
                                        kPaintReplaySelectionCoordinateLimit),
            paintReplaySelectionInteger(a[1], key, -kPaintReplaySelectionCoordinateLimit,
                                        kPaintReplaySelectionCoordinateLimit)};
}

PixelRect rect(const QJsonObject& o)
{
    const QString key = QStringLiteral("rect");
    const QJsonArray a = o.value(key).toArray();
    if (!o.value(key).isArray() || a.size() != 4)
        fail(QStringLiteral("'rect' must be [x, y, width, height]"));
    return {paintReplaySelectionInteger(a[0], key, -kPaintReplaySelectionCoordinateLimit,
                                        kPaintReplaySelectionCoordinateLimit),
            paintReplaySelectionInteger(a[1], key, -kPaintReplaySelectionCoordinateLimit,
                                        kPaintReplaySelectionCoordinateLimit),
            paintReplaySelectionInteger(a[2], key, 1, PixelSize::maxSide),
            paintReplaySelectionInteger(a[3], key, 1, PixelSize::maxSide)};
}

QString sizeText(const PixelRect& r)
{
    return QStringLiteral("%1x%2").arg(r.width).arg(r.height);
}

}  // namespace

QString PaintReplaySelection::help()
{
    return QString::fromUtf8(kPaintReplaySelectionHelp);
}

bool PaintReplaySelection::handles(const QJsonObject& step)
{
    return step.contains(QStringLiteral("select")) || step.contains(QStringLiteral("selection"))
           || step.contains(QStringLiteral("text"));
}

std::optional<QString> PaintReplaySelection::run(const QJsonObject& step, std::shared_ptr<Canvas>& canvas,
                                                 PaintUndoStack& undo, const ToolContext& context)
{
    try {
        if (step.contains(QStringLiteral("select")))
            return runSelect(step, *canvas, undo, context);
        if (step.contains(QStringLiteral("selection")))
            return runSelection(step, canvas, undo, context);
        return runText(step, *canvas, undo, context);
    } catch (const StepError& e) {
        return e.message;
    }
}

void PaintReplaySelection::stampFloating(Canvas& canvas, PaintUndoStack& undo, const ToolContext& context)
{
    if (!m_selection.floating())
        return;
    m_selection.stamp(canvas, undo,
                      m_selection.isTransparent() ? std::optional<RGBA>(context.secondary) : std::nullopt);
    undo.commit();
}

std::optional<QString> PaintReplaySelection::runSelect(const QJsonObject& step, Canvas& canvas, PaintUndoStack& undo,
                                                       const ToolContext& context)
{
    const QString kind = step.value(QStringLiteral("select")).toString();
    if (kind == u"rect") {
        paintReplaySelectionOnlyKeys(step, {"select", "rect"});
        const PixelRect r = rect(step);
        stampFloating(canvas, undo, context);
        m_selection.begin(SelectionShape::rectangular(r), canvas);
    } else if (kind == u"freeform") {
        paintReplaySelectionOnlyKeys(step, {"select", "points"});
        const QJsonValue value = step.value(QStringLiteral("points"));
        if (!value.isArray() || value.toArray().size() > kMaxOutlinePoints)
            fail(QStringLiteral("'points' must be a list of at most %1 points").arg(kMaxOutlinePoints));
        std::vector<PixelPoint> points;
        for (const QJsonValue& p : value.toArray())
            points.push_back(paintReplaySelectionPoint(p, QStringLiteral("points")));
        stampFloating(canvas, undo, context);
        m_selection.begin(SelectionShape::freeform(std::move(points)), canvas);
        m_selection.finishMarking();
    } else if (kind == u"all") {
        paintReplaySelectionOnlyKeys(step, {"select"});
        stampFloating(canvas, undo, context);
        m_selection.begin(SelectionShape::rectangular(canvas.bounds()), canvas);
    } else if (kind == u"invert") {
        paintReplaySelectionOnlyKeys(step, {"select"});
        stampFloating(canvas, undo, context);
        m_selection.invert(canvas.bounds());
    } else if (kind == u"none") {
        paintReplaySelectionOnlyKeys(step, {"select"});
        stampFloating(canvas, undo, context);
        m_selection.clear();
    } else {
        fail(QStringLiteral("unknown selection '%1' (rect, freeform, all, invert, none)").arg(kind));
    }
    return std::nullopt;
}

std::optional<QString> PaintReplaySelection::runSelection(const QJsonObject& step, std::shared_ptr<Canvas>& canvasPtr,
                                                          PaintUndoStack& undo, const ToolContext& context)
{
    Canvas& canvas = *canvasPtr;
    const QString verb = step.value(QStringLiteral("selection")).toString();
    // The document lifts a marked selection when a drag or command first needs floating pixels.
    const auto lifted = [&] {
        if (!m_selection.floating()) {
            m_selection.lift(canvas, undo, context.secondary);
            undo.commit();
            m_floatingFromLift = true;
        }
        if (!m_selection.floating())
            fail(QStringLiteral("'%1' needs a selection that lies inside the canvas").arg(verb));
    };
    if (verb == u"lift") {
        paintReplaySelectionOnlyKeys(step, {"selection"});
        lifted();
    } else if (verb == u"move") {
        paintReplaySelectionOnlyKeys(step, {"selection", "by"});
        const PixelPoint by = paintReplaySelectionPoint(step.value(QStringLiteral("by")), QStringLiteral("by"));
        lifted();
        m_selection.move(by.x, by.y);
    } else if (verb == u"resize") {
        paintReplaySelectionOnlyKeys(step, {"selection", "rect"});
        const PixelRect to = rect(step);
        lifted();
        m_selection.resizeFloating(to);
    } else if (verb == u"rotate") {
        paintReplaySelectionOnlyKeys(step, {"selection", "degrees"});
        const int degrees = int(paintReplaySelectionInteger(step.value(QStringLiteral("degrees")),
                                                            QStringLiteral("degrees"), -36000, 36000));
        lifted();
        m_selection.transformFloating(FloatingTransform::rotate(degrees));
    } else if (verb == u"flip") {
        paintReplaySelectionOnlyKeys(step, {"selection", "horizontal"});
        if (!step.value(QStringLiteral("horizontal")).isBool())
            fail(QStringLiteral("'horizontal' must be true or false"));
        const bool horizontal = step.value(QStringLiteral("horizontal")).toBool();
        lifted();
        m_selection.transformFloating(FloatingTransform::flip(horizontal));
    } else if (verb == u"stamp") {
        paintReplaySelectionOnlyKeys(step, {"selection"});
        stampFloating(canvas, undo, context);
    } else if (verb == u"transparent") {
        paintReplaySelectionOnlyKeys(step, {"selection", "on"});
        m_selection.setTransparent(boolean(step, "on", false));
    } else if (verb == u"delete") {
        paintReplaySelectionOnlyKeys(step, {"selection"});
        m_selection.deleteSelection(canvas, undo, context.secondary);
        undo.commit();
    } else if (verb == u"crop") {
        paintReplaySelectionOnlyKeys(step, {"selection"});
        stampFloating(canvas, undo, context);
        std::optional<Canvas> cropped = m_selection.croppedCanvas(canvas, context.secondary);
        if (!cropped)
            fail(QStringLiteral("'crop' needs a selection that lies inside the canvas"));
        undo.recordReplacement(canvas, QStringLiteral("Crop"));
        canvasPtr = std::make_shared<Canvas>(std::move(*cropped));
        m_selection.clear();
    } else if (verb == u"copy" || verb == u"cut") {
        paintReplaySelectionOnlyKeys(step, {"selection"});
        const PixelRect copied = m_selection.floating() ? m_selection.floating()->rect : m_selection.rect();
        m_pasteboard = m_selection.copyToPasteboardData(canvas, qv::painttext::QtPngEncoder());
        if (!m_pasteboard)
            fail(QStringLiteral("'%1' needs a selection that lies inside the canvas").arg(verb));
        m_copies.append(QStringLiteral("copied ") + sizeText(copied));
        if (verb == u"cut") {
            m_selection.deleteSelection(canvas, undo, context.secondary);
            undo.commit();
        }
    } else if (verb == u"paste") {
        paintReplaySelectionOnlyKeys(step, {"selection", "at"});
        const PixelPoint at = paintReplaySelectionPoint(step.value(QStringLiteral("at")), QStringLiteral("at"));
        if (!m_pasteboard)
            fail(QStringLiteral("'paste' needs an earlier copy"));
        QImage image = QImage::fromData(*m_pasteboard, "png");
        if (image.isNull())
            fail(QStringLiteral("the copied data is no PNG"));
        image.convertTo(QImage::Format_RGBA8888);
        std::vector<RGBA> pixels;
        pixels.reserve(size_t(image.width()) * size_t(image.height()));
        for (int y = 0; y < image.height(); ++y) {
            const auto* row = reinterpret_cast<const RGBA*>(image.constScanLine(y));
            pixels.insert(pixels.end(), row, row + image.width());
        }
        stampFloating(canvas, undo, context);
        m_selection.pasteFrom(std::move(pixels), {at.x, at.y, image.width(), image.height()});
        m_floatingFromLift = false;
    } else {
        fail(QStringLiteral("unknown selection step '%1' (lift, move, resize, rotate, flip, stamp, transparent, "
                            "delete, crop, copy, cut, paste)")
                 .arg(verb));
    }
    return std::nullopt;
}

std::optional<QString> PaintReplaySelection::runText(const QJsonObject& step, Canvas& canvas, PaintUndoStack& undo,
                                                     const ToolContext& context)
{
    paintReplaySelectionOnlyKeys(step, {"text", "rect", "font", "size", "bold", "italic", "underline", "transparent"});
    if (!step.value(QStringLiteral("text")).isString())
        fail(QStringLiteral("'text' must be a string"));
    TextBox box;
    box.text = step.value(QStringLiteral("text")).toString();
    if (box.text.size() > kMaxTextLength)
        fail(QStringLiteral("'text' is longer than %1 characters").arg(kMaxTextLength));
    box.rect = rect(step);
    if (step.contains(QStringLiteral("font"))) {
        if (!step.value(QStringLiteral("font")).isString())
            fail(QStringLiteral("'font' must be a string"));
        box.setFontName(step.value(QStringLiteral("font")).toString());
    }
    if (step.contains(QStringLiteral("size"))) {
        const double size = step.value(QStringLiteral("size")).toDouble();
        if (!step.value(QStringLiteral("size")).isDouble() || size < -kMaxFontSize || size > kMaxFontSize)
            fail(QStringLiteral("'size' must be a number within %1 ... %2").arg(-kMaxFontSize).arg(kMaxFontSize));
        box.setFontSize(step.value(QStringLiteral("size")).toDouble());
    }
    box.setBold(boolean(step, "bold", false));
    box.setItalic(boolean(step, "italic", false));
    box.setUnderlined(boolean(step, "underline", false));
    box.setTransparent(boolean(step, "transparent", false));
    // Fonts need the GUI application, which qvctl creates only for subcommands that ask for it.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        fail(QStringLiteral("text steps need qvctl to run the paint subcommand with a GUI application"));

    stampFloating(canvas, undo, context);
    TextTool::rasterize(box, canvas, undo, context.primary, context.secondary, qv::painttext::QtTextRenderer());
    undo.commit();
    return std::nullopt;
}

void PaintReplaySelection::leaveForTool(Canvas& canvas, PaintUndoStack& undo, const ToolContext& context)
{
    stampFloating(canvas, undo, context);
    m_selection.clear();
}

bool PaintReplaySelection::dropFloatingForUndo()
{
    if (!m_selection.floating())
        return false;
    m_selection.clear();
    return !m_floatingFromLift;
}

QStringList PaintReplaySelection::report() const
{
    QStringList lines = m_copies;
    if (m_selection.hasSelection()) {
        const PixelRect& r = m_selection.rect();
        lines.append(QStringLiteral("selection %1 %2 %3 %4 %5")
                         .arg(r.x)
                         .arg(r.y)
                         .arg(r.width)
                         .arg(r.height)
                         .arg(m_selection.floating() ? QStringLiteral("floating") : QStringLiteral("marked")));
    }
    return lines;
}

}  // namespace qvctl
