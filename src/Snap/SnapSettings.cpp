#include "Snap/SnapSettings.h"

#include <cmath>
#include <variant>

#include <QJsonArray>
#include <QSet>

#include "QuorvelleCore/Foundation/JsonOrder.h"
#include "QuorvelleCore/Foundation/LenientDecoding.h"
#include "Snap/DirectShortcuts.h"
#include "Snap/EditorState.h"
#include "Snap/GroupRestore.h"

namespace qv::snap {

namespace {

// Zone edges may miss 0 and 1 by rounding in the editor's quotients.
constexpr double kEdgeTolerance = 1e-9;

QMap<QString, HotkeyBinding> sorted(const QHash<QString, HotkeyBinding>& table)
{
    QMap<QString, HotkeyBinding> map;
    for (auto it = table.begin(); it != table.end(); ++it)
        map.insert(it.key(), it.value());
    return map;
}

// One element of the stored trigger array: a name, a value, or anything else.
struct Name {
    QString text;
};
struct Value {
    bool on;
};
struct Other {};
using TriggerToken = std::variant<Name, Value, Other>;

TriggerToken token(const QJsonValue& v)
{
    if (v.isString())
        return Name{v.toString()};
    if (v.isBool())
        return Value{v.toBool()};
    return Other{};
}

// Pairs at even positions; a pair that is not (trigger name, value) is skipped whole, without realigning.
QMap<SnapTrigger, bool> triggers(const QList<TriggerToken>& tokens)
{
    QMap<SnapTrigger, bool> map;
    for (qsizetype i = 0; i + 1 < tokens.size(); i += 2) {
        const auto* name = std::get_if<Name>(&tokens[i]);
        const auto* value = std::get_if<Value>(&tokens[i + 1]);
        if (!name || !value)
            continue;
        if (const auto trigger = enumFromString<SnapTrigger>(name->text))
            map.insert(*trigger, value->on);
    }
    return map;
}

QList<TriggerToken> lenientTokens(const QJsonObject& object, QStringView key)
{
    const auto it = object.constFind(key);
    if (it == object.constEnd() || it->isNull() || it->isUndefined())
        return {};
    if (!it->isArray()) {
        LenientDecoding::logIgnored(key, json::typeMismatch("lista", *it).description);
        return {};
    }
    QList<TriggerToken> tokens;
    for (const QJsonValue& element : it->toArray())
        tokens.append(token(element));
    return tokens;
}

QMap<QString, HotkeyBinding> overlaid(QMap<QString, HotkeyBinding> base, const QMap<QString, HotkeyBinding>& stored)
{
    for (auto it = stored.begin(); it != stored.end(); ++it)
        base.insert(it.key(), it.value());
    return base;
}

// A grab without control, option, shift or command takes the bare key from every application.
bool lacksModifierKey(const HotkeyBinding& binding)
{
    return binding.modifiers.isDisjoint(
        {ModifierCombo::control, ModifierCombo::option, ModifierCombo::shift, ModifierCombo::command});
}

// The factory table overlaid with the stored entries it knows; an entry without a modifier key keeps the factory
// binding, counted once for the whole map.
QMap<QString, HotkeyBinding> keepingKnownActions(const QMap<QString, HotkeyBinding>& stored,
                                                 const QMap<QString, HotkeyBinding>& factory, QStringView field)
{
    QMap<QString, HotkeyBinding> result = factory;
    qsizetype bare = 0;
    for (auto it = stored.begin(); it != stored.end(); ++it) {
        if (!factory.contains(it.key()))
            continue;
        if (lacksModifierKey(it.value()))
            ++bare;
        else
            result.insert(it.key(), it.value());
    }
    if (bare > 0)
        LenientDecoding::logDroppedEntries(field, bare);
    return result;
}

bool zoneUsable(const Zone& z)
{
    if (!std::isfinite(z.x) || !std::isfinite(z.y) || !std::isfinite(z.width) || !std::isfinite(z.height))
        return false;
    return z.width > 0 && z.height > 0 && z.x >= -kEdgeTolerance && z.y >= -kEdgeTolerance
           && z.x + z.width <= 1 + kEdgeTolerance && z.y + z.height <= 1 + kEdgeTolerance;
}

// Zones of a shared, hand-editable record reach window frames: off-screen or empty ones would move windows away.
bool geometryUsable(const Layout& layout)
{
    const Grid& g = layout.grid;
    if (g.columns < 1 || g.columns > EditorState::maxColumns || g.rows < 1 || g.rows > EditorState::maxRows)
        return false;
    return std::ranges::all_of(layout.zones, zoneUsable);
}

// Lower bound first: a value at or below it, or one that is not a number, becomes the lower bound.
double clamped(double value, double lower, double upper)
{
    const double raised = value > lower ? value : lower;
    return raised > upper ? upper : raised;
}

}  // namespace

QMap<SnapTrigger, bool> SnapSettings::defaultTriggers()
{
    QMap<SnapTrigger, bool> map;
    for (const SnapTrigger t : allCases<SnapTrigger>())
        map.insert(t, t != SnapTrigger::zoomButtonHover);
    return map;
}

HotkeyBinding SnapSettings::defaultPanelShortcut()
{
    return HotkeyBinding{KeyCode::space, DirectShortcuts::modifiers()};
}

QMap<QString, HotkeyBinding> SnapSettings::factoryDirectBindings()
{
    return sorted(DirectShortcuts::factoryBindings());
}

QMap<QString, HotkeyBinding> SnapSettings::factoryGroupRestoreBindings()
{
    return sorted(GroupRestore::factoryBindings());
}

SnapSettings SnapSettings::validated() const
{
    SnapSettings s = *this;

    QStringList ids;
    QSet<QString> seen;
    for (const QString& id : enabledLayoutIDs) {
        if (ids.size() == maxEnabledLayouts)
            break;
        if (!seen.contains(id)) {
            seen.insert(id);
            ids.append(id);
        }
    }
    s.enabledLayoutIDs = ids;

    s.customLayouts.clear();
    qsizetype unusable = 0;
    for (const Layout& layout : customLayouts) {
        if (layout.isFactory || layout.zones.isEmpty())
            continue;
        if (geometryUsable(layout))
            s.customLayouts.append(layout);
        else
            ++unusable;
    }
    if (unusable > 0)
        LenientDecoding::logDroppedItems(u"customLayouts", unusable);

    s.directBindings = keepingKnownActions(directBindings, factoryDirectBindings(), u"directBindings");
    s.groupRestoreBindings =
        keepingKnownActions(groupRestoreBindings, factoryGroupRestoreBindings(), u"groupRestoreBindings");
    if (lacksModifierKey(panelShortcut)) {
        s.panelShortcut = defaultPanelShortcut();
        LenientDecoding::logIgnored(u"panelShortcut", QStringLiteral("atalho sem tecla modificadora"));
    }

    s.zoneMargin = clamped(zoneMargin, 0, 64);
    s.panelCloseDelay = clamped(panelCloseDelay, 1, 10);
    s.edgeBand = clamped(edgeBand, 4, 64);
    return s;
}

QJsonValue SnapSettings::toJson() const
{
    QJsonArray triggerPairs;
    for (auto it = triggersEnabled.begin(); it != triggersEnabled.end(); ++it) {
        triggerPairs.append(rawString(it.key()));
        triggerPairs.append(it.value());
    }
    return json::orderedObject({
        {QStringLiteral("enabledLayoutIDs"), json::encode(enabledLayoutIDs)},
        {QStringLiteral("zoneMargin"), zoneMargin},
        {QStringLiteral("panelCloseDelay"), panelCloseDelay},
        {QStringLiteral("edgeBand"), edgeBand},
        {QStringLiteral("triggersEnabled"), triggerPairs},
        {QStringLiteral("snapAssistEnabled"), snapAssistEnabled},
        {QStringLiteral("groupActionsEnabled"), groupActionsEnabled},
        {QStringLiteral("panelShortcut"), panelShortcut.toJson()},
        {QStringLiteral("directBindings"), json::encode(directBindings)},
        {QStringLiteral("groupRestoreBindings"), json::encode(groupRestoreBindings)},
        {QStringLiteral("customLayouts"), json::encode(customLayouts)},
        {QStringLiteral("layoutPanelEnabled"), layoutPanelEnabled},
        {QStringLiteral("panelSize"), rawString(panelSize)},
        {QStringLiteral("panelPosition"), rawString(panelPosition)},
    });
}

json::Decoded<SnapSettings> SnapSettings::fromJson(const QJsonValue& value)
{
    if (!value.isObject())
        return Unexpected(json::typeMismatch("objeto", value));
    const QJsonObject o = value.toObject();
    SnapSettings s;
    s.enabledLayoutIDs = lenient<QStringList>(o, u"enabledLayoutIDs").value_or(s.enabledLayoutIDs);
    s.zoneMargin = lenient<double>(o, u"zoneMargin").value_or(s.zoneMargin);
    s.panelCloseDelay = lenient<double>(o, u"panelCloseDelay").value_or(s.panelCloseDelay);
    s.edgeBand = lenient<double>(o, u"edgeBand").value_or(s.edgeBand);
    const auto storedTriggers = triggers(lenientTokens(o, u"triggersEnabled"));
    for (auto it = storedTriggers.begin(); it != storedTriggers.end(); ++it)
        s.triggersEnabled.insert(it.key(), it.value());
    s.snapAssistEnabled = lenient<bool>(o, u"snapAssistEnabled").value_or(s.snapAssistEnabled);
    s.groupActionsEnabled = lenient<bool>(o, u"groupActionsEnabled").value_or(s.groupActionsEnabled);
    s.panelShortcut = lenient<HotkeyBinding>(o, u"panelShortcut").value_or(s.panelShortcut);
    s.directBindings =
        overlaid(s.directBindings,
                 lenientDictionary<HotkeyBinding>(o, u"directBindings").value_or(QMap<QString, HotkeyBinding>{}));
    s.groupRestoreBindings =
        overlaid(s.groupRestoreBindings,
                 lenientDictionary<HotkeyBinding>(o, u"groupRestoreBindings").value_or(QMap<QString, HotkeyBinding>{}));
    s.customLayouts = lenientArray<Layout>(o, u"customLayouts").value_or(s.customLayouts);
    s.layoutPanelEnabled = lenient<bool>(o, u"layoutPanelEnabled").value_or(s.layoutPanelEnabled);
    s.panelSize = lenient<PanelSize>(o, u"panelSize").value_or(s.panelSize);
    s.panelPosition = lenient<PanelPosition>(o, u"panelPosition").value_or(s.panelPosition);
    return s;
}

}  // namespace qv::snap
