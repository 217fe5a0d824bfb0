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
//   qvctl snap drag SCRIPT.json                    one line per step, see below
//   qvctl snap mission-control FIXTURE.json        whether the system overview counts as open: true or false
//   qvctl snap dividers ZONES                      [DIVIDER...], a divider {"axis","position","leading","trailing"}
//   qvctl snap move-divider DIVIDER POSITION ZONES [--minimum 0.1]     the zones after the move
//   qvctl snap strip-frame DIVIDER ZONES GROUPRECT MARGIN PRIMARYHEIGHT the strip, bottom-left, in screen space
//   qvctl snap strip-axis W H                      "vertical", "horizontal" or null
//   qvctl snap group-action ACTION_ID              the group index of a restore action, or none
//   qvctl snap groups SCRIPT.json                  a group manager over in-memory windows, one line per step
//   qvctl snap engine SCRIPT.json                  the snap engine over in-memory windows, see EngineScript
//   qvctl snap frame-differs A B TOLERANCE         true when some edge differs by more than the tolerance
//   qvctl snap holds-place EXPECTED ACTUAL         true when the window holds the expected place
//   qvctl snap monitor | live | panel ...          on the display: SnapLiveCommands.cpp
// Coordinates, sizes, margins, bands and times lie within ±1,000,000,000. Bad input: a message and exit 1.
//
// The formats of drag scripts and overview fixtures: `qvctl snap drag --help` (kScriptFormats below).

#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <variant>

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>

#include "Commands.h"
#include "QuorvelleCore/Foundation/Json.h"
#include "QuorvelleCore/Foundation/JsonOrder.h"
#include "QuorvelleCore/Foundation/Overloaded.h"
#include "Snap/DragMachine.h"
#include "Snap/DragThumbnail.h"
#include "Snap/EdgeLayout.h"
#include "Snap/EdgeSnap.h"
#include "Snap/EditorState.h"
#include "Snap/GroupManager.h"
#include "Snap/GroupResizer.h"
#include "Snap/GroupRestore.h"
#include "Snap/LayoutStripMetrics.h"
#include "Snap/MissionControlDetector.h"
#include "Snap/PanelPlacement.h"
#include "Snap/PanelProximity.h"
#include "Snap/RecordingSnapDoubles.h"
#include "Snap/SnapEngine.h"
#include "Snap/SnapSettings.h"
#include "WindowKit/FakeWindowService.h"

namespace qvctl {

namespace {

using namespace qv::snap;
namespace json = qv::json;

const char kSnapUsage[] =
    "usage: qvctl snap zone-rect ZONE RECT MARGIN | hit-test ZONES POINT RECT | grid-zone COLSxROWS C0,R0 C1,R1 | "
    "thumb FRAME POINT | thumb-restore SIZE THUMB POINT | catalog | edge-target POINT RECT BAND | edge-layout ZONES | "
    "strip COUNT --size small|medium|large | placement SIZE RECT top|bottom | proximity --guide "
    "top|bottom,RECT,EXTENT POINT... | editor COLSxROWS [--paint C0,R0:C1,R1]... [--remove C,R]... [--build ID NAME] "
    "| from-layout LAYOUT | drag SCRIPT.json | mission-control FIXTURE.json | title-bar X Y | dividers ZONES | "
    "move-divider DIVIDER "
    "POSITION ZONES [--minimum 0.1] | strip-frame DIVIDER ZONES GROUPRECT MARGIN PRIMARYHEIGHT | strip-axis W H | "
    "group-action ACTION_ID | groups SCRIPT.json | engine SCRIPT.json | frame-differs A B TOLERANCE | holds-place "
    "EXPECTED ACTUAL | monitor [--poll-after-release N] | live [--settings JSON] | panel strip|preview ...";

constexpr double kBound = 1'000'000'000;

const char kScriptFormats[] =
    R"(A drag script is {"environment": ENV, "steps": [STEP...]}. ENV may hold "screenTop" (default 0), "config"
(any of "movementThreshold", "topEdgeBand", "dwell", "panelGrace", "idleJitter", "reopenRetreat" and "proximity"
with any of "openMargin", "keepMargin", "approachZone", "directionStep", "directionRatio"; missing members keep
the snapping module's values 6, 8, 0.5, 2, 3, 96 and 40, 120, 0.5, 24, 0.5), "topEdgeEnabled" (default true),
"missionControlOpen" and "opensPanelOnGrab" (default false) and "guide" ({"position": "top"|"bottom", "screen":
RECT, "extent": N}, or null for none, the default). A STEP is an input or a report of the owner, and may carry an
"environment" of its own whose members replace the script's for that step only:
  {"input": "mouseDown", "point": POINT, "at": T, "overWindow": B}
  {"input": "drag", "point": POINT, "at": T, "windowMoved": B, "suppressed": B, "overPanel": B}
  {"input": "mouseUp", "point": POINT, "at": T}        {"input": "tick", "now": T}
  {"input": "hover", "point": POINT, "at": T, "overPanel": B}        {"input": "cancel"}
  {"report": "panelDidNotOpen"}   {"report": "panelDismissed"}   {"report": "thumbnailDidShow", "shown": B}
Booleans a step leaves out are false; times are seconds. Each step prints {"output", "state", "panelFromHold",
"grabRefused", "grabFallback", "panelLatchesOnRelease"}: output null for a report, otherwise its name
("noAction", ...) or {"applySnap": {"point", "at"}}; a state its name or, with a payload, {"overTopEdge":
{"since"}}, {"hoveringPanel": {"thumbnail"}}, {"panelClosed": {"reason": "gracePeriod"|"missionControl"}}.

An overview fixture is {"baseline": [window numbers at the drag's start], "windows": [window-list entries with
"kCGWindowNumber", "kCGWindowOwnerName", "kCGWindowLayer", "kCGWindowBounds" {"X", "Y", "Width", "Height"}],
"displays": [RECT...]}, all top-left.)";

int snapFail(const QString& message)
{
    err(QStringLiteral("qvctl snap: ") + message);
    err(QString::fromLatin1(kSnapUsage));
    return 1;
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
    const auto v = parseJson(text);
    return v ? boundedNumber(*v) : std::nullopt;
}

std::optional<std::vector<double>> members(const QString& text, std::initializer_list<const char*> keys)
{
    const auto v = parseJson(text);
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
        return snapFail(QStringLiteral("zone-rect takes ZONE RECT MARGIN"));
    const auto zone = storedArg<Zone>(a[0]);
    const auto area = rectArg(a[1]);
    const auto margin = numberArg(a[2]);
    if (!zone || !area || !margin)
        return snapFail(QStringLiteral("bad zone, rectangle or margin"));
    printJson(rectJson(zone->rect(*area, *margin)));
    return 0;
}

int hitTestCommand(const QStringList& a)
{
    if (a.size() != 3)
        return snapFail(QStringLiteral("hit-test takes ZONES POINT RECT"));
    const auto zones = storedArg<QList<Zone>>(a[0]);
    const auto point = pointArg(a[1]);
    const auto area = rectArg(a[2]);
    if (!zones || !point || !area)
        return snapFail(QStringLiteral("bad zones, point or rectangle"));
    const auto index = hitTest(*zones, *point, *area);
    printJson(index ? QJsonValue(qint64(*index)) : QJsonValue(QJsonValue::Null));
    return 0;
}

int gridZone(const QStringList& a)
{
    if (a.size() != 3)
        return snapFail(QStringLiteral("grid-zone takes COLSxROWS C0,R0 C1,R1"));
    const auto grid = gridArg(a[0]);
    const auto from = cellArg(a[1]);
    const auto to = cellArg(a[2]);
    if (!grid || !from || !to)
        return snapFail(QStringLiteral("bad grid or cell"));
    printJson(json::encode(grid->zone(*from, *to)));
    return 0;
}

int thumb(const QStringList& a)
{
    if (a.size() != 2)
        return snapFail(QStringLiteral("thumb takes FRAME POINT"));
    const auto frame = rectArg(a[0]);
    const auto pointer = pointArg(a[1]);
    if (!frame || !pointer)
        return snapFail(QStringLiteral("bad frame or point"));
    const auto r = DragThumbnail::rect(*frame, *pointer);
    printJson(r ? rectJson(*r) : QJsonValue(QJsonValue::Null));
    return 0;
}

int thumbRestore(const QStringList& a)
{
    if (a.size() != 3)
        return snapFail(QStringLiteral("thumb-restore takes SIZE THUMB POINT"));
    const auto size = sizeArg(a[0]);
    const auto thumbnail = rectArg(a[1]);
    const auto pointer = pointArg(a[2]);
    if (!size || !thumbnail || !pointer)
        return snapFail(QStringLiteral("bad size, thumbnail or point"));
    printJson(rectJson(DragThumbnail::restored(*size, *thumbnail, *pointer)));
    return 0;
}

int catalog(const QStringList& a)
{
    if (!a.isEmpty())
        return snapFail(QStringLiteral("catalog takes no arguments"));
    printJson(json::encode(Layout::factoryCatalog()));
    return 0;
}

int edgeTarget(const QStringList& a)
{
    if (a.size() != 3)
        return snapFail(QStringLiteral("edge-target takes POINT RECT BAND"));
    const auto point = pointArg(a[0]);
    const auto screen = rectArg(a[1]);
    const auto band = numberArg(a[2]);
    if (!point || !screen || !band)
        return snapFail(QStringLiteral("bad point, rectangle or band"));
    const auto target = EdgeSnap::target(*point, *screen, *band);
    if (!target) {
        printJson(QJsonValue(QJsonValue::Null));
        return 0;
    }
    printJson(json::orderedObject({{QStringLiteral("target"), QString::fromLatin1(targetName(*target))},
                                   {QStringLiteral("zone"), json::encode(zone(*target))},
                                   {QStringLiteral("formsGroup"), formsGroup(*target)}}));
    return 0;
}

int edgeLayout(const QStringList& a)
{
    if (a.size() != 1)
        return snapFail(QStringLiteral("edge-layout takes ZONES"));
    const auto zones = storedArg<QList<Zone>>(a[0]);
    if (!zones)
        return snapFail(QStringLiteral("bad zones"));
    const auto layout = EdgeLayout::layout(*zones);
    printJson(layout ? json::encode(*layout) : QJsonValue(QJsonValue::Null));
    return 0;
}

int strip(const QStringList& a)
{
    if (a.size() != 3 || a[1] != QLatin1String("--size"))
        return snapFail(QStringLiteral("strip takes COUNT --size small|medium|large"));
    const auto count = integer(a[0]);
    const auto size = qv::enumFromString<PanelSize>(a[2]);
    if (!count || !size)
        return snapFail(QStringLiteral("bad count or size"));
    const LayoutStripMetrics metrics(*size);
    const QSizeF s = metrics.size(*count);
    printJson(json::orderedObject(
        {{QStringLiteral("size"),
          json::orderedObject({{QStringLiteral("width"), s.width()}, {QStringLiteral("height"), s.height()}})},
         {QStringLiteral("closeButton"), rectJson(metrics.closeButtonRect(*count))},
         {QStringLiteral("extent"), PanelPlacement::extent(*size)}}));
    return 0;
}

int placement(const QStringList& a)
{
    if (a.size() != 3)
        return snapFail(QStringLiteral("placement takes SIZE RECT top|bottom"));
    const auto size = sizeArg(a[0]);
    const auto screen = rectArg(a[1]);
    const auto position = qv::enumFromString<PanelPosition>(a[2]);
    if (!size || !screen || !position)
        return snapFail(QStringLiteral("bad size, rectangle or position"));
    printJson(rectJson(PanelPlacement::frame(*size, *screen, *position)));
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
        return snapFail(QStringLiteral("proximity takes --guide top|bottom,RECT,EXTENT POINT..."));
    const auto guide = guideArg(a[1]);
    if (!guide)
        return snapFail(QStringLiteral("bad guide"));
    std::vector<QPointF> points;
    for (qsizetype i = 2; i < a.size(); ++i) {
        const auto p = pointArg(a[i]);
        if (!p)
            return snapFail(QStringLiteral("bad point %1").arg(a[i]));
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
    printJson(answers);
    return 0;
}

int editor(const QStringList& a)
{
    if (a.isEmpty())
        return snapFail(QStringLiteral("editor takes COLSxROWS"));
    const auto grid = gridArg(a[0]);
    if (!grid)
        return snapFail(QStringLiteral("bad grid"));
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
                return snapFail(QStringLiteral("bad --paint %1").arg(a[i]));
            paints.append(state.paint(*from, *to));
        } else if (option == QLatin1String("--remove") && i + 1 < a.size()) {
            const auto cell = cellArg(a[++i]);
            if (!cell)
                return snapFail(QStringLiteral("bad --remove %1").arg(a[i]));
            state.remove(*cell);
        } else if (option == QLatin1String("--build") && i + 2 < a.size() && !build) {
            build = std::pair(a[i + 1], a[i + 2]);
            i += 2;
        } else {
            return snapFail(QStringLiteral("unexpected %1").arg(option));
        }
    }
    QList<std::pair<QString, QJsonValue>> answer{{QStringLiteral("paints"), paints},
                                                 {QStringLiteral("rectangles"), rectanglesJson(state.rectangles())},
                                                 {QStringLiteral("validate"), validationJson(state.validate())}};
    if (build) {
        const auto layout = state.build(build->first, build->second);
        answer.append({QStringLiteral("layout"), layout ? json::encode(*layout) : QJsonValue(QJsonValue::Null)});
    }
    printJson(json::orderedObject(answer));
    return 0;
}

int fromLayout(const QStringList& a)
{
    if (a.size() != 1)
        return snapFail(QStringLiteral("from-layout takes LAYOUT"));
    const auto layout = storedArg<Layout>(a[0]);
    if (!layout)
        return snapFail(QStringLiteral("bad layout"));
    const auto state = EditorState::from(*layout);
    if (!state) {
        printJson(QJsonValue(QJsonValue::Null));
        return 0;
    }
    printJson(json::orderedObject({{QStringLiteral("grid"), json::encode(state->grid())},
                                   {QStringLiteral("rectangles"), rectanglesJson(state->rectangles())}}));
    return 0;
}

// ---- drag scripts and the overview decision ----

std::optional<QPointF> pointValue(const QJsonValue& v)
{
    const auto x = boundedNumber(v.toObject().value(QLatin1String("x")));
    const auto y = boundedNumber(v.toObject().value(QLatin1String("y")));
    return v.isObject() && x && y ? std::optional(QPointF(*x, *y)) : std::nullopt;
}

std::optional<QRectF> rectValue(const QJsonValue& v)
{
    if (!v.isObject())
        return std::nullopt;
    double m[4];
    const char* const keys[] = {"x", "y", "width", "height"};
    for (int i = 0; i < 4; ++i) {
        const auto d = boundedNumber(v.toObject().value(QLatin1String(keys[i])));
        if (!d)
            return std::nullopt;
        m[i] = *d;
    }
    return QRectF(m[0], m[1], m[2], m[3]);
}

// Absent means `fallback`; present must be a boolean.
std::optional<bool> flag(const QJsonObject& o, const char* key, bool fallback)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined())
        return fallback;
    return v.isBool() ? std::optional(v.toBool()) : std::nullopt;
}

struct DragEnvironment {
    double screenTop = 0;
    DragConfig config = DragConfig::moduleBase();
    bool topEdgeEnabled = true;
    bool missionControlOpen = false;
    bool opensPanelOnGrab = false;
    std::optional<PanelGuide> guide;
};

// Replaces the members present in `o`; a member it does not know is refused, so a misspelt key cannot pass unseen.
bool overrideNumbers(const QJsonObject& o, std::initializer_list<std::pair<const char*, double*>> members,
                     const QString& where)
{
    for (auto it = o.begin(); it != o.end(); ++it) {
        double* target = nullptr;
        for (const auto& [key, member] : members)
            if (it.key() == QLatin1String(key))
                target = member;
        const auto d = boundedNumber(it.value());
        if (!target || !d) {
            err(QStringLiteral("qvctl snap: bad %1 member \"%2\"").arg(where, it.key()));
            return false;
        }
        *target = *d;
    }
    return true;
}

bool applyEnvironment(const QJsonValue& value, DragEnvironment& env)
{
    if (value.isUndefined())
        return true;
    if (!value.isObject()) {
        err(QStringLiteral("qvctl snap: an environment is an object"));
        return false;
    }
    const QJsonObject o = value.toObject();
    for (auto it = o.begin(); it != o.end(); ++it) {
        const QString key = it.key();
        const QJsonValue v = it.value();
        bool ok = true;
        if (key == QLatin1String("screenTop")) {
            const auto d = boundedNumber(v);
            ok = d.has_value();
            env.screenTop = d.value_or(0);
        } else if (key == QLatin1String("config")) {
            DragConfig& c = env.config;
            PanelProximityConfig& p = c.proximity;
            QJsonObject members = v.toObject();
            const QJsonValue proximity = members.take(QLatin1String("proximity"));
            ok = v.isObject() && (proximity.isUndefined() || proximity.isObject())
                 && overrideNumbers(members,
                                    {{"movementThreshold", &c.movementThreshold},
                                     {"topEdgeBand", &c.topEdgeBand},
                                     {"dwell", &c.dwell},
                                     {"panelGrace", &c.panelGrace},
                                     {"idleJitter", &c.idleJitter},
                                     {"reopenRetreat", &c.reopenRetreat}},
                                    QStringLiteral("config"))
                 && overrideNumbers(proximity.toObject(),
                                    {{"openMargin", &p.openMargin},
                                     {"keepMargin", &p.keepMargin},
                                     {"approachZone", &p.approachZone},
                                     {"directionStep", &p.directionStep},
                                     {"directionRatio", &p.directionRatio}},
                                    QStringLiteral("proximity"));
        } else if (key == QLatin1String("topEdgeEnabled") || key == QLatin1String("missionControlOpen")
                   || key == QLatin1String("opensPanelOnGrab")) {
            bool& target = key == QLatin1String("topEdgeEnabled")       ? env.topEdgeEnabled
                           : key == QLatin1String("missionControlOpen") ? env.missionControlOpen
                                                                        : env.opensPanelOnGrab;
            ok = v.isBool();
            target = v.toBool();
        } else if (key == QLatin1String("guide")) {
            if (v.isNull()) {
                env.guide.reset();
            } else {
                const QJsonObject g = v.toObject();
                const auto position = qv::enumFromString<PanelPosition>(g.value(QLatin1String("position")).toString());
                const auto screen = rectValue(g.value(QLatin1String("screen")));
                const auto extent = boundedNumber(g.value(QLatin1String("extent")));
                ok = position && screen && extent;
                if (ok)
                    env.guide = PanelGuide{*position, *screen, *extent};
            }
        } else {
            ok = false;
        }
        if (!ok) {
            err(QStringLiteral("qvctl snap: bad environment member \"%1\"").arg(key));
            return false;
        }
    }
    return true;
}

std::optional<DragInput> inputValue(const QJsonObject& step)
{
    const QString kind = step.value(QLatin1String("input")).toString();
    const auto point = pointValue(step.value(QLatin1String("point")));
    const auto at = boundedNumber(step.value(QLatin1String("at")));
    const auto overPanel = flag(step, "overPanel", false);
    if (kind == QLatin1String("mouseDown")) {
        const auto overWindow = flag(step, "overWindow", false);
        if (point && at && overWindow)
            return draginput::MouseDown{*point, *at, *overWindow};
    } else if (kind == QLatin1String("drag")) {
        const auto windowMoved = flag(step, "windowMoved", false);
        const auto suppressed = flag(step, "suppressed", false);
        if (point && at && windowMoved && suppressed && overPanel)
            return draginput::Drag{*point, *at, *windowMoved, *suppressed, *overPanel};
    } else if (kind == QLatin1String("mouseUp")) {
        if (point && at)
            return draginput::MouseUp{*point, *at};
    } else if (kind == QLatin1String("tick")) {
        if (const auto now = boundedNumber(step.value(QLatin1String("now"))))
            return draginput::Tick{*now};
    } else if (kind == QLatin1String("hover")) {
        if (point && at && overPanel)
            return draginput::Hover{*point, *at, *overPanel};
    } else if (kind == QLatin1String("cancel")) {
        return draginput::Cancel{};
    }
    return std::nullopt;
}

QJsonValue named(const char* name, const QJsonObject& payload = {})
{
    if (payload.isEmpty())
        return QString::fromLatin1(name);
    return QJsonObject{{QString::fromLatin1(name), payload}};
}

QJsonValue stateJson(const DragState& state)
{
    return std::visit(qv::overloaded{
                          [](dragstate::Idle) { return named("idle"); },
                          [](dragstate::Candidate) { return named("candidate"); },
                          [](dragstate::Dragging) { return named("dragging"); },
                          [](dragstate::OverTopEdge s) {
                              return named("overTopEdge", {{QStringLiteral("since"), s.since}});
                          },
                          [](dragstate::PanelOpen) { return named("panelOpen"); },
                          [](dragstate::HoveringPanel s) {
                              return named("hoveringPanel", {{QStringLiteral("thumbnail"), s.thumbnail}});
                          },
                          [](dragstate::PanelLatched) { return named("panelLatched"); },
                          [](dragstate::PanelClosed s) {
                              return named("panelClosed",
                                           {{QStringLiteral("reason"), s.reason == PanelCloseReason::missionControl
                                                                           ? QStringLiteral("missionControl")
                                                                           : QStringLiteral("gracePeriod")}});
                          },
                          [](dragstate::Cancelled) { return named("cancelled"); },
                      },
                      state);
}

QJsonValue outputJson(const DragOutput& output)
{
    return std::visit(
        qv::overloaded{
            [](const dragoutput::ApplySnap& a) {
                const QJsonObject point =
                    json::orderedObject({{QStringLiteral("x"), a.point.x()}, {QStringLiteral("y"), a.point.y()}});
                return named("applySnap",
                             json::orderedObject({{QStringLiteral("point"), point}, {QStringLiteral("at"), a.at}}));
            },
            [](dragoutput::OpenPanel) { return named("openPanel"); },
            [](dragoutput::OpenPanelFromHold) { return named("openPanelFromHold"); },
            [](dragoutput::LatchPanel) { return named("latchPanel"); },
            [](dragoutput::ClosePanel) { return named("closePanel"); },
            [](dragoutput::ShowThumbnail) { return named("showThumbnail"); },
            [](dragoutput::NoAction) { return named("noAction"); },
        },
        output);
}

// Carries out one report; false when the step names none.
bool report(DragMachine& machine, const QJsonObject& step)
{
    const QString name = step.value(QLatin1String("report")).toString();
    if (name == QLatin1String("panelDidNotOpen")) {
        machine.panelDidNotOpen();
    } else if (name == QLatin1String("panelDismissed")) {
        machine.panelDismissed();
    } else if (name == QLatin1String("thumbnailDidShow") && step.value(QLatin1String("shown")).isBool()) {
        machine.thumbnailDidShow(step.value(QLatin1String("shown")).toBool());
    } else {
        return false;
    }
    return true;
}

int drag(const QStringList& a)
{
    if (a.size() == 1 && a[0] == QLatin1String("--help")) {
        out(QString::fromUtf8(kScriptFormats).trimmed());
        return 0;
    }
    if (a.size() != 1)
        return snapFail(QStringLiteral("drag takes SCRIPT.json (formats: qvctl snap drag --help)"));
    const auto script = readJsonFile(QStringLiteral("snap"), a[0]);
    if (!script)
        return 1;
    const QJsonArray steps = script->toObject().value(QLatin1String("steps")).toArray();
    DragEnvironment base;
    if (!script->isObject() || !script->toObject().value(QLatin1String("steps")).isArray()
        || !applyEnvironment(script->toObject().value(QLatin1String("environment")), base))
        return snapFail(QStringLiteral("bad script"));
    DragMachine machine;
    for (qsizetype i = 0; i < steps.size(); ++i) {
        const QJsonObject step = steps[i].toObject();
        DragEnvironment env = base;
        QJsonValue output(QJsonValue::Null);
        if (!steps[i].isObject() || !applyEnvironment(step.value(QLatin1String("environment")), env))
            return snapFail(QStringLiteral("bad step %1").arg(i));
        if (step.contains(QLatin1String("report"))) {
            if (!report(machine, step))
                return snapFail(QStringLiteral("bad report in step %1").arg(i));
        } else if (const auto input = inputValue(step)) {
            output = outputJson(machine.handle(*input, env.screenTop, env.config, env.topEdgeEnabled,
                                               env.missionControlOpen, env.opensPanelOnGrab, env.guide));
        } else {
            return snapFail(QStringLiteral("bad input in step %1").arg(i));
        }
        printJson(json::orderedObject({{QStringLiteral("output"), output},
                                       {QStringLiteral("state"), stateJson(machine.state())},
                                       {QStringLiteral("panelFromHold"), machine.panelFromHold()},
                                       {QStringLiteral("grabRefused"), machine.grabRefused()},
                                       {QStringLiteral("grabFallback"), stateJson(machine.grabFallback())},
                                       {QStringLiteral("panelLatchesOnRelease"), machine.panelLatchesOnRelease()}}));
    }
    return 0;
}

int missionControl(const QStringList& a)
{
    if (a.size() != 1)
        return snapFail(QStringLiteral("mission-control takes FIXTURE.json"));
    const auto fixture = readJsonFile(QStringLiteral("snap"), a[0]);
    if (!fixture)
        return 1;
    const QJsonObject o = fixture->toObject();
    const QJsonValue baselineValue = o.value(QLatin1String("baseline"));
    const QJsonValue windowsValue = o.value(QLatin1String("windows"));
    const QJsonValue displaysValue = o.value(QLatin1String("displays"));
    if (!fixture->isObject() || !baselineValue.isArray() || !windowsValue.isArray() || !displaysValue.isArray())
        return snapFail(QStringLiteral("a fixture holds \"baseline\", \"windows\" and \"displays\" arrays"));
    QSet<quint32> base;
    for (const QJsonValue& v : baselineValue.toArray()) {
        const double d = v.toDouble(-1);
        if (!v.isDouble() || d < 0 || d > double(std::numeric_limits<quint32>::max()) || std::trunc(d) != d)
            return snapFail(QStringLiteral("a baseline id is a window number within 32 bits"));
        base.insert(quint32(d));
    }
    QList<QRectF> displays;
    for (const QJsonValue& v : displaysValue.toArray()) {
        const auto r = rectValue(v);
        if (!r)
            return snapFail(QStringLiteral("bad display rectangle"));
        displays.append(*r);
    }
    const auto windows = MissionControlDetector::snapshots(windowsValue.toArray().toVariantList());
    printJson(MissionControlDetector::isOpen(base, windows, displays));
    return 0;
}

QJsonValue axisJson(Axis axis)
{
    return axis == Axis::vertical ? QStringLiteral("vertical") : QStringLiteral("horizontal");
}

QJsonValue dividerJson(const Divider& d)
{
    QJsonArray leading, trailing;
    for (qsizetype i : d.leading)
        leading.append(i);
    for (qsizetype i : d.trailing)
        trailing.append(i);
    return json::orderedObject({{QStringLiteral("axis"), axisJson(d.axis)},
                                {QStringLiteral("position"), d.position},
                                {QStringLiteral("leading"), leading},
                                {QStringLiteral("trailing"), trailing}});
}

// Indices are bounded before the cast; out-of-range ones are the resizer's business.
std::optional<std::vector<qsizetype>> indicesValue(const QJsonValue& v)
{
    if (!v.isArray())
        return std::nullopt;
    std::vector<qsizetype> indices;
    for (const QJsonValue& item : v.toArray()) {
        const auto d = boundedNumber(item);
        if (!d || std::trunc(*d) != *d)
            return std::nullopt;
        indices.push_back(qsizetype(*d));
    }
    return indices;
}

std::optional<Divider> dividerArg(const QString& text)
{
    const auto v = parseJson(text);
    if (!v || !v->isObject())
        return std::nullopt;
    const QJsonObject o = v->toObject();
    const QString axis = o.value(QLatin1String("axis")).toString();
    const auto position = boundedNumber(o.value(QLatin1String("position")));
    const auto leading = indicesValue(o.value(QLatin1String("leading")));
    const auto trailing = indicesValue(o.value(QLatin1String("trailing")));
    if ((axis != QLatin1String("vertical") && axis != QLatin1String("horizontal")) || !position || !leading
        || !trailing)
        return std::nullopt;
    return Divider{axis == QLatin1String("vertical") ? Axis::vertical : Axis::horizontal, *position, *leading,
                   *trailing};
}

int dividersCommand(const QStringList& a)
{
    if (a.size() != 1)
        return snapFail(QStringLiteral("dividers takes ZONES"));
    const auto zones = storedArg<QList<Zone>>(a[0]);
    if (!zones)
        return snapFail(QStringLiteral("bad zones"));
    QJsonArray result;
    for (const Divider& d : GroupResizer::dividers(*zones))
        result.append(dividerJson(d));
    printJson(result);
    return 0;
}

int moveDivider(const QStringList& a)
{
    if (a.size() != 3 && !(a.size() == 5 && a[3] == QLatin1String("--minimum")))
        return snapFail(QStringLiteral("move-divider takes DIVIDER POSITION ZONES [--minimum 0.1]"));
    const auto divider = dividerArg(a[0]);
    const auto position = numberArg(a[1]);
    const auto zones = storedArg<QList<Zone>>(a[2]);
    const auto minimum = a.size() == 5 ? numberArg(a[4]) : std::optional(0.1);
    if (!divider || !position || !zones || !minimum)
        return snapFail(QStringLiteral("bad divider, position, zones or minimum"));
    QJsonArray result;
    for (const Zone& z : GroupResizer::move(*divider, *position, *zones, *minimum))
        result.append(z.toJson());
    printJson(result);
    return 0;
}

int stripFrameCommand(const QStringList& a)
{
    if (a.size() != 5)
        return snapFail(QStringLiteral("strip-frame takes DIVIDER ZONES GROUPRECT MARGIN PRIMARYHEIGHT"));
    const auto divider = dividerArg(a[0]);
    const auto zones = storedArg<QList<Zone>>(a[1]);
    const auto groupRect = rectArg(a[2]);
    const auto margin = numberArg(a[3]);
    const auto primaryHeight = numberArg(a[4]);
    if (!divider || !zones || !groupRect || !margin || !primaryHeight)
        return snapFail(QStringLiteral("bad divider, zones, rectangle, margin or height"));
    printJson(rectJson(stripFrame(*divider, *zones, *groupRect, QRectF(), *margin, *primaryHeight)));
    return 0;
}

int stripAxisCommand(const QStringList& a)
{
    if (a.size() != 2)
        return snapFail(QStringLiteral("strip-axis takes W H"));
    const auto w = numberArg(a[0]);
    const auto h = numberArg(a[1]);
    if (!w || !h)
        return snapFail(QStringLiteral("bad width or height"));
    const auto axis = stripAxis(QSizeF(*w, *h));
    printJson(axis ? axisJson(*axis) : QJsonValue(QJsonValue::Null));
    return 0;
}

int groupAction(const QStringList& a)
{
    if (a.size() != 1)
        return snapFail(QStringLiteral("group-action takes ACTION_ID"));
    const auto index = GroupRestore::index(a[0]);
    out(index ? QString::number(*index) : QStringLiteral("none"));
    return 0;
}

using qv::windowkit::WindowHandle;

// A group script is {"windows": [{"frame": RECT, "pid": N}...], "maxGroups" (4), "zoneMargin" (0),
// "graceInterval" (1), "customLayouts": [LAYOUT...], "steps": [STEP...]}. Windows are named by their index.
// A step is one of {"form": {"layout", "screen", "members": [W...] or [{"window", "zone"}...]}},
// {"add": {"window", "zone", "group"}}, {"reshape": {"group", "layout", "screen", "members": [{"window","zone"}...]}},
// {"event": {"closed"|"minimized"|"deminimized"|"moved"|"resized": W} or {"appTerminated": PID} or
// {"screensChanged": [RECT...]}, "chained": B}, {"perform": true} (the last event's effect),
// {"updateZones": {"group", "zones"}}, {"noteAppliedFrame": {"window", "frame"}}, {"moveWindow": {"window", "by"}},
// {"advance": SECONDS}, {"restore": ID}, {"menuTitles": {"language"}}. Each prints {"step", "result", "groups"}.
class GroupScript {
public:
    std::optional<QString> run(const QJsonObject& script);

private:
    std::optional<WindowHandle> window(const QJsonValue& v) const
    {
        const auto d = boundedNumber(v);
        if (!d || std::trunc(*d) != *d || *d < 0 || *d >= double(m_windows.size()))
            return std::nullopt;
        return m_windows[qsizetype(*d)];
    }
    std::optional<int> integerValue(const QJsonValue& v) const
    {
        const auto d = boundedNumber(v);
        return d && std::trunc(*d) == *d ? std::optional(int(*d)) : std::nullopt;
    }
    std::optional<Zone> zoneValue(const QJsonValue& v) const
    {
        auto z = Zone::fromJson(v);
        return z ? std::optional(*z) : std::nullopt;
    }
    std::optional<std::vector<SnapMember>> pairs(const QJsonValue& v) const
    {
        if (!v.isArray())
            return std::nullopt;
        std::vector<SnapMember> result;
        for (const QJsonValue& item : v.toArray()) {
            const auto w = window(item.toObject().value(QLatin1String("window")));
            const auto z = zoneValue(item.toObject().value(QLatin1String("zone")));
            if (!w || !z)
                return std::nullopt;
            result.push_back({*w, *z});
        }
        return result;
    }
    int indexOf(const WindowHandle& w) const { return int(m_windows.indexOf(w)); }
    QJsonValue membersJson(const std::vector<SnapMember>& members) const
    {
        QJsonArray a;
        for (const SnapMember& m : members)
            a.append(json::orderedObject(
                {{QStringLiteral("window"), indexOf(m.window)}, {QStringLiteral("zone"), m.zone.toJson()}}));
        return a;
    }
    QJsonValue effectJson(const GroupEffect::Any& effect) const
    {
        return std::visit(qv::overloaded{
                              [&](const GroupEffect::MinimizeAll& e) -> QJsonValue {
                                  QJsonArray a;
                                  for (const WindowHandle& w : e.windows)
                                      a.append(indexOf(w));
                                  return json::orderedObject({{QStringLiteral("minimizeAll"), a}});
                              },
                              [&](const GroupEffect::RestoreAll& e) -> QJsonValue {
                                  return json::orderedObject({{QStringLiteral("restoreAll"), membersJson(e.members)}});
                              },
                              [](const GroupEffect::Dissolve&) -> QJsonValue { return QStringLiteral("dissolve"); },
                              [](const GroupEffect::None&) -> QJsonValue { return QStringLiteral("none"); },
                          },
                          effect);
    }
    QJsonValue groupsJson() const
    {
        QJsonArray a;
        for (const SnapGroup& g : m_manager->groups())
            a.append(json::orderedObject({{QStringLiteral("id"), g.id},
                                          {QStringLiteral("layoutID"), g.layoutID},
                                          {QStringLiteral("screen"), rectJson(g.screen)},
                                          {QStringLiteral("members"), membersJson(g.members)},
                                          {QStringLiteral("isMinimized"), g.isMinimized}}));
        return a;
    }
    std::optional<QJsonValue> step(const QJsonObject& step);

    qv::windowkit::FakeWindowService m_fake;
    qv::ManualSteadyClock m_clock;
    QList<WindowHandle> m_windows;
    QList<Layout> m_customLayouts;
    std::optional<GroupManager> m_manager;
    GroupEffect::Any m_lastEffect = GroupEffect::None{};
};

std::optional<QString> GroupScript::run(const QJsonObject& script)
{
    for (const QJsonValue& w : script.value(QLatin1String("windows")).toArray()) {
        const auto frame = rectValue(w.toObject().value(QLatin1String("frame")));
        const auto pid = integerValue(w.toObject().value(QLatin1String("pid")));
        if (!frame || !pid)
            return QStringLiteral("a window is {\"frame\": RECT, \"pid\": N}");
        m_windows.append(m_fake.addWindow({.frame = *frame, .ownerPID = *pid}));
    }
    for (const QJsonValue& l : script.value(QLatin1String("customLayouts")).toArray()) {
        auto layout = Layout::fromJson(l);
        if (!layout)
            return QStringLiteral("bad custom layout");
        m_customLayouts.append(*layout);
    }
    const auto number = [&](const char* key, double fallback) {
        const QJsonValue v = script.value(QLatin1String(key));
        return v.isUndefined() ? std::optional(fallback) : boundedNumber(v);
    };
    const auto maxGroups = number("maxGroups", 4);
    const auto margin = number("zoneMargin", 0);
    const auto grace = number("graceInterval", 1);
    if (!maxGroups || !margin || !grace || std::trunc(*maxGroups) != *maxGroups || *maxGroups < 0 || *maxGroups > 1000)
        return QStringLiteral("bad maxGroups, zoneMargin or graceInterval");
    m_manager.emplace(m_fake, int(*maxGroups), m_customLayouts, *margin, m_clock.function(), *grace);
    const QJsonArray steps = script.value(QLatin1String("steps")).toArray();
    for (qsizetype i = 0; i < steps.size(); ++i) {
        const auto result = step(steps[i].toObject());
        if (!steps[i].isObject() || !result)
            return QStringLiteral("bad step %1").arg(i);
        printJson(json::orderedObject({{QStringLiteral("step"), int(i)},
                                       {QStringLiteral("result"), *result},
                                       {QStringLiteral("groups"), groupsJson()}}));
    }
    return std::nullopt;
}

std::optional<QJsonValue> GroupScript::step(const QJsonObject& s)
{
    const auto o = [&](const char* key) { return s.value(QLatin1String(key)).toObject(); };
    const auto field = [](const QJsonObject& obj, const char* key) { return obj.value(QLatin1String(key)); };
    if (s.contains(QLatin1String("form"))) {
        const QJsonObject f = o("form");
        const auto screen = rectValue(field(f, "screen"));
        const QString layout = field(f, "layout").toString();
        const QJsonArray members = field(f, "members").toArray();
        if (!screen || !field(f, "members").isArray())
            return std::nullopt;
        std::optional<int> id;
        if (!members.isEmpty() && members[0].isObject()) {
            const auto p = pairs(field(f, "members"));
            if (!p)
                return std::nullopt;
            id = m_manager->form(layout, *screen, *p);
        } else {
            QList<WindowHandle> handles;
            for (const QJsonValue& m : members) {
                const auto w = window(m);
                if (!w)
                    return std::nullopt;
                handles.append(*w);
            }
            id = m_manager->form(layout, *screen, handles);
        }
        return id ? QJsonValue(*id) : QJsonValue(QJsonValue::Null);
    }
    if (s.contains(QLatin1String("add"))) {
        const QJsonObject a = o("add");
        const auto w = window(field(a, "window"));
        const auto z = zoneValue(field(a, "zone"));
        const auto g = integerValue(field(a, "group"));
        if (!w || !z || !g)
            return std::nullopt;
        m_manager->add(*w, *z, *g);
        return QJsonValue(QJsonValue::Null);
    }
    if (s.contains(QLatin1String("reshape"))) {
        const QJsonObject r = o("reshape");
        const auto g = integerValue(field(r, "group"));
        const auto screen = rectValue(field(r, "screen"));
        const auto p = pairs(field(r, "members"));
        if (!g || !screen || !p)
            return std::nullopt;
        m_manager->reshape(*g, field(r, "layout").toString(), *screen, *p);
        return QJsonValue(QJsonValue::Null);
    }
    if (s.contains(QLatin1String("event"))) {
        const QJsonObject e = o("event");
        const bool chained = s.value(QLatin1String("chained")).toBool();
        std::optional<GroupEvent::Any> event;
        if (e.contains(QLatin1String("screensChanged"))) {
            QList<QRectF> rects;
            for (const QJsonValue& v : field(e, "screensChanged").toArray()) {
                const auto r = rectValue(v);
                if (!r)
                    return std::nullopt;
                rects.append(*r);
            }
            event = GroupEvent::ScreensChanged{rects};
        } else if (e.contains(QLatin1String("appTerminated"))) {
            const auto pid = integerValue(field(e, "appTerminated"));
            if (!pid)
                return std::nullopt;
            event = GroupEvent::AppTerminated{*pid};
        } else if (const auto w = window(field(e, "closed"))) {
            event = GroupEvent::Closed{*w};
        } else if (const auto w = window(field(e, "minimized"))) {
            event = GroupEvent::Minimized{*w};
        } else if (const auto w = window(field(e, "deminimized"))) {
            event = GroupEvent::Deminimized{*w};
        } else if (const auto w = window(field(e, "moved"))) {
            event = GroupEvent::MovedByUser{*w};
        } else if (const auto w = window(field(e, "resized"))) {
            event = GroupEvent::ResizedByUser{*w};
        }
        if (!event)
            return std::nullopt;
        m_lastEffect = m_manager->apply(*event, chained);
        return effectJson(m_lastEffect);
    }
    if (s.contains(QLatin1String("perform"))) {
        m_manager->perform(m_lastEffect);
        return effectJson(m_lastEffect);
    }
    if (s.contains(QLatin1String("updateZones"))) {
        const QJsonObject u = o("updateZones");
        const auto g = integerValue(field(u, "group"));
        std::vector<Zone> zones;
        for (const QJsonValue& v : field(u, "zones").toArray()) {
            const auto z = zoneValue(v);
            if (!z)
                return std::nullopt;
            zones.push_back(*z);
        }
        if (!g)
            return std::nullopt;
        QJsonArray a;
        for (const auto& f : m_manager->updateZones(*g, zones))
            a.append(json::orderedObject({{QStringLiteral("window"), indexOf(f.window)},
                                          {QStringLiteral("requested"), rectJson(f.requested)},
                                          {QStringLiteral("applied"), rectJson(f.applied)}}));
        return a;
    }
    if (s.contains(QLatin1String("noteAppliedFrame"))) {
        const QJsonObject n = o("noteAppliedFrame");
        const auto w = window(field(n, "window"));
        const auto frame = rectValue(field(n, "frame"));
        if (!w || !frame)
            return std::nullopt;
        m_manager->noteAppliedFrame(*frame, *w);
        return QJsonValue(QJsonValue::Null);
    }
    if (s.contains(QLatin1String("moveWindow"))) {
        const QJsonObject m = o("moveWindow");
        const auto w = window(field(m, "window"));
        const auto by = pointValue(field(m, "by"));
        if (!w || !by)
            return std::nullopt;
        m_fake.moveWindow(*w, *by);
        return QJsonValue(QJsonValue::Null);
    }
    if (s.contains(QLatin1String("advance"))) {
        const auto seconds = boundedNumber(s.value(QLatin1String("advance")));
        if (!seconds || *seconds < 0)
            return std::nullopt;
        m_clock.advance(std::chrono::duration_cast<qv::SteadyClock::duration>(std::chrono::duration<double>(*seconds)));
        return QJsonValue(QJsonValue::Null);
    }
    if (s.contains(QLatin1String("restore"))) {
        const auto id = integerValue(s.value(QLatin1String("restore")));
        if (!id)
            return std::nullopt;
        m_manager->restore(*id);
        return QJsonValue(QJsonValue::Null);
    }
    if (s.contains(QLatin1String("menuTitles"))) {
        const QJsonValue language = o("menuTitles").value(QLatin1String("language"));
        QList<Layout> catalog = Layout::factoryCatalog();
        catalog.append(m_customLayouts);
        const auto titles = GroupRestore::menuTitles(
            m_manager->groups(), catalog, language.isString() ? std::optional(language.toString()) : std::nullopt);
        return QJsonArray::fromStringList(titles);
    }
    return std::nullopt;
}

int groups(const QStringList& a)
{
    if (a.size() != 1)
        return snapFail(QStringLiteral("groups takes SCRIPT.json"));
    const auto script = readJsonFile(QStringLiteral("snap"), a[0]);
    if (!script)
        return 1;
    if (!script->isObject())
        return snapFail(QStringLiteral("bad script"));
    GroupScript run;
    if (const auto error = run.run(script->toObject()))
        return snapFail(*error);
    return 0;
}

// ---- the snap engine over in-memory windows ----

// An engine script is {"screen": RECT (default 0,25 1000x775), "settings": SNAP_SETTINGS (default: the defaults),
// "windows": [{"frame": RECT, "resizable": B (true), "minSize": SIZE, "pid": N (0)}...], "panel": {"frame": RECT,
// "miniatures": [RECT...]} (where the strip's hit areas stand while shown), "titleBar": B, "missionControl": B,
// "followPointer": B (true: the window pressed on moves with the drags, as under a window manager),
// "queries": B (false: also write the strip's hit tests), "steps": [STEP...]}. A STEP is an event
//   {"event": "mouseDown"|"drag"|"mouseUp"|"hover", "point": POINT, "at": T[, "suppressed": B]}
//   {"event": "tick", "now": T}   {"event": "cancel"}   (each may carry its own "screen")
// or an action {"do": "openPanel", "window": W[, "screen"]}, {"do": "click", "layout": L, "zone": Z},
// {"do": "dismiss"}, {"do": "snap", "window": W, "zone": ZONE[, "screen"]}, {"do": "snapToEdge", "window": W,
// "target": NAME, "resizable": B[, "screen"]}, {"do": "restore", "window": W}, {"do": "forget", "window": W},
// {"do": "forgetPID", "pid": N}, {"do": "vanish", "window": W}, {"do": "moveWindow", "window": W, "by": POINT},
// {"do": "titleBar", "verdict": B}, {"do": "missionControl", "open": B}, {"do": "reset"}. Windows are named by index.
// Each step prints {"call": TEXT} per call the engine made on the strip, preview, detector or probe, one line per
// report ({"snapped": {"window", "zone", "layout", "screen"}}, {"edgeSnapped": {"window", "target", "screen",
// "holds"}}, {"dragStarted": true}), then {"step", "state", "lastSnappedFrame", "frames"} (the windows' frames now,
// null for a window gone); actions that answer add "result".
class EngineScript {
public:
    std::optional<QString> run(const QJsonObject& script);

private:
    std::optional<WindowHandle> window(const QJsonValue& v) const
    {
        const auto d = boundedNumber(v);
        if (!d || std::trunc(*d) != *d || *d < 0 || *d >= double(m_windows.size()))
            return std::nullopt;
        return m_windows[qsizetype(*d)];
    }
    QJsonValue framesJson()
    {
        QJsonArray a;
        for (const WindowHandle& w : m_windows) {
            const auto f = m_fake.info(w);
            a.append(f ? rectJson(f->frame) : QJsonValue(QJsonValue::Null));
        }
        return a;
    }
    void flushCalls()
    {
        for (const QString& call : std::as_const(m_calls))
            printJson(QJsonObject{{QStringLiteral("call"), call}});
        m_calls.clear();
    }
    std::optional<QJsonValue> step(const QJsonObject& s, const QRectF& screen);
    std::optional<QJsonValue> action(const QJsonObject& s, const QRectF& screen);

    qv::windowkit::FakeWindowService m_fake;
    QList<WindowHandle> m_windows;
    QStringList m_calls;
    RecordingPanel m_panel{m_calls};
    RecordingPreview m_preview{m_calls};
    ScriptedMissionControl m_missionControl{m_calls};
    ScriptedTitleBar m_titleBar{m_calls};
    std::unique_ptr<SnapEngine> m_engine;
    bool m_followPointer = true;
    std::optional<WindowHandle> m_grabbed;
    QPointF m_pointer;
};

std::optional<EdgeTarget> targetFromName(const QString& name)
{
    for (const EdgeTarget t :
         {EdgeTarget::left, EdgeTarget::right, EdgeTarget::top, EdgeTarget::bottom, EdgeTarget::topLeft,
          EdgeTarget::topRight, EdgeTarget::bottomLeft, EdgeTarget::bottomRight})
        if (name == QLatin1String(targetName(t)))
            return t;
    return std::nullopt;
}

std::optional<QString> EngineScript::run(const QJsonObject& script)
{
    QRectF screen(0, 25, 1000, 775);
    if (script.contains(QLatin1String("screen"))) {
        const auto r = rectValue(script.value(QLatin1String("screen")));
        if (!r)
            return QStringLiteral("bad screen");
        screen = *r;
    }
    SnapSettings settings;
    if (script.contains(QLatin1String("settings"))) {
        auto decoded = SnapSettings::fromJson(script.value(QLatin1String("settings")));
        if (!decoded)
            return QStringLiteral("bad settings");
        settings = decoded->validated();
    }
    for (const QJsonValue& w : script.value(QLatin1String("windows")).toArray()) {
        const QJsonObject o = w.toObject();
        qv::windowkit::FakeWindowService::NewWindow nw;
        const auto frame = rectValue(o.value(QLatin1String("frame")));
        const auto resizable = flag(o, "resizable", true);
        const auto pid =
            o.contains(QLatin1String("pid")) ? boundedNumber(o.value(QLatin1String("pid"))) : std::optional(0.0);
        if (!frame || !resizable || !pid || std::trunc(*pid) != *pid || *pid < 0 || *pid > 4194304)
            return QStringLiteral("a window is {\"frame\": RECT, \"resizable\"?: B, \"minSize\"?: SIZE, \"pid\"?: N}");
        if (o.contains(QLatin1String("minSize"))) {
            const auto width =
                boundedNumber(o.value(QLatin1String("minSize")).toObject().value(QLatin1String("width")));
            const auto height =
                boundedNumber(o.value(QLatin1String("minSize")).toObject().value(QLatin1String("height")));
            if (!width || !height)
                return QStringLiteral("bad minSize");
            nw.minSize = QSizeF(*width, *height);
        }
        nw.frame = *frame;
        nw.isResizable = *resizable;
        nw.ownerPID = qint32(*pid);
        m_windows.append(m_fake.addWindow(nw));
    }
    const QJsonObject panel = script.value(QLatin1String("panel")).toObject();
    if (panel.contains(QLatin1String("frame"))) {
        const auto frame = rectValue(panel.value(QLatin1String("frame")));
        if (!frame)
            return QStringLiteral("bad panel frame");
        m_panel.setFrame(*frame);
    }
    QList<QRectF> miniatures;
    for (const QJsonValue& m : panel.value(QLatin1String("miniatures")).toArray()) {
        const auto r = rectValue(m);
        if (!r)
            return QStringLiteral("bad miniature");
        miniatures.append(*r);
    }
    m_panel.setMiniatures(miniatures);
    const auto titleBar = flag(script, "titleBar", false);
    const auto missionControl = flag(script, "missionControl", false);
    const auto follow = flag(script, "followPointer", true);
    const auto queries = flag(script, "queries", false);
    if (!titleBar || !missionControl || !follow || !queries)
        return QStringLiteral("titleBar, missionControl, followPointer and queries are booleans");
    m_titleBar.setVerdict(*titleBar);
    m_missionControl.setOpen(*missionControl);
    m_followPointer = *follow;
    m_panel.setRecordsQueries(*queries);

    m_engine = std::make_unique<SnapEngine>(m_fake, settings, m_panel, &m_preview, m_missionControl, m_titleBar);
    const auto index = [this](const WindowHandle& w) -> QJsonValue {
        const qsizetype i = m_windows.indexOf(w);
        return i < 0 ? QJsonValue(QJsonValue::Null) : QJsonValue(i);
    };
    QObject::connect(
        m_engine.get(), &SnapEngine::snapped, m_engine.get(),
        [this, index](const WindowHandle& w, const Zone& zone, const Layout& layout, const QRectF& screen) {
            flushCalls();
            printJson(QJsonObject{
                {QStringLiteral("snapped"), json::orderedObject({{QStringLiteral("window"), index(w)},
                                                                 {QStringLiteral("zone"), zone.toJson()},
                                                                 {QStringLiteral("layout"), layout.id},
                                                                 {QStringLiteral("screen"), rectJson(screen)}})}});
        },
        Qt::DirectConnection);
    QObject::connect(
        m_engine.get(), &SnapEngine::edgeSnapped, m_engine.get(),
        [this, index](const WindowHandle& w, EdgeTarget target, const QRectF& screen, bool holds) {
            flushCalls();
            printJson(
                QJsonObject{{QStringLiteral("edgeSnapped"),
                             json::orderedObject({{QStringLiteral("window"), index(w)},
                                                  {QStringLiteral("target"), QString::fromLatin1(targetName(target))},
                                                  {QStringLiteral("screen"), rectJson(screen)},
                                                  {QStringLiteral("holds"), holds}})}});
        },
        Qt::DirectConnection);
    QObject::connect(
        m_engine.get(), &SnapEngine::dragStarted, m_engine.get(),
        [this] {
            flushCalls();
            printJson(QJsonObject{{QStringLiteral("dragStarted"), true}});
        },
        Qt::DirectConnection);

    const QJsonArray steps = script.value(QLatin1String("steps")).toArray();
    for (qsizetype i = 0; i < steps.size(); ++i) {
        const QJsonObject s = steps[i].toObject();
        QRectF stepScreen = screen;
        if (s.contains(QLatin1String("screen"))) {
            const auto r = rectValue(s.value(QLatin1String("screen")));
            if (!r)
                return QStringLiteral("bad screen in step %1").arg(i);
            stepScreen = *r;
        }
        const auto result = steps[i].isObject() ? step(s, stepScreen) : std::nullopt;
        if (!result)
            return QStringLiteral("bad step %1").arg(i);
        flushCalls();
        const auto last = m_engine->lastSnappedFrame();
        QJsonObject line = json::orderedObject(
            {{QStringLiteral("step"), int(i)},
             {QStringLiteral("state"), stateJson(m_engine->state())},
             {QStringLiteral("lastSnappedFrame"), last ? rectJson(*last) : QJsonValue(QJsonValue::Null)},
             {QStringLiteral("frames"), framesJson()}});
        if (!result->isUndefined())
            line = json::orderedObject(
                {{QStringLiteral("step"), int(i)},
                 {QStringLiteral("result"), *result},
                 {QStringLiteral("state"), stateJson(m_engine->state())},
                 {QStringLiteral("lastSnappedFrame"), last ? rectJson(*last) : QJsonValue(QJsonValue::Null)},
                 {QStringLiteral("frames"), framesJson()}});
        printJson(line);
    }
    return std::nullopt;
}

// Undefined for a step that answers nothing; none for a bad step.
std::optional<QJsonValue> EngineScript::step(const QJsonObject& s, const QRectF& screen)
{
    if (s.contains(QLatin1String("do")))
        return action(s, screen);
    const QString kind = s.value(QLatin1String("event")).toString();
    const auto point = pointValue(s.value(QLatin1String("point")));
    const auto at = boundedNumber(s.value(QLatin1String("at")));
    if (kind == QLatin1String("tick")) {
        const auto now = boundedNumber(s.value(QLatin1String("now")));
        if (!now)
            return std::nullopt;
        m_engine->handle(pointerevent::Tick{*now}, screen);
    } else if (kind == QLatin1String("cancel")) {
        m_engine->handle(pointerevent::Cancel{}, screen);
    } else if (!point || !at) {
        return std::nullopt;
    } else if (kind == QLatin1String("mouseDown")) {
        const auto hit = m_fake.windowFrameAt(*point);
        m_grabbed = hit ? std::optional(hit->handle) : std::nullopt;
        m_pointer = *point;
        m_engine->handle(pointerevent::MouseDown{*point, *at}, screen);
    } else if (kind == QLatin1String("drag")) {
        const auto suppressed = flag(s, "suppressed", false);
        if (!suppressed)
            return std::nullopt;
        if (m_followPointer && m_grabbed && m_fake.info(*m_grabbed))
            m_fake.moveWindow(*m_grabbed, *point - m_pointer);
        m_pointer = *point;
        m_engine->handle(pointerevent::Drag{*point, *at, *suppressed}, screen);
    } else if (kind == QLatin1String("mouseUp")) {
        m_engine->handle(pointerevent::MouseUp{*point, *at}, screen);
        m_grabbed.reset();
    } else if (kind == QLatin1String("hover")) {
        m_engine->handle(pointerevent::Hover{*point, *at}, screen);
    } else {
        return std::nullopt;
    }
    return QJsonValue(QJsonValue::Undefined);
}

std::optional<QJsonValue> EngineScript::action(const QJsonObject& s, const QRectF& screen)
{
    const QString name = s.value(QLatin1String("do")).toString();
    const auto w = window(s.value(QLatin1String("window")));
    const auto frameResult = [](const std::optional<QRectF>& r) {
        return r ? rectJson(*r) : QJsonValue(QJsonValue::Null);
    };
    const auto index = [&](const char* key) -> std::optional<qsizetype> {
        const auto d = boundedNumber(s.value(QLatin1String(key)));
        return d && std::trunc(*d) == *d ? std::optional(qsizetype(*d)) : std::nullopt;
    };
    const QJsonValue none(QJsonValue::Undefined);
    if (name == QLatin1String("openPanel") && w) {
        m_engine->openPanel(*w, screen);
    } else if (name == QLatin1String("click")) {
        const auto layout = index("layout");
        const auto zone = index("zone");
        if (!layout || !zone)
            return std::nullopt;
        m_panel.click(*layout, *zone);
    } else if (name == QLatin1String("dismiss")) {
        m_panel.dismiss();
    } else if (name == QLatin1String("snap") && w) {
        auto zone = Zone::fromJson(s.value(QLatin1String("zone")));
        if (!zone)
            return std::nullopt;
        return frameResult(m_engine->snap(*w, *zone, screen));
    } else if (name == QLatin1String("snapToEdge") && w) {
        const auto target = targetFromName(s.value(QLatin1String("target")).toString());
        const auto resizable = flag(s, "resizable", true);
        if (!target || !resizable)
            return std::nullopt;
        m_engine->snapToEdge(*w, *target, screen, *resizable);
    } else if (name == QLatin1String("restore") && w) {
        return frameResult(m_engine->restore(*w));
    } else if (name == QLatin1String("forget") && w) {
        m_engine->forget(*w);
    } else if (name == QLatin1String("forgetPID")) {
        const auto pid = index("pid");
        if (!pid || *pid < 0 || *pid > 4194304)
            return std::nullopt;
        m_engine->forget(qint32(*pid));
    } else if (name == QLatin1String("vanish") && w) {
        m_fake.vanishWindow(*w);
    } else if (name == QLatin1String("moveWindow") && w) {
        const auto by = pointValue(s.value(QLatin1String("by")));
        if (!by)
            return std::nullopt;
        m_fake.moveWindow(*w, *by);
    } else if (name == QLatin1String("titleBar") && s.value(QLatin1String("verdict")).isBool()) {
        m_titleBar.setVerdict(s.value(QLatin1String("verdict")).toBool());
    } else if (name == QLatin1String("missionControl") && s.value(QLatin1String("open")).isBool()) {
        m_missionControl.setOpen(s.value(QLatin1String("open")).toBool());
    } else if (name == QLatin1String("reset")) {
        m_engine->reset();
    } else {
        return std::nullopt;
    }
    return none;
}

int engine(const QStringList& a)
{
    if (a.size() != 1)
        return snapFail(QStringLiteral("engine takes SCRIPT.json (format: SnapCommands.cpp)"));
    const auto script = readJsonFile(QStringLiteral("snap"), a[0]);
    if (!script)
        return 1;
    if (!script->isObject())
        return snapFail(QStringLiteral("bad script"));
    EngineScript run;
    if (const auto error = run.run(script->toObject()))
        return snapFail(*error);
    return 0;
}

int frameDiffers(const QStringList& a)
{
    const auto first = a.size() == 3 ? rectArg(a[0]) : std::nullopt;
    const auto second = a.size() == 3 ? rectArg(a[1]) : std::nullopt;
    const auto tolerance = a.size() == 3 ? numberArg(a[2]) : std::nullopt;
    if (!first || !second || !tolerance)
        return snapFail(QStringLiteral("frame-differs takes RECT RECT TOLERANCE"));
    printJson(SnapEngine::frameDiffers(*first, *second, *tolerance));
    return 0;
}

int holdsPlace(const QStringList& a)
{
    const auto expected = a.size() == 2 ? rectArg(a[0]) : std::nullopt;
    const auto actual = a.size() == 2 ? rectArg(a[1]) : std::nullopt;
    if (!expected || !actual)
        return snapFail(QStringLiteral("holds-place takes EXPECTED ACTUAL"));
    printJson(SnapEngine::holdsPlace(*expected, *actual));
    return 0;
}

}  // namespace

int snapAssistCandidates(const QStringList& args);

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
        {"drag", drag},
        {"mission-control", missionControl},
        {"title-bar", snapTitleBar},
        {"dividers", dividersCommand},
        {"move-divider", moveDivider},
        {"strip-frame", stripFrameCommand},
        {"strip-axis", stripAxisCommand},
        {"group-action", groupAction},
        {"groups", groups},
        {"engine", engine},
        {"frame-differs", frameDiffers},
        {"holds-place", holdsPlace},
        {"monitor", snapMonitor},
        {"live", snapLive},
        {"run", snapRun},
        {"assist-candidates", snapAssistCandidates},
        {"panel", snapPanel},
        {"pane", snapPane},
    };
    for (const Verb& v : verbs)
        if (verb == QLatin1String(v.name))
            return v.run(rest);
    if (const auto handled = snapMore(args))
        return *handled;
    return snapFail(verb.isEmpty() ? QStringLiteral("no verb") : QStringLiteral("unknown verb \"%1\"").arg(verb));
}

}  // namespace qvctl
