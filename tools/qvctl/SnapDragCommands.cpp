// qvctl snap drag and mission-control: the drag machine run by a script, and the overview decision over a
// fixture. Their formats: kScriptFormats below (`qvctl snap drag --help`).

#include <cmath>
#include <limits>
#include <optional>
#include <variant>

#include <QJsonArray>
#include <QJsonObject>

#include "Commands.h"
#include "QuorvelleCore/Foundation/Json.h"
#include "QuorvelleCore/Foundation/JsonOrder.h"
#include "QuorvelleCore/Foundation/Overloaded.h"
#include "Snap/DragMachine.h"
#include "Snap/MissionControlDetector.h"
#include "Snap/PanelProximity.h"
#include "SnapArgs.h"

namespace qvctl::snapcli {

namespace {

using namespace qv::snap;
namespace json = qv::json;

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
        return 2;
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
        return 2;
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

const Verb kDragVerbs[] = {
    {"drag", "SCRIPT.json   one line per step (formats: qvctl snap drag --help)", drag},
    {"mission-control", "FIXTURE.json   whether the system overview counts as open: true or false", missionControl},
};

}  // namespace

VerbTable dragVerbs()
{
    return kDragVerbs;
}

}  // namespace qvctl::snapcli
