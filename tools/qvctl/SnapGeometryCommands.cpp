// qvctl snap: the snapping geometry of zones, thumbnails, edges, the layout strip, its panel and the layout editor,
// computed without a display, in compact JSON (SnapArgs.h). Coordinates are top-left except for `placement`,
// which takes and gives bottom-left ones.

#include <cmath>
#include <optional>

#include <QJsonArray>
#include <QJsonObject>

#include "Commands.h"
#include "QuorvelleCore/Foundation/Json.h"
#include "QuorvelleCore/Foundation/JsonOrder.h"
#include "Snap/DragThumbnail.h"
#include "Snap/EdgeLayout.h"
#include "Snap/EdgeSnap.h"
#include "Snap/EditorState.h"
#include "Snap/LayoutStripMetrics.h"
#include "Snap/PanelPlacement.h"
#include "Snap/PanelProximity.h"
#include "SnapArgs.h"

namespace qvctl::snapcli {

namespace {

using namespace qv::snap;
namespace json = qv::json;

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

const Verb kGeometryVerbs[] = {
    {"zone-rect", "ZONE RECT MARGIN   the zone's frame", zoneRect},
    {"hit-test", "ZONES POINT RECT   index of the zone under the point, or null", hitTestCommand},
    {"grid-zone", "COLSxROWS C0,R0 C1,R1   the zone of the cell range", gridZone},
    {"thumb", "FRAME POINT   the drag thumbnail, or null", thumb},
    {"thumb-restore", "SIZE THUMB POINT   the restored frame", thumbRestore},
    {"catalog", "   the built-in layouts", catalog},
    {"edge-target", "POINT RECT BAND   {\"target\",\"zone\",\"formsGroup\"}, or null", edgeTarget},
    {"edge-layout", "ZONES   the edge layout holding the zones, or null", edgeLayout},
    {"strip", "COUNT --size small|medium|large   {\"size\",\"closeButton\",\"extent\"}", strip},
    {"placement", "SIZE RECT top|bottom   the panel frame (bottom-left coordinates in and out)", placement},
    {"proximity",
     "--guide top|bottom,RECT,EXTENT POINT...   [{\"direction\",\"shouldOpen\",\"shouldKeep\"}...], one per point",
     proximity},
    {"editor",
     "COLSxROWS [--paint C0,R0:C1,R1]... [--remove C,R]... [--build ID NAME]   "
     "{\"paints\",\"rectangles\",\"validate\"[,\"layout\"]}; operations run in the order given",
     editor},
    {"from-layout", "LAYOUT   {\"grid\",\"rectangles\"}, or null", fromLayout},
};

}  // namespace

VerbTable geometryVerbs()
{
    return kGeometryVerbs;
}

}  // namespace qvctl::snapcli
