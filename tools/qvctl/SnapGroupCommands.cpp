// qvctl snap dividers, move-divider, strip-frame, strip-axis, group-action and groups: snap groups, their dividers
// and their restore actions, without a display, in compact JSON (SnapArgs.h).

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
#include "Snap/GroupManager.h"
#include "Snap/GroupResizer.h"
#include "Snap/GroupRestore.h"
#include "Snap/RecordingSnapDoubles.h"
#include "Snap/SnapSettings.h"
#include "SnapArgs.h"
#include "WindowKit/FakeWindowService.h"

namespace qvctl::snapcli {

namespace {

using namespace qv::snap;
namespace json = qv::json;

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
    return runSnapScript<GroupScript>(a, QStringLiteral("groups takes SCRIPT.json"));
}

const Verb kGroupVerbs[] = {
    {"dividers", "ZONES   [DIVIDER...], a divider {\"axis\",\"position\",\"leading\",\"trailing\"}", dividersCommand},
    {"move-divider", "DIVIDER POSITION ZONES [--minimum 0.1]   the zones after the move", moveDivider},
    {"strip-frame", "DIVIDER ZONES GROUPRECT MARGIN PRIMARYHEIGHT   the strip, bottom-left, in screen space",
     stripFrameCommand},
    {"strip-axis", "W H   \"vertical\", \"horizontal\" or null", stripAxisCommand},
    {"group-action", "ACTION_ID   the group index of a restore action, or none", groupAction},
    {"groups",
     "SCRIPT.json   a group manager over in-memory windows, one line per step (format: SnapGroupCommands.cpp)", groups},
};

}  // namespace

VerbTable groupVerbs()
{
    return kGroupVerbs;
}

}  // namespace qvctl::snapcli
