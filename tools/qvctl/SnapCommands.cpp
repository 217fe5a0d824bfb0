// qvctl snap: the snapping geometry, computed without a display. Arguments and answers are compact JSON: a rectangle
// {"x","y","width","height"}, a point {"x","y"}, a size {"width","height"}, zones and layouts in their stored form.
// Coordinates are top-left except for `placement`, which takes and gives bottom-left ones.
//
//   qvctl snap zone-rect ZONE RECT MARGIN          the zone's frame
//   qvctl snap hit-test ZONES POINT RECT           index of the zone under the point, or null
//   qvctl snap grid-zone COLSxROWS C0,R0 C1,R1     the zone of the cell range
//   qvctl snap thumb FRAME POINT                   the drag thumbnail, or null
//   qvctl snap thumb-restore SIZE THUMB POINT      the restored frame
//   qvctl snap catalog                             the built-in layouts
//   qvctl snap edge-target POINT RECT BAND         {"target","zone","formsGroup"}, or null
//   qvctl snap edge-layout ZONES                   the edge layout holding the zones, or null
//   qvctl snap strip COUNT --size small|medium|large        {"size","closeButton","extent"}
//   qvctl snap placement SIZE RECT top|bottom      the panel frame
//   qvctl snap proximity --guide top|bottom,RECT,EXTENT POINT...
//       [{"direction","shouldOpen","shouldKeep"}...], one per point, restarted at the first
//   qvctl snap editor COLSxROWS [--paint C0,R0:C1,R1]... [--remove C,R]... [--build ID NAME]
//       {"paints","rectangles","validate"[,"layout"]}; operations run in the order given
//   qvctl snap from-layout LAYOUT                  {"grid","rectangles"}, or null
// Coordinates, sizes, margins and bands lie within ±1,000,000,000. Bad input: a message and exit 1.

#include <cmath>
#include <optional>
#include <variant>

#include <QJsonArray>
#include <QJsonObject>

#include "Commands.h"
#include "QuorvelleCore/Foundation/Json.h"
#include "QuorvelleCore/Foundation/JsonOrder.h"
#include "QuorvelleCore/Foundation/Overloaded.h"
#include "Snap/DragThumbnail.h"
#include "Snap/EdgeLayout.h"
#include "Snap/EdgeSnap.h"
#include "Snap/EditorState.h"
#include "Snap/LayoutStripMetrics.h"
#include "Snap/PanelPlacement.h"
#include "Snap/PanelProximity.h"

namespace qvctl {

namespace {

using namespace qv::snap;
namespace json = qv::json;

const char kUsage[] =
    "usage: qvctl snap zone-rect ZONE RECT MARGIN | hit-test ZONES POINT RECT | grid-zone COLSxROWS C0,R0 C1,R1 | "
    "thumb FRAME POINT | thumb-restore SIZE THUMB POINT | catalog | edge-target POINT RECT BAND | edge-layout ZONES | "
    "strip COUNT --size small|medium|large | placement SIZE RECT top|bottom | proximity --guide "
    "top|bottom,RECT,EXTENT POINT... | editor COLSxROWS [--paint C0,R0:C1,R1]... [--remove C,R]... [--build ID NAME] "
    "| from-layout LAYOUT";

constexpr double kBound = 1'000'000'000;

int fail(const QString& message)
{
    err(QStringLiteral("qvctl snap: ") + message);
    err(QString::fromLatin1(kUsage));
    return 1;
}

void print(const QJsonValue& value)
{
    out(QString::fromUtf8(json::toBytes(value)));
}

std::optional<QJsonValue> parsed(const QString& text)
{
    auto v = json::parse(text.toUtf8());
    if (!v)
        return std::nullopt;
    return *v;
}

std::optional<double> boundedNumber(const QJsonValue& v)
{
    if (!v.isDouble())
        return std::nullopt;
    const double d = v.toDouble();
    if (!std::isfinite(d) || d < -kBound || d > kBound)
        return std::nullopt;
    return d;
}

std::optional<double> numberArg(const QString& text)
{
    const auto v = parsed(text);
    return v ? boundedNumber(*v) : std::nullopt;
}

std::optional<std::vector<double>> members(const QString& text, std::initializer_list<const char*> keys)
{
    const auto v = parsed(text);
    if (!v || !v->isObject())
        return std::nullopt;
    std::vector<double> values;
    for (const char* key : keys) {
        const auto d = boundedNumber(v->toObject().value(QLatin1String(key)));
        if (!d)
            return std::nullopt;
        values.push_back(*d);
    }
    return values;
}

std::optional<QRectF> rectArg(const QString& text)
{
    const auto v = members(text, {"x", "y", "width", "height"});
    return v ? std::optional(QRectF((*v)[0], (*v)[1], (*v)[2], (*v)[3])) : std::nullopt;
}

std::optional<QPointF> pointArg(const QString& text)
{
    const auto v = members(text, {"x", "y"});
    return v ? std::optional(QPointF((*v)[0], (*v)[1])) : std::nullopt;
}

std::optional<QSizeF> sizeArg(const QString& text)
{
    const auto v = members(text, {"width", "height"});
    return v ? std::optional(QSizeF((*v)[0], (*v)[1])) : std::nullopt;
}

template <class T>
std::optional<T> storedArg(const QString& text)
{
    auto decoded = json::decodeBytes<T>(text.toUtf8());
    if (!decoded) {
        err(QStringLiteral("qvctl snap: ") + decoded.error().description);
        return std::nullopt;
    }
    return std::move(*decoded);
}

std::optional<qint64> integer(QStringView text)
{
    bool ok = false;
    const qint64 v = text.toLongLong(&ok);
    return ok ? std::optional(v) : std::nullopt;
}

// "A<sep>B" as two integers.
std::optional<std::pair<qint64, qint64>> integerPair(const QString& text, QChar separator)
{
    const auto parts = text.split(separator);
    if (parts.size() != 2)
        return std::nullopt;
    const auto a = integer(parts[0]);
    const auto b = integer(parts[1]);
    if (!a || !b)
        return std::nullopt;
    return std::pair(*a, *b);
}

std::optional<Grid> gridArg(const QString& text)
{
    const auto p = integerPair(text, u'x');
    return p ? std::optional(Grid{p->first, p->second}) : std::nullopt;
}

std::optional<Cell> cellArg(const QString& text)
{
    const auto p = integerPair(text, u',');
    return p ? std::optional(Cell{p->first, p->second}) : std::nullopt;
}

QJsonValue rectJson(const QRectF& r)
{
    return json::orderedObject({{QStringLiteral("x"), r.x()},
                                {QStringLiteral("y"), r.y()},
                                {QStringLiteral("width"), r.width()},
                                {QStringLiteral("height"), r.height()}});
}

QJsonValue rectanglesJson(const QList<EditorState::Rectangle>& rects)
{
    QJsonArray a;
    for (const auto& [from, to] : rects)
        a.append(QJsonArray{QJsonArray{from.column, from.row}, QJsonArray{to.column, to.row}});
    return a;
}

QJsonValue validationJson(const std::optional<EditorError>& error)
{
    if (!error)
        return QJsonValue(QJsonValue::Null);
    return std::visit(qv::overloaded{
                          [](editor_error::GridTooLarge) { return QJsonValue(QStringLiteral("gridTooLarge")); },
                          [](editor_error::Empty) { return QJsonValue(QStringLiteral("empty")); },
                          [](editor_error::UncoveredCells u) {
                              return QJsonValue(QJsonObject{{QStringLiteral("uncoveredCells"), u.count}});
                          },
                      },
                      *error);
}

const char* targetName(EdgeTarget t)
{
    switch (t) {
    case EdgeTarget::left:
        return "left";
    case EdgeTarget::right:
        return "right";
    case EdgeTarget::top:
        return "top";
    case EdgeTarget::bottom:
        return "bottom";
    case EdgeTarget::topLeft:
        return "topLeft";
    case EdgeTarget::topRight:
        return "topRight";
    case EdgeTarget::bottomLeft:
        return "bottomLeft";
    case EdgeTarget::bottomRight:
        return "bottomRight";
    }
    return "";
}

const char* directionName(PanelProximity::Direction d)
{
    switch (d) {
    case PanelProximity::Direction::unknown:
        return "unknown";
    case PanelProximity::Direction::approaching:
        return "approaching";
    case PanelProximity::Direction::leaving:
        return "leaving";
    }
    return "";
}

int zoneRect(const QStringList& a)
{
    if (a.size() != 3)
        return fail(QStringLiteral("zone-rect takes ZONE RECT MARGIN"));
    const auto zone = storedArg<Zone>(a[0]);
    const auto area = rectArg(a[1]);
    const auto margin = numberArg(a[2]);
    if (!zone || !area || !margin)
        return fail(QStringLiteral("bad zone, rectangle or margin"));
    print(rectJson(zone->rect(*area, *margin)));
    return 0;
}

int hitTestCommand(const QStringList& a)
{
    if (a.size() != 3)
        return fail(QStringLiteral("hit-test takes ZONES POINT RECT"));
    const auto zones = storedArg<QList<Zone>>(a[0]);
    const auto point = pointArg(a[1]);
    const auto area = rectArg(a[2]);
    if (!zones || !point || !area)
        return fail(QStringLiteral("bad zones, point or rectangle"));
    const auto index = hitTest(*zones, *point, *area);
    print(index ? QJsonValue(qint64(*index)) : QJsonValue(QJsonValue::Null));
    return 0;
}

int gridZone(const QStringList& a)
{
    if (a.size() != 3)
        return fail(QStringLiteral("grid-zone takes COLSxROWS C0,R0 C1,R1"));
    const auto grid = gridArg(a[0]);
    const auto from = cellArg(a[1]);
    const auto to = cellArg(a[2]);
    if (!grid || !from || !to)
        return fail(QStringLiteral("bad grid or cell"));
    print(json::encode(grid->zone(*from, *to)));
    return 0;
}

int thumb(const QStringList& a)
{
    if (a.size() != 2)
        return fail(QStringLiteral("thumb takes FRAME POINT"));
    const auto frame = rectArg(a[0]);
    const auto pointer = pointArg(a[1]);
    if (!frame || !pointer)
        return fail(QStringLiteral("bad frame or point"));
    const auto r = DragThumbnail::rect(*frame, *pointer);
    print(r ? rectJson(*r) : QJsonValue(QJsonValue::Null));
    return 0;
}

int thumbRestore(const QStringList& a)
{
    if (a.size() != 3)
        return fail(QStringLiteral("thumb-restore takes SIZE THUMB POINT"));
    const auto size = sizeArg(a[0]);
    const auto thumbnail = rectArg(a[1]);
    const auto pointer = pointArg(a[2]);
    if (!size || !thumbnail || !pointer)
        return fail(QStringLiteral("bad size, thumbnail or point"));
    print(rectJson(DragThumbnail::restored(*size, *thumbnail, *pointer)));
    return 0;
}

int catalog(const QStringList& a)
{
    if (!a.isEmpty())
        return fail(QStringLiteral("catalog takes no arguments"));
    print(json::encode(Layout::factoryCatalog()));
    return 0;
}

int edgeTarget(const QStringList& a)
{
    if (a.size() != 3)
        return fail(QStringLiteral("edge-target takes POINT RECT BAND"));
    const auto point = pointArg(a[0]);
    const auto screen = rectArg(a[1]);
    const auto band = numberArg(a[2]);
    if (!point || !screen || !band)
        return fail(QStringLiteral("bad point, rectangle or band"));
    const auto target = EdgeSnap::target(*point, *screen, *band);
    if (!target) {
        print(QJsonValue(QJsonValue::Null));
        return 0;
    }
    print(json::orderedObject({{QStringLiteral("target"), QString::fromLatin1(targetName(*target))},
                               {QStringLiteral("zone"), json::encode(zone(*target))},
                               {QStringLiteral("formsGroup"), formsGroup(*target)}}));
    return 0;
}

int edgeLayout(const QStringList& a)
{
    if (a.size() != 1)
        return fail(QStringLiteral("edge-layout takes ZONES"));
    const auto zones = storedArg<QList<Zone>>(a[0]);
    if (!zones)
        return fail(QStringLiteral("bad zones"));
    const auto layout = EdgeLayout::layout(*zones);
    print(layout ? json::encode(*layout) : QJsonValue(QJsonValue::Null));
    return 0;
}

int strip(const QStringList& a)
{
    if (a.size() != 3 || a[1] != QLatin1String("--size"))
        return fail(QStringLiteral("strip takes COUNT --size small|medium|large"));
    const auto count = integer(a[0]);
    const auto size = qv::enumFromString<PanelSize>(a[2]);
    if (!count || !size)
        return fail(QStringLiteral("bad count or size"));
    const LayoutStripMetrics metrics(*size);
    const QSizeF s = metrics.size(*count);
    print(json::orderedObject({{QStringLiteral("size"), json::orderedObject({{QStringLiteral("width"), s.width()},
                                                                             {QStringLiteral("height"), s.height()}})},
                               {QStringLiteral("closeButton"), rectJson(metrics.closeButtonRect(*count))},
                               {QStringLiteral("extent"), PanelPlacement::extent(*size)}}));
    return 0;
}

int placement(const QStringList& a)
{
    if (a.size() != 3)
        return fail(QStringLiteral("placement takes SIZE RECT top|bottom"));
    const auto size = sizeArg(a[0]);
    const auto screen = rectArg(a[1]);
    const auto position = qv::enumFromString<PanelPosition>(a[2]);
    if (!size || !screen || !position)
        return fail(QStringLiteral("bad size, rectangle or position"));
    print(rectJson(PanelPlacement::frame(*size, *screen, *position)));
    return 0;
}

std::optional<PanelGuide> guideArg(const QString& text)
{
    // POSITION,RECT,EXTENT where RECT holds commas of its own.
    const qsizetype first = text.indexOf(u',');
    const qsizetype last = text.lastIndexOf(u',');
    if (first < 0 || last <= first)
        return std::nullopt;
    const auto position = qv::enumFromString<PanelPosition>(text.left(first));
    const auto screen = rectArg(text.mid(first + 1, last - first - 1));
    const auto extent = numberArg(text.mid(last + 1));
    if (!position || !screen || !extent)
        return std::nullopt;
    return PanelGuide{*position, *screen, *extent};
}

int proximity(const QStringList& a)
{
    if (a.size() < 3 || a[0] != QLatin1String("--guide"))
        return fail(QStringLiteral("proximity takes --guide top|bottom,RECT,EXTENT POINT..."));
    const auto guide = guideArg(a[1]);
    if (!guide)
        return fail(QStringLiteral("bad guide"));
    std::vector<QPointF> points;
    for (qsizetype i = 2; i < a.size(); ++i) {
        const auto p = pointArg(a[i]);
        if (!p)
            return fail(QStringLiteral("bad point %1").arg(a[i]));
        points.push_back(*p);
    }
    // The snapping module's thresholds.
    const PanelProximityConfig config{40, 120, 0.5, 24, 0.5};
    PanelProximity proximity;
    proximity.restart(points.front());
    QJsonArray answers;
    for (const QPointF& p : points) {
        proximity.track(p, *guide, config);
        answers.append(json::orderedObject(
            {{QStringLiteral("direction"), QString::fromLatin1(directionName(proximity.direction()))},
             {QStringLiteral("shouldOpen"), proximity.shouldOpen(p, *guide, config)},
             {QStringLiteral("shouldKeep"), proximity.shouldKeep(p, *guide, config)}}));
    }
    print(answers);
    return 0;
}

int editor(const QStringList& a)
{
    if (a.isEmpty())
        return fail(QStringLiteral("editor takes COLSxROWS"));
    const auto grid = gridArg(a[0]);
    if (!grid)
        return fail(QStringLiteral("bad grid"));
    EditorState state(*grid);
    QJsonArray paints;
    std::optional<std::pair<QString, QString>> build;
    for (qsizetype i = 1; i < a.size(); ++i) {
        const QString& option = a[i];
        if (option == QLatin1String("--paint") && i + 1 < a.size()) {
            const auto cells = a[++i].split(u':');
            const auto from = cells.size() == 2 ? cellArg(cells[0]) : std::nullopt;
            const auto to = cells.size() == 2 ? cellArg(cells[1]) : std::nullopt;
            if (!from || !to)
                return fail(QStringLiteral("bad --paint %1").arg(a[i]));
            paints.append(state.paint(*from, *to));
        } else if (option == QLatin1String("--remove") && i + 1 < a.size()) {
            const auto cell = cellArg(a[++i]);
            if (!cell)
                return fail(QStringLiteral("bad --remove %1").arg(a[i]));
            state.remove(*cell);
        } else if (option == QLatin1String("--build") && i + 2 < a.size() && !build) {
            build = std::pair(a[i + 1], a[i + 2]);
            i += 2;
        } else {
            return fail(QStringLiteral("unexpected %1").arg(option));
        }
    }
    QList<std::pair<QString, QJsonValue>> answer{{QStringLiteral("paints"), paints},
                                                 {QStringLiteral("rectangles"), rectanglesJson(state.rectangles())},
                                                 {QStringLiteral("validate"), validationJson(state.validate())}};
    if (build) {
        const auto layout = state.build(build->first, build->second);
        answer.append({QStringLiteral("layout"), layout ? json::encode(*layout) : QJsonValue(QJsonValue::Null)});
    }
    print(json::orderedObject(answer));
    return 0;
}

int fromLayout(const QStringList& a)
{
    if (a.size() != 1)
        return fail(QStringLiteral("from-layout takes LAYOUT"));
    const auto layout = storedArg<Layout>(a[0]);
    if (!layout)
        return fail(QStringLiteral("bad layout"));
    const auto state = EditorState::from(*layout);
    if (!state) {
        print(QJsonValue(QJsonValue::Null));
        return 0;
    }
    print(json::orderedObject({{QStringLiteral("grid"), json::encode(state->grid())},
                               {QStringLiteral("rectangles"), rectanglesJson(state->rectangles())}}));
    return 0;
}

}  // namespace

int snap(const QStringList& args)
{
    const QString verb = args.value(0);
    const QStringList rest = args.mid(1);
    struct Verb {
        const char* name;
        int (*run)(const QStringList&);
    };
    static const Verb verbs[] = {
        {"zone-rect", zoneRect},
        {"hit-test", hitTestCommand},
        {"grid-zone", gridZone},
        {"thumb", thumb},
        {"thumb-restore", thumbRestore},
        {"catalog", catalog},
        {"edge-target", edgeTarget},
        {"edge-layout", edgeLayout},
        {"strip", strip},
        {"placement", placement},
        {"proximity", proximity},
        {"editor", editor},
        {"from-layout", fromLayout},
    };
    for (const Verb& v : verbs)
        if (verb == QLatin1String(v.name))
            return v.run(rest);
    return fail(verb.isEmpty() ? QStringLiteral("no verb") : QStringLiteral("unknown verb \"%1\"").arg(verb));
}

}  // namespace qvctl
