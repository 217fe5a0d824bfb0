// qvctl paint: drives the paint model library from a JSON script.
//
//   qvctl paint replay SCRIPT.json --size WxH [--fill RRGGBBAA] --out OUT.png
//   qvctl paint doc, qvctl paint pixel: see PaintDocCommands.cpp
//
// Makes a WxH canvas of the fill colour (default opaque white), applies the script's steps in order as the
// paint document would (one committed undo step per tool gesture, whole-canvas transforms recorded as
// replacements), writes the canvas as PNG and prints:
//   size WxH
//   sha256 HEX          SHA-256 of the canvas bytes (r, g, b, a per pixel, rows top to bottom)
//   picked RRGGBBAA     once per eyedropper step that picked a colour
//   undo LABEL          one line per undo entry, oldest first
//   redo LABEL          one line per redo entry, next to redo first
// The format of the script is kPaintScriptHelp below (`qvctl paint --help`).

#include <QCryptographicHash>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <functional>
#include <memory>
#include <optional>
#include <set>

#include "Commands.h"
#include "PaintCore/AirbrushTool.h"
#include "PaintCore/BrushTool.h"
#include "PaintCore/Canvas.h"
#include "PaintCore/EraserTool.h"
#include "PaintCore/EyedropperTool.h"
#include "PaintCore/FloodFillTool.h"
#include "PaintCore/PaintUndoStack.h"
#include "PaintCore/PencilTool.h"
#include "PaintCore/ToolContext.h"
#include "PaintCore/Transforms.h"
#include "PaintDocCommands.h"
#include "PaintReplaySelection.h"
#include "PaintReplayShapes.h"
#include "PaintScriptArgs.h"
#include "Verbs.h"

namespace qvctl {

namespace {

using namespace qv::paint;

const char kPaintScriptHelp[] = R"(usage: qvctl paint replay SCRIPT.json --size WxH [--fill RRGGBBAA] --out OUT.png

SCRIPT.json is {"steps": [STEP, ...]}. Colours are "RRGGBBAA" hex strings, points [x, y] integer canvas pixels
(within +-1000000, outside the canvas allowed). Each STEP is one object:

  Tool gesture: press, drags, release, then the gesture is committed as one undo step. A floating selection
  is stamped first and the selection cleared, as choosing the tool in the program does.
    {"tool": "pencil" | "brush" | "eraser" | "airbrush" | "fill" | "eyedropper",
     "press": [x, y], "drag": [[x, y], ...], "release": [x, y],
     "secondaryButton": false,
     "seed": N,
     OPTIONS}
    "drag" defaults to none and "release" to the last drag point (else the press point). Repeat a drag point to
    let the airbrush keep spraying there. "seed" (an integer, or a decimal string for all 64 bits) restarts the
    airbrush's random sequence; without one the airbrush keeps its sequence, first seeded from the system.
    The eyedropper puts the picked colour into the well of its button and prints "picked RRGGBBAA".
  OPTIONS, also allowed in a step of their own ({"options": {OPTIONS}}), change the tool context for this and
  every later step:
    "primary": "RRGGBBAA" (default 000000ff), "secondary": "RRGGBBAA" (default ffffffff),
    "brushSize": N (default 1, -1000 ... 1000), "pencilSize": N (default 1, 1 ... 4, as the program allows),
    "brushTip": TIP (default round), "pencilTip": TIP (default square),
    "antialiasing": "off" | "light" | "medium" | "strong" (default off)
    TIP: round, square, diamond, triangle, hexagon, horizontalLine, verticalLine, slash, backslash
  Whole-canvas transform, recorded as a replacement under the label in brackets (a floating selection is
  stamped first and the selection cleared):
    {"transform": "rotate", "degrees": N}                                     [Rotate]
    {"transform": "flip", "horizontal": true | false}                         [Flip]
    {"transform": "scale", "width": W, "height": H, "smooth": true | false}   [Resize]
    {"transform": "resizeCanvas", "width": W, "height": H,
     "anchor": "topLeft" | "center", "fill": "RRGGBBAA"}                       [resizeCanvas]
      (anchor defaults to topLeft, fill to the secondary colour)
    {"transform": "crop", "rect": [x, y, width, height]}                      [Crop]
    Sizes must lie within 1 ... 20000 a side and 100000000 pixels in all.
  History: {"undo": N} or {"redo": N} undoes or redoes N entries (region or replacement). An undo while a
  selection floats drops it (see the selection steps below).

Output: "size WxH", "sha256 HEX" of the canvas bytes (r, g, b, a per pixel, rows top to bottom), "picked ..."
lines, then "undo LABEL" per undo entry (oldest first) and "redo LABEL" per redo entry (next first).
Exit status: 0 done, 1 bad script or unwritable output, 2 bad arguments.)";

constexpr qint64 kCoordinateLimit = 1'000'000;
constexpr qint64 kSizeOptionLimit = 1000;
constexpr qint64 kMaxScriptBytes = 64 * 1024 * 1024;

struct ScriptError {
    QString message;
};

QString colorText(RGBA c)
{
    return QStringLiteral("%1%2%3%4")
        .arg(c.r, 2, 16, QLatin1Char('0'))
        .arg(c.g, 2, 16, QLatin1Char('0'))
        .arg(c.b, 2, 16, QLatin1Char('0'))
        .arg(c.a, 2, 16, QLatin1Char('0'));
}

/// Reads the script's values with one error type, so every step can say exactly what is wrong.
class Reader {
public:
    explicit Reader(QString where) : m_where(std::move(where)) {}

    ScriptError error(const QString& what) const { return {m_where + QStringLiteral(": ") + what}; }

    qint64 integer(const QJsonValue& v, const QString& key, qint64 low, qint64 high) const
    {
        const double d = v.toDouble();
        if (!v.isDouble() || d != std::floor(d) || d < double(low) || d > double(high))
            throw error(QStringLiteral("'%1' must be an integer within %2 ... %3").arg(key).arg(low).arg(high));
        return qint64(d);
    }

    bool boolean(const QJsonValue& v, const QString& key) const
    {
        if (!v.isBool())
            throw error(QStringLiteral("'%1' must be true or false").arg(key));
        return v.toBool();
    }

    RGBA color(const QJsonValue& v, const QString& key) const
    {
        const auto c = v.isString() ? parseColor(v.toString()) : std::nullopt;
        if (!c)
            throw error(QStringLiteral("'%1' must be a colour \"RRGGBBAA\"").arg(key));
        return *c;
    }

    PixelPoint point(const QJsonValue& v, const QString& key) const
    {
        const QJsonArray a = v.toArray();
        if (!v.isArray() || a.size() != 2)
            throw error(QStringLiteral("'%1' must be a point [x, y]").arg(key));
        return {integer(a[0], key, -kCoordinateLimit, kCoordinateLimit),
                integer(a[1], key, -kCoordinateLimit, kCoordinateLimit)};
    }

    template <class E>
    E enumValue(const QJsonValue& v, const QString& key) const
    {
        const auto e = v.isString() ? qv::enumFromString<E>(v.toString()) : std::nullopt;
        if (!e) {
            QStringList names;
            for (E c : qv::allCases<E>())
                names.append(qv::rawString(c));
            throw error(QStringLiteral("'%1' must be one of %2").arg(key, names.join(QStringLiteral(", "))));
        }
        return *e;
    }

    PixelSize size(const QJsonObject& o) const
    {
        const PixelSize s{integer(o.value(QStringLiteral("width")), QStringLiteral("width"), 1, PixelSize::maxSide),
                          integer(o.value(QStringLiteral("height")), QStringLiteral("height"), 1, PixelSize::maxSide)};
        if (!Transforms::isAcceptableSize(s))
            throw error(QStringLiteral("%1x%2 is more than 100000000 pixels").arg(s.width).arg(s.height));
        return s;
    }

    void onlyKeys(const QJsonObject& o, std::initializer_list<const char*> allowed) const
    {
        std::set<QString> names;
        for (const char* k : allowed)
            names.insert(QString::fromLatin1(k));
        for (auto it = o.begin(); it != o.end(); ++it)
            if (!names.contains(it.key()))
                throw error(QStringLiteral("unknown key '%1'").arg(it.key()));
    }

private:
    QString m_where;
};

/// The state a paint document keeps while the script runs.
struct Session {
    std::shared_ptr<Canvas> canvas;
    PaintUndoStack undo{100};
    ToolContext context;
    PencilTool pencil;
    BrushTool brush;
    EraserTool eraser;
    std::unique_ptr<AirbrushTool> airbrush;
    FloodFillTool fill;
    EyedropperTool eyedropper;
    QStringList picked;
    PaintReplayShapes shapes;
    PaintReplaySelection selection;
};

void applyOptions(const Reader& r, const QJsonObject& o, ToolContext& context)
{
    if (o.contains(QStringLiteral("primary")))
        context.primary = r.color(o.value(QStringLiteral("primary")), QStringLiteral("primary"));
    if (o.contains(QStringLiteral("secondary")))
        context.secondary = r.color(o.value(QStringLiteral("secondary")), QStringLiteral("secondary"));
    if (o.contains(QStringLiteral("brushSize")))
        context.brushSize = r.integer(o.value(QStringLiteral("brushSize")), QStringLiteral("brushSize"),
                                      -kSizeOptionLimit, kSizeOptionLimit);
    if (o.contains(QStringLiteral("pencilSize")))
        context.pencilSize = r.integer(o.value(QStringLiteral("pencilSize")), QStringLiteral("pencilSize"),
                                       ToolContext::pencilSizeMin, ToolContext::pencilSizeMax);
    if (o.contains(QStringLiteral("brushTip")))
        context.brushTip = r.enumValue<BrushTip>(o.value(QStringLiteral("brushTip")), QStringLiteral("brushTip"));
    if (o.contains(QStringLiteral("pencilTip")))
        context.pencilTip = r.enumValue<BrushTip>(o.value(QStringLiteral("pencilTip")), QStringLiteral("pencilTip"));
    if (o.contains(QStringLiteral("antialiasing")))
        context.antialiasing =
            r.enumValue<AntialiasLevel>(o.value(QStringLiteral("antialiasing")), QStringLiteral("antialiasing"));
    if (o.contains(QStringLiteral("corners")))
        context.corners = r.enumValue<CornerStyle>(o.value(QStringLiteral("corners")), QStringLiteral("corners"));
    if (o.contains(QStringLiteral("outlineTexture")))
        context.outlineTexture =
            r.enumValue<ShapeTexture>(o.value(QStringLiteral("outlineTexture")), QStringLiteral("outlineTexture"));
    if (o.contains(QStringLiteral("fillTexture")))
        context.fillTexture =
            r.enumValue<ShapeTexture>(o.value(QStringLiteral("fillTexture")), QStringLiteral("fillTexture"));
}

std::uint64_t parseSeed(const Reader& r, const QJsonValue& v)
{
    if (v.isString()) {
        bool ok = false;
        const qulonglong seed = v.toString().toULongLong(&ok, 10);
        if (ok)
            return seed;
    } else if (v.isDouble()) {
        return std::uint64_t(r.integer(v, QStringLiteral("seed"), 0, qint64(1) << 53));
    }
    throw r.error(QStringLiteral("'seed' must be a non-negative integer or a decimal string"));
}

void runGesture(Session& s, const Reader& r, const QJsonObject& o)
{
    r.onlyKeys(o, {"tool", "press", "drag", "release", "secondaryButton", "seed", "primary", "secondary", "brushSize",
                   "pencilSize", "brushTip", "pencilTip", "antialiasing", "corners", "outlineTexture", "fillTexture"});
    s.selection.leaveForTool(*s.canvas, s.undo, s.context);
    applyOptions(r, o, s.context);
    const QString toolName = o.value(QStringLiteral("tool")).toString();
    Tool* tool = nullptr;
    if (toolName == u"pencil")
        tool = &s.pencil;
    else if (toolName == u"brush")
        tool = &s.brush;
    else if (toolName == u"eraser")
        tool = &s.eraser;
    else if (toolName == u"fill")
        tool = &s.fill;
    else if (toolName == u"eyedropper")
        tool = &s.eyedropper;
    else if (toolName == u"airbrush") {
        if (o.contains(QStringLiteral("seed")))
            s.airbrush = std::make_unique<AirbrushTool>(parseSeed(r, o.value(QStringLiteral("seed"))));
        else if (!s.airbrush)
            s.airbrush = std::make_unique<AirbrushTool>();
        tool = s.airbrush.get();
    } else {
        throw r.error(
            QStringLiteral("unknown tool '%1' (pencil, brush, eraser, airbrush, fill, eyedropper)").arg(toolName));
    }
    if (o.contains(QStringLiteral("seed")) && toolName != u"airbrush")
        throw r.error(QStringLiteral("'seed' applies to the airbrush only"));
    if (!o.contains(QStringLiteral("press")))
        throw r.error(QStringLiteral("a tool step needs 'press'"));

    const PixelPoint press = r.point(o.value(QStringLiteral("press")), QStringLiteral("press"));
    std::vector<PixelPoint> drags;
    if (o.contains(QStringLiteral("drag"))) {
        const QJsonValue dragValue = o.value(QStringLiteral("drag"));
        if (!dragValue.isArray())
            throw r.error(QStringLiteral("'drag' must be a list of points"));
        for (const QJsonValue& p : dragValue.toArray())
            drags.push_back(r.point(p, QStringLiteral("drag")));
    }
    const PixelPoint release = o.contains(QStringLiteral("release"))
                                   ? r.point(o.value(QStringLiteral("release")), QStringLiteral("release"))
                                   : (drags.empty() ? press : drags.back());
    const bool secondary = o.contains(QStringLiteral("secondaryButton"))
                           && r.boolean(o.value(QStringLiteral("secondaryButton")), QStringLiteral("secondaryButton"));

    Canvas& canvas = *s.canvas;
    tool->handle(ToolEvent::down(press.x, press.y, secondary), canvas, s.undo, s.context);
    for (const PixelPoint& p : drags)
        tool->handle(ToolEvent::drag(p.x, p.y), canvas, s.undo, s.context);
    tool->handle(ToolEvent::up(release.x, release.y), canvas, s.undo, s.context);
    s.undo.commit();

    if (tool == &s.eyedropper && s.eyedropper.picked) {
        (secondary ? s.context.secondary : s.context.primary) = *s.eyedropper.picked;
        s.picked.append(colorText(*s.eyedropper.picked));
        s.eyedropper.picked.reset();
    }
}

void runTransform(Session& s, const Reader& r, const QJsonObject& o)
{
    const QString kind = o.value(QStringLiteral("transform")).toString();
    s.selection.leaveForTool(*s.canvas, s.undo, s.context);
    const Canvas& current = *s.canvas;
    std::optional<Canvas> result;
    QString label;
    if (kind == u"rotate") {
        r.onlyKeys(o, {"transform", "degrees"});
        const int degrees =
            int(r.integer(o.value(QStringLiteral("degrees")), QStringLiteral("degrees"), -36000, 36000));
        result = Transforms::rotate(current, degrees);
        label = QStringLiteral("Rotate");
    } else if (kind == u"flip") {
        r.onlyKeys(o, {"transform", "horizontal"});
        result =
            Transforms::flip(current, r.boolean(o.value(QStringLiteral("horizontal")), QStringLiteral("horizontal")));
        label = QStringLiteral("Flip");
    } else if (kind == u"scale") {
        r.onlyKeys(o, {"transform", "width", "height", "smooth"});
        const PixelSize size = r.size(o);
        const bool smooth = o.contains(QStringLiteral("smooth"))
                            && r.boolean(o.value(QStringLiteral("smooth")), QStringLiteral("smooth"));
        result = Transforms::scale(current, size, smooth);
        label = QStringLiteral("Resize");
    } else if (kind == u"resizeCanvas") {
        r.onlyKeys(o, {"transform", "width", "height", "anchor", "fill"});
        const PixelSize size = r.size(o);
        const Anchor anchor = o.contains(QStringLiteral("anchor"))
                                  ? r.enumValue<Anchor>(o.value(QStringLiteral("anchor")), QStringLiteral("anchor"))
                                  : Anchor::topLeft;
        const RGBA fill = o.contains(QStringLiteral("fill"))
                              ? r.color(o.value(QStringLiteral("fill")), QStringLiteral("fill"))
                              : s.context.secondary;
        result = Transforms::resizeCanvas(current, size, anchor, fill);
        label = QStringLiteral("resizeCanvas");
    } else if (kind == u"crop") {
        r.onlyKeys(o, {"transform", "rect"});
        const QJsonArray a = o.value(QStringLiteral("rect")).toArray();
        if (a.size() != 4)
            throw r.error(QStringLiteral("'rect' must be [x, y, width, height]"));
        const PixelRect rect{r.integer(a[0], QStringLiteral("rect"), -kCoordinateLimit, kCoordinateLimit),
                             r.integer(a[1], QStringLiteral("rect"), -kCoordinateLimit, kCoordinateLimit),
                             r.integer(a[2], QStringLiteral("rect"), 1, 2 * kCoordinateLimit),
                             r.integer(a[3], QStringLiteral("rect"), 1, 2 * kCoordinateLimit)};
        if (rect.clamped(current.bounds()).isEmpty())
            throw r.error(QStringLiteral("'rect' lies outside the canvas"));
        result = Transforms::crop(current, rect);
        label = QStringLiteral("Crop");
    } else {
        throw r.error(QStringLiteral("unknown transform '%1' (rotate, flip, scale, resizeCanvas, crop)").arg(kind));
    }
    s.undo.recordReplacement(current, label);
    s.canvas = std::make_shared<Canvas>(std::move(*result));
}

void runHistory(Session& s, const Reader& r, const QJsonObject& o, bool undo)
{
    const QString key = undo ? QStringLiteral("undo") : QStringLiteral("redo");
    r.onlyKeys(o, {undo ? "undo" : "redo"});
    const qint64 count = r.integer(o.value(key), key, 1, 100000);
    for (qint64 i = 0; i < count; ++i) {
        if (undo && s.selection.dropFloatingForUndo())
            continue;
        if (undo && s.undo.nextUndoIsReplacement())
            s.canvas = s.undo.undoReplacing(s.canvas);
        else if (!undo && s.undo.nextRedoIsReplacement())
            s.canvas = s.undo.redoReplacing();
        else if (!(undo ? s.undo.undo(*s.canvas) : s.undo.redo(*s.canvas)))
            throw r.error(QStringLiteral("nothing to %1").arg(key));
    }
}

void runScript(Session& s, const QJsonObject& script)
{
    Reader top(QStringLiteral("script"));
    top.onlyKeys(script, {"steps"});
    const QJsonValue steps = script.value(QStringLiteral("steps"));
    if (!steps.isArray())
        throw top.error(QStringLiteral("'steps' must be a list"));
    int index = 0;
    for (const QJsonValue& step : steps.toArray()) {
        ++index;
        const Reader r(QStringLiteral("step %1").arg(index));
        if (!step.isObject())
            throw r.error(QStringLiteral("a step must be an object"));
        const QJsonObject o = step.toObject();
        if (PaintReplayShapes::handles(o)) {
            s.selection.leaveForTool(*s.canvas, s.undo, s.context);
            applyOptions(r, o, s.context);
            if (const auto problem = s.shapes.run(o, *s.canvas, s.undo, s.context))
                throw r.error(*problem);
            continue;
        }
        if (!o.contains(QStringLiteral("options")))
            s.shapes.finish(*s.canvas, s.undo, s.context);
        if (o.contains(QStringLiteral("tool"))) {
            runGesture(s, r, o);
        } else if (o.contains(QStringLiteral("transform"))) {
            runTransform(s, r, o);
        } else if (o.contains(QStringLiteral("options"))) {
            r.onlyKeys(o, {"options"});
            if (!o.value(QStringLiteral("options")).isObject())
                throw r.error(QStringLiteral("'options' must be an object"));
            const QJsonObject options = o.value(QStringLiteral("options")).toObject();
            r.onlyKeys(options, {"primary", "secondary", "brushSize", "pencilSize", "brushTip", "pencilTip",
                                 "antialiasing", "corners", "outlineTexture", "fillTexture", "shapeFill"});
            applyOptions(r, options, s.context);
            if (const auto problem = s.shapes.applyOptions(options, s.context))
                throw r.error(*problem);
        } else if (o.contains(QStringLiteral("undo")) || o.contains(QStringLiteral("redo"))) {
            runHistory(s, r, o, o.contains(QStringLiteral("undo")));
        } else if (PaintReplaySelection::handles(o)) {
            if (const auto problem = s.selection.run(o, s.canvas, s.undo, s.context))
                throw r.error(*problem);
        } else {
            throw r.error(QStringLiteral("a step needs 'tool', 'transform', 'options', 'undo', 'redo', 'pending', "
                                         "'close', 'cancel', 'select', 'selection' or 'text'"));
        }
    }
    s.shapes.finish(*s.canvas, s.undo, s.context);
}

/// Writes through a temporary file renamed into place, so a failed write leaves any earlier file intact.
bool writePng(const Canvas& canvas, const QString& path, QString* error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        *error = file.errorString();
        return false;
    }
    const bool written = canvas.withUnsafePixelBytes([&](std::span<const std::uint8_t> bytes) {
        const QImage image(bytes.data(), int(canvas.width()), int(canvas.height()), qsizetype(canvas.width() * 4),
                           QImage::Format_RGBA8888);
        QImageWriter writer(&file, "png");
        if (writer.write(image))
            return true;
        *error = writer.errorString();
        return false;
    });
    if (!written)
        return false;
    if (!file.commit()) {
        *error = file.errorString();
        return false;
    }
    return true;
}

int replay(const QStringList& args)
{
    const auto parsed = parsePaintScriptArgs(QStringLiteral("paint replay"), args);
    if (!parsed)
        return 2;
    const auto& [scriptPath, outPath, size, fill] = *parsed;
    if (scriptPath.isEmpty() || !size || outPath.isEmpty())
        return wrongLine();

    QFile file(scriptPath);
    if (!file.open(QIODevice::ReadOnly)) {
        err(QStringLiteral("paint replay: cannot read %1: %2").arg(scriptPath, file.errorString()));
        return 2;
    }
    if (file.size() > kMaxScriptBytes) {
        err(QStringLiteral("paint replay: %1 is larger than 64 MiB").arg(scriptPath));
        return 2;
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        err(QStringLiteral("paint replay: %1 is no JSON object: %2 at offset %3")
                .arg(scriptPath, parseError.errorString())
                .arg(parseError.offset));
        return 2;
    }

    Session session;
    session.canvas = std::make_shared<Canvas>(size->width, size->height, fill);
    try {
        runScript(session, document.object());
    } catch (const ScriptError& e) {
        err(QStringLiteral("paint replay: %1").arg(e.message));
        return 1;
    }

    QString writeError;
    if (!writePng(*session.canvas, outPath, &writeError)) {
        err(QStringLiteral("paint replay: cannot write %1: %2").arg(outPath, writeError));
        return 1;
    }
    const QByteArray digest = session.canvas->withUnsafePixelBytes([](std::span<const std::uint8_t> bytes) {
        return QCryptographicHash::hash(QByteArrayView(bytes.data(), qsizetype(bytes.size())),
                                        QCryptographicHash::Sha256);
    });
    out(QStringLiteral("size %1x%2").arg(session.canvas->width()).arg(session.canvas->height()));
    out(QStringLiteral("sha256 ") + QString::fromLatin1(digest.toHex()));
    for (const QString& c : std::as_const(session.picked))
        out(QStringLiteral("picked ") + c);
    for (const QString& label : session.undo.undoLabels())
        out(QStringLiteral("undo ") + label);
    const QStringList redo = session.undo.redoLabels();
    for (auto it = redo.crbegin(); it != redo.crend(); ++it)
        out(QStringLiteral("redo ") + *it);
    for (const QString& line : session.selection.report())
        out(line);
    return 0;
}

QString paintHelp()
{
    return QString::fromUtf8(kPaintScriptHelp) + PaintReplaySelection::help() + PaintReplayShapes::help()
           + QString::fromUtf8(kPaintDocHelp) + QString::fromUtf8(kPaintViewHelp) + QString::fromUtf8(kPaintMenuHelp)
           + QString::fromUtf8(kPaintDropHelp) + QString::fromUtf8(kPaintPrintHelp) + QString::fromUtf8(kPaintInfoHelp);
}

const Verb kPaintVerbs[] = {
    {"replay",
     "SCRIPT.json --size WxH [--fill RRGGBBAA] --out OUT.png   replays tool, shape, selection and text events and "
     "transforms; exit 1 when a step fails",
     replay},
    {"doc", "SCRIPT.json --size WxH [--fill RRGGBBAA] [--out OUT.png]   document operations, one JSON line per step",
     paintDoc},
    {"pixel", "FILE X Y [W H]   pixels of an image file", paintPixel},
    {"info", "FILE   format, size and resolution of an image file as JSON", paintInfo},
    {"print", "IMAGE --pdf OUT.pdf [--page WxH] [--margins PT]   one printed page", paintPrint},
    {"glyph", "KIND NAME --size PT [--width W] [--scale B] [--no-symbols] --out OUT.png   a paint glyph's alpha mask",
     paintGlyph},
    {"view", "SCRIPT.json --zoom PERMILLE ... --out OUT.png   one frame of the canvas view", paintView},
    {"menu", "[--rerur JSON] [--language L] [--window]   the main menu and the canvas context menu, one line per item",
     paintMenu},
    {"drop",
     "[--uri-list TEXT] [--png FILE] [--tiff FILE] [--promise TYPES] [--dirty] [--has-file] [--busy]   drags data "
     "onto the paint window's content and drops it there",
     paintDrop},
};

}  // namespace

Subcommand paintSubcommand()
{
    return {"paint",
            "the paint program's tools, documents, glyphs, view and menus (script formats: --help)",
            {kPaintVerbs},
            paintHelp};
}

}  // namespace qvctl
