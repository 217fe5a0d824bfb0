// qvctl paint doc / paint pixel: drive the paint application's document from a JSON script, and read pixels of
// an image file. The formats are kPaintDocHelp below (`qvctl paint --help`).

#include "PaintDocCommands.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <optional>
#include <string_view>

#include <QCoro/QCoroTask>

#include "Commands.h"
#include "ImageIO/PaintFile.h"
#include "PaintApp/PaintDocument.h"
#include "PaintCore/Transforms.h"
#include "PaintScriptArgs.h"
#include "PaintText/QtTextRenderer.h"
#include "QuorvelleCore/Foundation/EnumTable.h"

namespace qvctl {

namespace {

using namespace qv::paint;
using qv::paintapp::PaintDocument;
using qv::paintapp::PasteResult;
using qv::painttext::QtTextRenderer;

constexpr qint64 kPaintDocMaxScriptBytes = qint64(64) << 20;

struct PaintDocScriptError {
    QString message;
};

QString paintDocColorText(RGBA c)
{
    return QStringLiteral("%1%2%3%4")
        .arg(c.r, 2, 16, QLatin1Char('0'))
        .arg(c.g, 2, 16, QLatin1Char('0'))
        .arg(c.b, 2, 16, QLatin1Char('0'))
        .arg(c.a, 2, 16, QLatin1Char('0'))
        .toUpper();
}

/// Coordinates from the script, bounded so that no tool arithmetic can overflow.
qint64 coordinate(const QJsonObject& step, const char* key)
{
    const QJsonValue v = step.value(QLatin1String(key));
    if (!v.isDouble())
        throw PaintDocScriptError{QStringLiteral("step needs a number '%1'").arg(QLatin1String(key))};
    const double d = v.toDouble();
    if (!(d >= -1'000'000 && d <= 1'000'000))
        throw PaintDocScriptError{QStringLiteral("'%1' is out of range").arg(QLatin1String(key))};
    return qint64(d);
}

template <class E>
E enumValue(const QJsonObject& step, const char* key)
{
    const std::string raw = step.value(QLatin1String(key)).toString().toStdString();
    for (const auto& entry : qv::EnumTraits<E>::entries)
        if (entry.raw == raw)
            return entry.value;
    throw PaintDocScriptError{QStringLiteral("unknown %1 '%2'").arg(QLatin1String(key), QString::fromStdString(raw))};
}

ShapeFill fillValue(const QString& name)
{
    if (name == u"outline")
        return ShapeFill::outline;
    if (name == u"interiorOnly")
        return ShapeFill::interiorOnly;
    if (name == u"filledWithSecondary")
        return ShapeFill::filledWithSecondary;
    throw PaintDocScriptError{QStringLiteral("unknown shape fill '%1'").arg(name)};
}

QString rawText(std::string_view raw)
{
    return QString::fromUtf8(raw.data(), qsizetype(raw.size()));
}

QJsonValue rectJson(const PixelRect& r)
{
    if (r.isEmpty())
        return QJsonValue::Null;
    return QJsonArray{r.x, r.y, r.width, r.height};
}

QString pendingKind(const PaintDocument& doc)
{
    if (!doc.pendingShape())
        return {};
    const auto& kind = doc.pendingShape()->kind;
    if (kind.tag == PendingShape::Kind::Tag::shape)
        return rawText(qv::rawValue(kind.shapeKind));
    return kind.label().left(1).toLower() + kind.label().mid(1);
}

QJsonObject stateJson(const PaintDocument& doc)
{
    const QByteArray digest = doc.canvas().withUnsafePixelBytes([](std::span<const std::uint8_t> bytes) {
        return QCryptographicHash::hash(QByteArrayView(bytes.data(), qsizetype(bytes.size())),
                                        QCryptographicHash::Sha256);
    });
    const auto name = doc.undoActionName();
    const auto label = doc.undoLabel();
    const auto& floating = doc.selection().floating();
    const QString pending = pendingKind(doc);
    return QJsonObject{
        {QStringLiteral("size"), QJsonArray{doc.canvas().width(), doc.canvas().height()}},
        {QStringLiteral("sha256"), QString::fromLatin1(digest.toHex())},
        {QStringLiteral("isDirty"), doc.isDirty()},
        {QStringLiteral("generation"), doc.generation()},
        {QStringLiteral("canUndo"), doc.canUndo()},
        {QStringLiteral("canRedo"), doc.canRedo()},
        {QStringLiteral("undoName"), name ? QJsonValue(*name) : QJsonValue::Null},
        {QStringLiteral("undoLabel"), label ? QJsonValue(*label) : QJsonValue::Null},
        {QStringLiteral("tool"), rawText(qv::rawValue(doc.tool()))},
        {QStringLiteral("primary"), paintDocColorText(doc.context().primary)},
        {QStringLiteral("secondary"), paintDocColorText(doc.context().secondary)},
        {QStringLiteral("selection"), rectJson(doc.selection().rect())},
        {QStringLiteral("floating"), floating ? rectJson(floating->rect) : QJsonValue::Null},
        {QStringLiteral("pending"), pending.isEmpty() ? QJsonValue::Null : QJsonValue(pending)},
    };
}

QString pasteResultText(PasteResult r)
{
    switch (r) {
    case PasteResult::pasted:
        return QStringLiteral("pasted");
    case PasteResult::pixelMismatch:
        return QStringLiteral("pixelMismatch");
    case PasteResult::tooLarge:
        return QStringLiteral("tooLarge");
    }
    return {};
}

PaintDocument::CanvasTransform transformFor(const QJsonObject& step, std::optional<PixelSize>* target)
{
    const QString kind = step.value(QStringLiteral("kind")).toString();
    if (kind == u"flipHorizontal" || kind == u"flipVertical") {
        const bool horizontal = kind == u"flipHorizontal";
        return [horizontal](const Canvas& c) { return Transforms::flip(c, horizontal); };
    }
    if (kind == u"rotate") {
        const qint64 degrees = coordinate(step, "degrees");
        if (degrees % 90 != 0)
            throw PaintDocScriptError{QStringLiteral("rotate takes multiples of 90 degrees")};
        return [degrees](const Canvas& c) { return Transforms::rotate(c, int(degrees)); };
    }
    if (kind == u"resize" || kind == u"canvasSize") {
        const PixelSize size{coordinate(step, "width"), coordinate(step, "height")};
        if (!Transforms::isAcceptableSize(size))
            throw PaintDocScriptError{QStringLiteral("size out of range")};
        *target = size;
        if (kind == u"resize")
            return [size](const Canvas& c) { return Transforms::scale(c, size, false); };
        const RGBA fill = parseColor(step.value(QStringLiteral("fill")).toString()).value_or(RGBA::white);
        return [size, fill](const Canvas& c) { return Transforms::resizeCanvas(c, size, Anchor::topLeft, fill); };
    }
    throw PaintDocScriptError{QStringLiteral("unknown transform '%1'").arg(kind)};
}

/// Runs one step and answers its own result (null when it has none).
QJsonValue runStep(PaintDocument& doc, const QJsonObject& step)
{
    const QString op = step.value(QStringLiteral("op")).toString();
    const auto point = [&] { return PixelPoint{coordinate(step, "x"), coordinate(step, "y")}; };
    if (op == u"tool") {
        doc.selectTool(enumValue<PaintToolKind>(step, "tool"));
    } else if (op == u"shape") {
        doc.selectShape(enumValue<ShapeKind>(step, "shape"));
    } else if (op == u"brush") {
        doc.selectBrush(enumValue<BrushKind>(step, "brush"));
    } else if (op == u"context") {
        ToolContext c = doc.context();
        for (const char* key : {"primary", "secondary"}) {
            if (!step.contains(QLatin1String(key)))
                continue;
            const auto color = parseColor(step.value(QLatin1String(key)).toString());
            if (!color)
                throw PaintDocScriptError{QStringLiteral("'%1' must be RRGGBBAA").arg(QLatin1String(key))};
            (key[0] == 'p' ? c.primary : c.secondary) = *color;
        }
        if (step.contains(QStringLiteral("brushSize")))
            c.brushSize = std::clamp<qint64>(coordinate(step, "brushSize"), 1, 100);
        if (step.contains(QStringLiteral("pencilSize")))
            c.pencilSize = std::clamp<qint64>(coordinate(step, "pencilSize"), ToolContext::pencilSizeMin,
                                              ToolContext::pencilSizeMax);
        doc.setContext(c);
    } else if (op == u"shapeFill") {
        doc.setShapeFill(fillValue(step.value(QStringLiteral("fill")).toString()));
    } else if (op == u"down") {
        const qint64 clicks = step.contains(QStringLiteral("clicks")) ? coordinate(step, "clicks") : 1;
        doc.mouseDown(point(), step.value(QStringLiteral("secondary")).toBool(), int(std::clamp<qint64>(clicks, 1, 3)));
    } else if (op == u"drag") {
        doc.mouseDragged(point());
    } else if (op == u"up") {
        doc.mouseUp(point());
    } else if (op == u"tick") {
        const qint64 count = step.contains(QStringLiteral("count")) ? coordinate(step, "count") : 1;
        for (qint64 i = 0; i < std::clamp<qint64>(count, 0, 10'000); ++i)
            doc.airbrushTick();
    } else if (op == u"escape") {
        doc.cancelPending();
    } else if (op == u"return") {
        doc.closePending();
    } else if (op == u"arrow") {
        doc.moveFloating(coordinate(step, "dx"), coordinate(step, "dy"));
    } else if (op == u"selectAll") {
        doc.selectAll();
    } else if (op == u"invert") {
        doc.invertSelection();
    } else if (op == u"delete") {
        doc.deleteSelection();
    } else if (op == u"transparent") {
        doc.setSelectionTransparent(step.value(QStringLiteral("on")).toBool());
    } else if (op == u"paste") {
        std::optional<qv::image::PixelImage> image;
        if (step.contains(QStringLiteral("file"))) {
            auto read = qv::image::PaintFile::readImage(step.value(QStringLiteral("file")).toString());
            if (!read)
                throw PaintDocScriptError{QStringLiteral("cannot read the pasted file")};
            image = std::move(*read);
        } else {
            const PixelSize size{coordinate(step, "width"), coordinate(step, "height")};
            const auto color = parseColor(step.value(QStringLiteral("color")).toString());
            if (!color || !Transforms::isAcceptableSize(size))
                throw PaintDocScriptError{QStringLiteral("paste needs a size within the limits and a colour RRGGBBAA")};
            image = qv::image::PixelImage::snapshot(Canvas(size.width, size.height, *color));
        }
        return pasteResultText(doc.paste(*image, point()));
    } else if (op == u"undo") {
        doc.performUndo();
    } else if (op == u"redo") {
        doc.performRedo();
    } else if (op == u"transform") {
        std::optional<PixelSize> target;
        auto apply = transformFor(step, &target);
        return QCoro::waitFor(doc.transform(QStringLiteral("Transform"), target, std::move(apply)));
    } else if (op == u"text") {
        const PixelRect r{coordinate(step, "x"), coordinate(step, "y"), coordinate(step, "width"),
                          coordinate(step, "height")};
        doc.rasterizeText(step.value(QStringLiteral("text")).toString(), r);
    } else {
        throw PaintDocScriptError{QStringLiteral("unknown op '%1'").arg(op)};
    }
    return QJsonValue::Null;
}

std::optional<QJsonObject> readScript(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        err(QStringLiteral("paint doc: cannot read %1: %2").arg(path, file.errorString()));
        return std::nullopt;
    }
    if (file.size() > kPaintDocMaxScriptBytes) {
        err(QStringLiteral("paint doc: %1 is larger than 64 MiB").arg(path));
        return std::nullopt;
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        err(QStringLiteral("paint doc: %1 is no JSON object").arg(path));
        return std::nullopt;
    }
    return document.object();
}

}  // namespace

const char kPaintDocHelp[] = R"(
usage: qvctl paint doc SCRIPT.json --size WxH [--fill RRGGBBAA] [--out OUT.png]
  Runs the steps of {"steps": [...]} on a new document of that size and fill (default opaque white) and prints
  one JSON line per step: {"step", "op", "result", "size": [W, H], "sha256" (canvas bytes r, g, b, a, rows top
  to bottom), "isDirty", "generation", "canUndo", "canRedo", "undoName", "undoLabel", "tool", "primary",
  "secondary", "selection": [X, Y, W, H] or null, "floating": [X, Y, W, H] or null, "pending": shape kind or
  null}. Colours are RRGGBBAA. A colour the eyedropper picks goes into the context as the window puts it.
  Steps ("op" and its fields):
    tool {tool}   shape {shape}   brush {brush}   shapeFill {fill: outline|interiorOnly|filledWithSecondary}
    context {primary?, secondary?, brushSize?, pencilSize?}
    down {x, y, secondary?, clicks?}   drag {x, y}   up {x, y}   tick {count?}   (airbrush repeats)
    escape   return   arrow {dx, dy}   selectAll   invert   delete   transparent {on}
    paste {x, y, width, height, color} or {x, y, file}   (result: pasted, pixelMismatch or tooLarge)
    undo   redo   text {text, x, y, width, height}
    transform {kind: flipHorizontal|flipVertical|rotate {degrees}|resize {width, height}|
               canvasSize {width, height, fill?}}   (result: whether the canvas was replaced)
usage: qvctl paint pixel FILE X Y [W H]
  Decodes FILE and prints the pixels of the W×H rectangle at (X, Y) (default 1×1), one row a line,
  pixels RRGGBBAA separated by spaces.
)";

int paintDoc(const QStringList& args)
{
    const auto parsed = parsePaintScriptArgs(QStringLiteral("paint doc"), args);
    if (!parsed)
        return 2;
    const auto& [scriptPath, outPath, size, fill] = *parsed;
    if (scriptPath.isEmpty() || !size)
        return wrongLine();
    const auto script = readScript(scriptPath);
    if (!script)
        return 2;

    const QtTextRenderer renderer;
    PaintDocument doc(Canvas(size->width, size->height, fill), 50, renderer);
    QObject::connect(&doc, &PaintDocument::colorPicked, [&doc](RGBA color, bool secondary) {
        ToolContext c = doc.context();
        (secondary ? c.secondary : c.primary) = color;
        doc.setContext(c);
    });
    const QJsonArray steps = script->value(QStringLiteral("steps")).toArray();
    for (qsizetype i = 0; i < steps.size(); ++i) {
        const QJsonObject step = steps[i].toObject();
        QJsonValue result;
        try {
            result = runStep(doc, step);
        } catch (const PaintDocScriptError& e) {
            err(QStringLiteral("paint doc: step %1: %2").arg(i).arg(e.message));
            return 1;
        }
        QJsonObject line = stateJson(doc);
        line.insert(QStringLiteral("step"), i);
        line.insert(QStringLiteral("op"), step.value(QStringLiteral("op")));
        line.insert(QStringLiteral("result"), result);
        out(QString::fromUtf8(QJsonDocument(line).toJson(QJsonDocument::Compact)));
    }
    if (!outPath.isEmpty()) {
        const auto written = qv::image::PaintFile::write(doc.canvas(), outPath, ImageFormat::png, 1.0);
        if (!written) {
            err(QStringLiteral("paint doc: cannot write %1").arg(outPath));
            return 1;
        }
    }
    return 0;
}

bool runDocScript(PaintDocument& doc, const QString& scriptPath, const QString& verb)
{
    const auto script = readScript(scriptPath);
    if (!script)
        return false;
    const QJsonArray steps = script->value(QStringLiteral("steps")).toArray();
    for (qsizetype i = 0; i < steps.size(); ++i) {
        try {
            runStep(doc, steps[i].toObject());
        } catch (const PaintDocScriptError& e) {
            err(QStringLiteral("%1: step %2: %3").arg(verb).arg(i).arg(e.message));
            return false;
        }
    }
    return true;
}

int paintPixel(const QStringList& args)
{
    if (args.size() != 3 && args.size() != 5)
        return wrongLine();
    qint64 v[4] = {0, 0, 1, 1};
    for (qsizetype i = 1; i < args.size(); ++i) {
        bool ok = false;
        v[i - 1] = args[i].toLongLong(&ok);
        if (!ok || v[i - 1] < 0 || v[i - 1] > PixelSize::maxSide) {
            err(QStringLiteral("paint pixel: %1 is no coordinate within 0 ... 20000").arg(args[i]));
            return 2;
        }
    }
    auto canvas = qv::image::PaintFile::read(args[0]);
    if (!canvas) {
        err(QStringLiteral("paint pixel: cannot decode %1").arg(args[0]));
        return 1;
    }
    const PixelRect wanted{v[0], v[1], v[2], v[3]};
    if (wanted.isEmpty() || wanted.intersected(canvas->bounds()) != wanted) {
        err(QStringLiteral("paint pixel: the rectangle lies outside the %1x%2 image")
                .arg(canvas->width())
                .arg(canvas->height()));
        return 1;
    }
    for (qint64 y = wanted.y; y < wanted.maxY(); ++y) {
        QStringList row;
        for (qint64 x = wanted.x; x < wanted.maxX(); ++x)
            row << paintDocColorText(canvas->pixel(x, y));
        out(row.join(QLatin1Char(' ')));
    }
    return 0;
}

}  // namespace qvctl
