#pragma once

#include <memory>
#include <optional>
#include <set>

#include <QJsonObject>
#include <QMap>
#include <QString>

#include "QuorvelleCore/Foundation/Json.h"
#include "QuorvelleCore/Keys/ModifierCombo.h"
#include "QuorvelleCore/Keys/ShortcutPolicy.h"
#include "QuorvelleCore/Keys/ShortcutScope.h"
#include "QuorvelleCore/Keys/TwinRule.h"
#include "QuorvelleCore/Satellites/UpdatePreferences.h"
#include "QuorvelleCore/Settings/RerurPresence.h"

namespace qv {

class KeyValueStore;

/// The suite-wide preferences record, stored under "rerur" in the shared suite domain. Only the agent
/// writes it; the document applications read it. Every field is decoded on its own: an unreadable field
/// costs only itself (logged), and an unreadable element of a module list costs only that element.
struct RerurPreferences {
    static inline const QString key = QStringLiteral("rerur");

    std::optional<QString> language;
    RerurPresence presence = RerurPresence::menuBar;
    bool launchesAtLogin = false;
    std::set<QString> enabledModuleIDs{QStringLiteral("snap")};
    ModifierCombo primaryModifier = ModifierCombo::control;
    ShortcutScope shortcutScope = ShortcutScope::shared;
    TwinRule sharedTwins = TwinRule::universalFive;
    QMap<QString, ShortcutPolicy> perApp;
    std::set<QString> hiddenFromDockModuleIDs;
    bool installsUpdatesAutomatically = true;
    bool notifiesAboutUpdates = true;

    bool showsMenuBarIcon() const { return qv::showsMenuBarIcon(presence); }
    UpdatePreferences updatePreferences() const { return {installsUpdatesAutomatically, notifiesAboutUpdates}; }
    ShortcutPolicy sharedShortcutPolicy() const { return {primaryModifier, sharedTwins}; }
    void setSharedShortcutPolicy(const ShortcutPolicy& policy);

    /// commandEverywhere for the explorer, universalFive for everything else.
    static TwinRule defaultTwins(const QString& moduleID);
    /// The policy that applies to one application under the current scope.
    ShortcutPolicy shortcutPolicy(const QString& moduleID) const;
    void setShortcutPolicy(const ShortcutPolicy& policy, const QString& moduleID);
    bool keepsInDock(const QString& moduleID) const { return !hiddenFromDockModuleIDs.contains(moduleID); }
    void setKeepsInDock(bool keeps, const QString& moduleID);

    /// A blank language becomes absent; a primary modifier other than command alone becomes control;
    /// per-application policies survive only for the three document applications. Nothing else changes.
    RerurPreferences validated() const;

    /// The stored record, or the default one. Not validated.
    static RerurPreferences stored(std::shared_ptr<KeyValueStore> store);

    QJsonObject toJson() const;
    /// Fails only for a document that is not a JSON object.
    static json::Decoded<RerurPreferences> fromJson(const QJsonValue& value);

    bool operator==(const RerurPreferences&) const = default;
};

}  // namespace qv
