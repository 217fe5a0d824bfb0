// qvctl dock hover|placement|settings|frontmost|double-click|panel-size: the Dock previews' decisions without a
// Dock. Arguments and answers are compact JSON; rectangles are {"x", "y", "width", "height"} in the bottom-up
// space, icons and snapshots as `dock icon-at` reads them.
//
//   qvctl dock hover SCRIPT.json
//       SCRIPT: {"config": {"openDwell": S, "closeGrace": S}?, "steps": [STEP...]}, a STEP {"pointer": {"icon":
//       ICON|null, "insidePanel": B?, "at": S}} or {"escape": true}, {"activated": true}, {"clickOutside": true}.
//       One line per step: {"output": "open"|"switchTo"|"none"|"close", "icon": ICON (open, switchTo only),
//       "currentIcon": ICON|null, "isOpen": B}. Without "config", the default settings' configuration.
//   qvctl dock placement --icon RECT --panel WxH --snapshot JSON [--magnification M]
//       {"labelClearance", "gap", "maxHeight", "frame"}; JSON is the snapshot itself or a file holding it.
//   qvctl dock settings [--decode JSON] [--raw]
//       {"settings": RECORD, "cellSize": {"width", "height"}, "hoverConfig": {"openDwell", "closeGrace"}}: the
//       record under "dock.settings" in the suite domain, or the one JSON decodes to; validated unless --raw. Its
//       decoding lines go to standard error.
//   qvctl dock frontmost SCRIPT.json
//       SCRIPT: {"current": ID|null, "at": S, "steps": [{"activated": ID|null, "at": S} | {"query": S}...]}. One
//       line per step: "activated", or the identity in front at that time (ID or null).
//   qvctl dock double-click SCRIPT.json
//       SCRIPT: {"steps": [{"icon": ID|null, "clickCount": N, "frontmost": ID|null}...]}. One line per press: the
//       identity whose windows to minimise, or null.
//   qvctl dock panel-size --cells N [--cell WxH] --available W
//       {"width", "height"}: the preview panel's size for N cells (default cell 180x135).
//
// Times within ±10^9 s (NaN as the string "nan"), coordinates within ±1,000,000, up to 100,000 cells, scripts up
// to 16 MiB. Bad input: a message and exit 2.

#include <cmath>
#include <limits>
#include <optional>

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>

#include "BadInput.h"
#include "Commands.h"
#include "DockPreview/DockDoubleClickGesture.h"
#include "DockPreview/DockHoverMachine.h"
#include "DockPreview/DockPanelPlacement.h"
#include "DockPreview/DockPreviewPanel.h"
#include "DockPreview/DockPreviewSettings.h"
#include "DockPreview/FrontmostHistory.h"
#include "QuorvelleCore/Foundation/Json.h"
#include "QuorvelleCore/Foundation/JsonOrder.h"
#include "QuorvelleCore/Foundation/Overloaded.h"
#include "QuorvelleCore/Settings/RerurSettings.h"
#include "QuorvelleCore/Settings/SettingsStore.h"
#include "Verbs.h"

namespace qvctl {

namespace {

using namespace qv::dockpreview;
using qv::windowkit::DockIcon;
using qv::windowkit::DockSnapshot;
namespace json = qv::json;

constexpr double kDockPreviewCoordinateBound = 1'000'000;
constexpr double kTimeBound = 1e9;
constexpr qint64 kMaxCells = 100'000;

QJsonObject scriptFile(const QString& path)
{
    const auto v = readJsonFile(QStringLiteral("dock"), path);
    if (!v)
        bad(QStringLiteral("cannot read the script ") + path);
    if (!v->isObject())
        bad(QStringLiteral("the script is not an object"));
    return v->toObject();
}

double time(const QJsonValue& v, const char* what)
{
    if (v.toString() == QLatin1String("nan"))
        return std::numeric_limits<double>::quiet_NaN();
    return number(v, kTimeBound, what);
}

double argNumber(const QString& text, double bound, const char* what)
{
    const auto v = finiteNumber(text, -bound, bound);
    if (!v)
        bad(QStringLiteral("%1: a number within ±%2").arg(QLatin1String(what)).arg(bound));
    return *v;
}

/// "WxH", both sides positive.
QSizeF sizeArg(const QString& text, const char* what)
{
    const QStringList parts = text.split(u'x');
    if (parts.size() != 2)
        bad(QStringLiteral("%1: WxH").arg(QLatin1String(what)));
    const double w = argNumber(parts[0], kDockPreviewCoordinateBound, what);
    const double h = argNumber(parts[1], kDockPreviewCoordinateBound, what);
    if (w <= 0 || h <= 0)
        bad(QStringLiteral("%1: sides must be positive").arg(QLatin1String(what)));
    return {w, h};
}

QJsonValue dockPreviewRectJson(const QRectF& r)
{
    return json::orderedObject({{QStringLiteral("x"), r.x()},
                                {QStringLiteral("y"), r.y()},
                                {QStringLiteral("width"), r.width()},
                                {QStringLiteral("height"), r.height()}});
}

std::optional<QString> identity(const QJsonValue& v, const char* what)
{
    if (v.isNull() || v.isUndefined())
        return std::nullopt;
    if (!v.isString())
        bad(QStringLiteral("%1: a text or null").arg(QLatin1String(what)));
    return v.toString();
}

QJsonValue identityJson(const std::optional<QString>& id)
{
    return id ? QJsonValue(*id) : QJsonValue(QJsonValue::Null);
}

QJsonValue iconJson(const std::optional<DockIcon>& icon)
{
    return icon ? icon->toJson() : QJsonValue(QJsonValue::Null);
}

int hover(QStringList args)
{
    if (args.size() != 1)
        bad(QStringLiteral("hover takes SCRIPT.json"));
    const QJsonObject script = scriptFile(args[0]);
    HoverConfig config = DockPreviewSettings{}.hoverConfig();
    if (script.contains(u"config")) {
        const QJsonObject c = script.value(u"config").toObject();
        config = {time(c.value(u"openDwell"), "openDwell"), time(c.value(u"closeGrace"), "closeGrace")};
    }
    DockHoverMachine machine;
    for (const QJsonValue& stepValue : script.value(u"steps").toArray()) {
        const QJsonObject step = stepValue.toObject();
        HoverInput input;
        if (step.contains(u"pointer")) {
            const QJsonObject p = step.value(u"pointer").toObject();
            std::optional<DockIcon> icon;
            if (!p.value(u"icon").isNull() && !p.value(u"icon").isUndefined()) {
                auto decoded = json::decode<DockIcon>(p.value(u"icon"));
                if (!decoded)
                    bad(QStringLiteral("icon: ") + decoded.error().description);
                icon = *decoded;
            }
            input = hoverinput::Pointer{{}, icon, p.value(u"insidePanel").toBool(), time(p.value(u"at"), "at")};
        } else if (step.value(u"escape").toBool()) {
            input = hoverinput::Escape{};
        } else if (step.value(u"activated").toBool()) {
            input = hoverinput::Activated{};
        } else if (step.value(u"clickOutside").toBool()) {
            input = hoverinput::ClickOutside{};
        } else {
            bad(QStringLiteral("unknown step: ") + QString::fromUtf8(json::toBytes(stepValue)).left(80));
        }
        const HoverOutput output = machine.handle(input, config);
        QList<std::pair<QString, QJsonValue>> members;
        std::visit(qv::overloaded{
                       [&](const hoveroutput::Open& o) {
                           members = {{QStringLiteral("output"), QStringLiteral("open")},
                                      {QStringLiteral("icon"), o.icon.toJson()}};
                       },
                       [&](const hoveroutput::SwitchTo& o) {
                           members = {{QStringLiteral("output"), QStringLiteral("switchTo")},
                                      {QStringLiteral("icon"), o.icon.toJson()}};
                       },
                       [&](const hoveroutput::None&) {
                           members = {{QStringLiteral("output"), QStringLiteral("none")}};
                       },
                       [&](const hoveroutput::Close&) {
                           members = {{QStringLiteral("output"), QStringLiteral("close")}};
                       },
                   },
                   output);
        members.append({QStringLiteral("currentIcon"), iconJson(machine.currentIcon())});
        members.append({QStringLiteral("isOpen"), machine.isOpen()});
        printJson(json::orderedObject(members));
    }
    return 0;
}

int placement(QStringList args)
{
    const auto iconText = takeOption(args, "--icon");
    const auto panelText = takeOption(args, "--panel");
    const auto snapshotText = takeOption(args, "--snapshot");
    const auto magnificationText = takeOption(args, "--magnification");
    if (!args.isEmpty() || !iconText || !panelText || !snapshotText)
        bad(QStringLiteral("placement takes --icon RECT --panel WxH --snapshot JSON [--magnification M]"));
    const QJsonObject r = parsed(*iconText).toObject();
    DockIcon icon;
    icon.frame = QRectF(number(r.value(u"x"), kDockPreviewCoordinateBound, "icon x"),
                        number(r.value(u"y"), kDockPreviewCoordinateBound, "icon y"),
                        number(r.value(u"width"), kDockPreviewCoordinateBound, "icon width"),
                        number(r.value(u"height"), kDockPreviewCoordinateBound, "icon height"));
    const QSizeF panel = sizeArg(*panelText, "panel");
    QJsonValue snapshotJson;
    if (auto inline_ = json::parse(snapshotText->toUtf8()))
        snapshotJson = *inline_;
    else if (auto file = readJsonFile(QStringLiteral("dock"), *snapshotText))
        snapshotJson = *file;
    else
        bad(QStringLiteral("snapshot: neither JSON nor a readable file"));
    const auto snapshot = json::decode<DockSnapshot>(snapshotJson);
    if (!snapshot)
        bad(QStringLiteral("snapshot: ") + snapshot.error().description);
    std::optional<double> magnification;
    if (magnificationText)
        magnification = argNumber(*magnificationText, kDockPreviewCoordinateBound, "magnification");
    const QRectF dock = snapshot->frame();
    const double thickness = snapshot->edge() == qv::windowkit::DockEdge::bottom ? dock.height() : dock.width();
    const double gap = DockPanelPlacement::gap(*snapshot, magnification);
    const double maxHeight = DockPanelPlacement::maxPanelHeight(*snapshot);
    printJson(json::orderedObject(
        {{QStringLiteral("labelClearance"), DockPanelPlacement::labelClearance(thickness, magnification)},
         {QStringLiteral("gap"), gap},
         {QStringLiteral("maxHeight"), maxHeight},
         {QStringLiteral("frame"),
          dockPreviewRectJson(DockPanelPlacement::frame(icon, panel, *snapshot, gap, maxHeight))}}));
    return 0;
}

int dockPreviewSettings(QStringList args)
{
    const auto decodeText = takeOption(args, "--decode");
    const bool raw = args.removeAll(QStringLiteral("--raw")) > 0;
    if (!args.isEmpty())
        bad(QStringLiteral("settings takes [--decode JSON] [--raw]"));
    DockPreviewSettings record;
    if (decodeText) {
        const auto d = json::decodeBytes<DockPreviewSettings>(decodeText->toUtf8());
        if (!d)
            bad(QStringLiteral("not a settings record: ") + d.error().description);
        record = *d;
    } else {
        record = qv::RerurSettings::settingsStore()->load(DockPreviewSettings::key(), DockPreviewSettings{});
    }
    if (!raw)
        record = record.validated();
    const QSizeF cell = record.cellSize();
    const HoverConfig hover = record.hoverConfig();
    printJson(json::orderedObject(
        {{QStringLiteral("settings"), record.toJson()},
         {QStringLiteral("cellSize"),
          json::orderedObject({{QStringLiteral("width"), cell.width()}, {QStringLiteral("height"), cell.height()}})},
         {QStringLiteral("hoverConfig"), json::orderedObject({{QStringLiteral("openDwell"), hover.openDwell},
                                                              {QStringLiteral("closeGrace"), hover.closeGrace}})}}));
    return 0;
}

int frontmost(QStringList args)
{
    if (args.size() != 1)
        bad(QStringLiteral("frontmost takes SCRIPT.json"));
    const QJsonObject script = scriptFile(args[0]);
    FrontmostHistory history(identity(script.value(u"current"), "current"), time(script.value(u"at"), "at"));
    for (const QJsonValue& stepValue : script.value(u"steps").toArray()) {
        const QJsonObject step = stepValue.toObject();
        if (step.contains(u"activated")) {
            history.activated(identity(step.value(u"activated"), "activated"), time(step.value(u"at"), "at"));
            out(QStringLiteral("activated"));
        } else if (step.contains(u"query")) {
            printJson(identityJson(history.frontmost(time(step.value(u"query"), "query"))));
        } else {
            bad(QStringLiteral("unknown step: ") + QString::fromUtf8(json::toBytes(stepValue)).left(80));
        }
    }
    return 0;
}

int doubleClick(QStringList args)
{
    if (args.size() != 1)
        bad(QStringLiteral("double-click takes SCRIPT.json"));
    const QJsonObject script = scriptFile(args[0]);
    DockDoubleClickGesture gesture;
    for (const QJsonValue& stepValue : script.value(u"steps").toArray()) {
        const QJsonObject step = stepValue.toObject();
        const double count = number(step.value(u"clickCount"), 1'000'000, "clickCount");
        if (count != std::floor(count))
            bad(QStringLiteral("clickCount: a whole number"));
        printJson(identityJson(gesture.registerPress(identity(step.value(u"icon"), "icon"), int(count),
                                                     identity(step.value(u"frontmost"), "frontmost"))));
    }
    return 0;
}

int dockPreviewPanelSize(QStringList args)
{
    const auto cellsText = takeOption(args, "--cells");
    const auto cellText = takeOption(args, "--cell");
    const auto availableText = takeOption(args, "--available");
    if (!args.isEmpty() || !cellsText || !availableText)
        bad(QStringLiteral("panel-size takes --cells N [--cell WxH] --available W"));
    bool ok = false;
    const qint64 cells = cellsText->toLongLong(&ok);
    if (!ok || cells < 0 || cells > kMaxCells)
        bad(QStringLiteral("cells: 0 to %1").arg(kMaxCells));
    const QSizeF cell = cellText ? sizeArg(*cellText, "cell") : DockPreviewSettings{}.cellSize();
    const double available = argNumber(*availableText, kDockPreviewCoordinateBound, "available");
    const QSizeF size = DockPreviewPanel::panelSize(qsizetype(cells), cell, available);
    printJson(
        json::orderedObject({{QStringLiteral("width"), size.width()}, {QStringLiteral("height"), size.height()}}));
    return 0;
}

const Verb kDockPreviewVerbs[] = {
    {"hover", "SCRIPT.json   one line per step: {\"output\", \"icon\", \"currentIcon\", \"isOpen\"}",
     [](const QStringList& args) { return hover(args); }},
    {"placement",
     "--icon RECT --panel WxH --snapshot JSON [--magnification M]   {\"labelClearance\", \"gap\", \"maxHeight\", "
     "\"frame\"}",
     [](const QStringList& args) { return placement(args); }},
    {"settings", "[--decode JSON] [--raw]   {\"settings\", \"cellSize\", \"hoverConfig\"}",
     [](const QStringList& args) { return dockPreviewSettings(args); }},
    {"frontmost", "SCRIPT.json   one line per step: \"activated\", or the identity in front (ID or null)",
     [](const QStringList& args) { return frontmost(args); }},
    {"double-click", "SCRIPT.json   one line per press: the identity whose windows to minimise, or null",
     [](const QStringList& args) { return doubleClick(args); }},
    {"panel-size", "--cells N [--cell WxH] --available W   {\"width\", \"height\"} of the preview panel",
     [](const QStringList& args) { return dockPreviewPanelSize(args); }},
};

}  // namespace

VerbTable dockPreviewVerbs()
{
    return kDockPreviewVerbs;
}

}  // namespace qvctl
