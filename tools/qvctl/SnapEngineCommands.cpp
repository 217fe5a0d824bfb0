// qvctl snap engine, frame-differs and holds-place: the snap engine over in-memory windows and its frame rules,
// in compact JSON (SnapArgs.h).

#include <cmath>
#include <memory>
#include <optional>
#include <variant>

#include <QJsonArray>
#include <QJsonObject>

#include "Commands.h"
#include "QuorvelleCore/Foundation/Json.h"
#include "QuorvelleCore/Foundation/JsonOrder.h"
#include "QuorvelleCore/Foundation/Overloaded.h"
#include "Snap/RecordingSnapDoubles.h"
#include "Snap/SnapEngine.h"
#include "Snap/SnapSettings.h"
#include "SnapArgs.h"
#include "WindowKit/FakeWindowService.h"

namespace qvctl::snapcli {

namespace {

using namespace qv::snap;
namespace json = qv::json;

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
    return runSnapScript<EngineScript>(a, QStringLiteral("engine takes SCRIPT.json (format: SnapCommands.cpp)"));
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

const Verb kEngineVerbs[] = {
    {"engine",
     "SCRIPT.json   the snap engine over in-memory windows, one line per step (format: SnapEngineCommands.cpp)",
     engine},
    {"frame-differs", "A B TOLERANCE   true when some edge differs by more than the tolerance", frameDiffers},
    {"holds-place", "EXPECTED ACTUAL   true when the window holds the expected place", holdsPlace},
};

}  // namespace

VerbTable engineVerbs()
{
    return kEngineVerbs;
}

}  // namespace qvctl::snapcli
