#include "QuorvelleCore/Settings/RerurPreferences.h"

#include <QJsonArray>

#include "QuorvelleCore/Foundation/LenientDecoding.h"
#include "QuorvelleCore/Satellites/SatelliteModuleID.h"
#include "QuorvelleCore/Settings/RerurSettings.h"
#include "QuorvelleCore/Settings/SettingsStore.h"

namespace qv {
namespace {

ModifierCombo validatedPrimary(ModifierCombo modifier)
{
    return modifier == ModifierCombo::command ? modifier : ModifierCombo::control;
}

QJsonArray sortedArray(const std::set<QString>& values)
{
    QJsonArray array;
    for (const QString& v : values)
        array.append(v);
    return array;
}

std::optional<std::set<QString>> lenientSet(const QJsonObject& object, QStringView key)
{
    // Element by element: one bad entry must not cost the user every module in the list.
    const auto list = lenientArray<QString>(object, key);
    if (!list)
        return std::nullopt;
    return std::set<QString>(list->begin(), list->end());
}

}  // namespace

void RerurPreferences::setSharedShortcutPolicy(const ShortcutPolicy& policy)
{
    primaryModifier = policy.primary;
    sharedTwins = policy.twins;
}

TwinRule RerurPreferences::defaultTwins(const QString& moduleID)
{
    return moduleID == SatelliteModuleID::explorer ? TwinRule::commandEverywhere : TwinRule::universalFive;
}

ShortcutPolicy RerurPreferences::shortcutPolicy(const QString& moduleID) const
{
    if (shortcutScope != ShortcutScope::perApp)
        return sharedShortcutPolicy();
    if (const auto it = perApp.constFind(moduleID); it != perApp.constEnd())
        return *it;
    return ShortcutPolicy{primaryModifier, defaultTwins(moduleID)};
}

void RerurPreferences::setShortcutPolicy(const ShortcutPolicy& policy, const QString& moduleID)
{
    perApp.insert(moduleID, policy);
}

void RerurPreferences::setKeepsInDock(bool keeps, const QString& moduleID)
{
    if (keeps)
        hiddenFromDockModuleIDs.erase(moduleID);
    else
        hiddenFromDockModuleIDs.insert(moduleID);
}

RerurPreferences RerurPreferences::validated() const
{
    RerurPreferences copy = *this;
    if (copy.language && copy.language->trimmed().isEmpty())
        copy.language.reset();
    copy.primaryModifier = validatedPrimary(copy.primaryModifier);
    QMap<QString, ShortcutPolicy> kept;
    for (auto it = perApp.constBegin(); it != perApp.constEnd(); ++it) {
        if (std::find(SatelliteModuleID::all.begin(), SatelliteModuleID::all.end(), it.key())
            == SatelliteModuleID::all.end())
            continue;
        kept.insert(it.key(), ShortcutPolicy{validatedPrimary(it->primary), it->twins});
    }
    copy.perApp = kept;
    return copy;
}

RerurPreferences RerurPreferences::stored(std::shared_ptr<KeyValueStore> store)
{
    return RerurSettings::settingsStore(std::move(store))->load(key, RerurPreferences{});
}

QJsonObject RerurPreferences::toJson() const
{
    QJsonObject o;
    if (language)
        o.insert(u"language", *language);
    o.insert(u"presence", json::encode(presence));
    o.insert(u"showsMenuBarIcon", showsMenuBarIcon());
    o.insert(u"launchesAtLogin", launchesAtLogin);
    o.insert(u"enabledModuleIDs", sortedArray(enabledModuleIDs));
    o.insert(u"primaryModifier", primaryModifier.toJson());
    o.insert(u"shortcutScope", json::encode(shortcutScope));
    o.insert(u"sharedTwins", json::encode(sharedTwins));
    o.insert(u"perApp", json::encode(perApp));
    o.insert(u"hiddenFromDockModuleIDs", sortedArray(hiddenFromDockModuleIDs));
    o.insert(u"installsUpdatesAutomatically", installsUpdatesAutomatically);
    o.insert(u"notifiesAboutUpdates", notifiesAboutUpdates);
    return o;
}

json::Decoded<RerurPreferences> RerurPreferences::fromJson(const QJsonValue& value)
{
    if (!value.isObject())
        return Unexpected(json::typeMismatch("objeto", value));
    const QJsonObject o = value.toObject();
    RerurPreferences p;
    p.language = lenient<QString>(o, u"language");
    if (const auto presence = lenient<RerurPresence>(o, u"presence"))
        p.presence = *presence;
    else
        p.presence =
            lenient<bool>(o, u"showsMenuBarIcon").value_or(true) ? RerurPresence::menuBar : RerurPresence::dock;
    p.launchesAtLogin = lenient<bool>(o, u"launchesAtLogin").value_or(p.launchesAtLogin);
    p.enabledModuleIDs = lenientSet(o, u"enabledModuleIDs").value_or(p.enabledModuleIDs);
    p.primaryModifier = lenient<ModifierCombo>(o, u"primaryModifier").value_or(p.primaryModifier);
    p.shortcutScope = lenient<ShortcutScope>(o, u"shortcutScope").value_or(p.shortcutScope);
    p.sharedTwins = lenient<TwinRule>(o, u"sharedTwins").value_or(p.sharedTwins);
    p.perApp = lenientDictionary<ShortcutPolicy>(o, u"perApp").value_or(p.perApp);
    p.hiddenFromDockModuleIDs = lenientSet(o, u"hiddenFromDockModuleIDs").value_or(p.hiddenFromDockModuleIDs);
    p.installsUpdatesAutomatically =
        lenient<bool>(o, u"installsUpdatesAutomatically").value_or(p.installsUpdatesAutomatically);
    p.notifiesAboutUpdates = lenient<bool>(o, u"notifiesAboutUpdates").value_or(p.notifiesAboutUpdates);
    return p;
}

}  // namespace qv
