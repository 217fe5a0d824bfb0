#include <QJsonDocument>

#include <gtest/gtest.h>

#include "Common/LogCapture.h"
#include "QuorvelleCore/Satellites/SatelliteModuleID.h"
#include "QuorvelleCore/Settings/InMemoryStore.h"
#include "QuorvelleCore/Settings/RerurPreferences.h"

namespace {

using qv::ModifierCombo;
using qv::RerurPreferences;
using qv::RerurPresence;

const QString kSettings = QStringLiteral("app.quorvelle.settings");

RerurPreferences decode(const char* json)
{
    auto decoded = qv::json::decodeBytes<RerurPreferences>(QByteArray(json));
    EXPECT_TRUE(decoded.has_value()) << json;
    return decoded.value_or(RerurPreferences{});
}

TEST(RerurPreferencesTest, EmptyObjectIsTheDefaultRecordSilently)
{
    qv::test::LogCapture capture;
    const RerurPreferences p = decode("{}");
    EXPECT_EQ(p, RerurPreferences{});
    EXPECT_EQ(p.enabledModuleIDs, std::set<QString>{QStringLiteral("snap")});
    EXPECT_EQ(p.presence, RerurPresence::menuBar);
    EXPECT_EQ(p.primaryModifier, ModifierCombo::control);
    EXPECT_TRUE(p.installsUpdatesAutomatically && p.notifiesAboutUpdates);
    EXPECT_TRUE(capture.records().isEmpty());
}

TEST(RerurPreferencesTest, PresenceFallsBackOnTheOlderMember)
{
    struct Case {
        const char* json;
        RerurPresence presence;
        QStringList lines;
    };
    const Case cases[] = {
        {R"({"showsMenuBarIcon":false})", RerurPresence::dock, {}},
        {R"({"presence":"both","showsMenuBarIcon":false})", RerurPresence::both, {}},
        {R"({"presence":"sideways","showsMenuBarIcon":false})",
         RerurPresence::dock,
         {QStringLiteral("preferência 'presence' ignorada: valor desconhecido 'sideways'")}},
        {R"({"presence":"sideways"})",
         RerurPresence::menuBar,
         {QStringLiteral("preferência 'presence' ignorada: valor desconhecido 'sideways'")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        qv::test::LogCapture capture;
        EXPECT_EQ(decode(c.json).presence, c.presence);
        EXPECT_EQ(capture.messages(kSettings), c.lines);
    }
}

TEST(RerurPreferencesTest, OneBadModuleIdentifierCostsOnlyItself)
{
    qv::test::LogCapture capture;
    const RerurPreferences p = decode(
        R"({"enabledModuleIDs":["snap",3,"clipboard"],"hiddenFromDockModuleIDs":["paint",null],"launchesAtLogin":"yes"})");
    EXPECT_EQ(p.enabledModuleIDs, (std::set<QString>{QStringLiteral("snap"), QStringLiteral("clipboard")}));
    EXPECT_EQ(p.hiddenFromDockModuleIDs, std::set<QString>{QStringLiteral("paint")});
    EXPECT_FALSE(p.launchesAtLogin);
    EXPECT_EQ(capture.messages(kSettings),
              (QStringList{QStringLiteral("preferência 'launchesAtLogin' ignorada: esperava booleano, encontrou texto"),
                           QStringLiteral("preferência 'enabledModuleIDs': 1 item(ns) ignorado(s)"),
                           QStringLiteral("preferência 'hiddenFromDockModuleIDs': 1 item(ns) ignorado(s)")}));

    // Saved again, the user's modules are all still there.
    EXPECT_EQ(decode(qv::json::toBytes(p.toJson()).constData()).enabledModuleIDs, p.enabledModuleIDs);

    capture.clear();
    EXPECT_EQ(decode(R"({"enabledModuleIDs":{"snap":true}})").enabledModuleIDs,
              std::set<QString>{QStringLiteral("snap")});
    EXPECT_EQ(capture.messages(kSettings).size(), 1);
}

TEST(RerurPreferencesTest, EncodesEveryMemberAndTheOlderPresenceFlag)
{
    RerurPreferences p;
    p.language = QStringLiteral("pt-BR");
    p.presence = RerurPresence::dock;
    p.enabledModuleIDs = {QStringLiteral("snap"), QStringLiteral("clipboard")};
    p.primaryModifier = ModifierCombo::command;
    p.setShortcutPolicy({ModifierCombo::command, qv::TwinRule::commandEverywhere}, qv::SatelliteModuleID::paint);
    p.setKeepsInDock(false, qv::SatelliteModuleID::notes);
    EXPECT_EQ(
        qv::json::toBytes(p.toJson()),
        QByteArray(
            R"({"enabledModuleIDs":["clipboard","snap"],"hiddenFromDockModuleIDs":["notes"],)"
            R"("installsUpdatesAutomatically":true,"language":"pt-BR","launchesAtLogin":false,"notifiesAboutUpdates":true,)"
            R"("perApp":{"paint":{"primary":8,"twins":"commandEverywhere"}},"presence":"dock","primaryModifier":8,)"
            R"("sharedTwins":"universalFive","shortcutScope":"shared","showsMenuBarIcon":false})"));
    EXPECT_EQ(decode(qv::json::toBytes(p.toJson()).constData()), p);
    EXPECT_FALSE(RerurPreferences{}.toJson().contains(u"language"));
}

TEST(RerurPreferencesTest, ValidationNarrowsOnlyWhatItMust)
{
    RerurPreferences p;
    p.language = QStringLiteral("   ");
    p.primaryModifier = ModifierCombo{ModifierCombo::control, ModifierCombo::shift};
    p.perApp.insert(QStringLiteral("snap"), {ModifierCombo::command, qv::TwinRule::universalFive});
    p.perApp.insert(qv::SatelliteModuleID::paint, {ModifierCombo::option, qv::TwinRule::commandEverywhere});
    p.enabledModuleIDs = {QStringLiteral("unknown")};
    const RerurPreferences v = p.validated();
    EXPECT_EQ(v.language, std::nullopt);
    EXPECT_EQ(v.primaryModifier, ModifierCombo::control);
    EXPECT_EQ(v.perApp.keys(), QStringList{qv::SatelliteModuleID::paint});
    EXPECT_EQ(v.perApp.value(qv::SatelliteModuleID::paint),
              (qv::ShortcutPolicy{ModifierCombo::control, qv::TwinRule::commandEverywhere}));
    EXPECT_EQ(v.enabledModuleIDs, p.enabledModuleIDs);

    struct Case {
        ModifierCombo in;
        ModifierCombo out;
    };
    for (const Case& c : {Case{ModifierCombo::command, ModifierCombo::command},
                          Case{ModifierCombo{ModifierCombo::command, ModifierCombo::option}, ModifierCombo::control},
                          Case{ModifierCombo{}, ModifierCombo::control}}) {
        RerurPreferences q;
        q.primaryModifier = c.in;
        EXPECT_EQ(q.validated().primaryModifier, c.out) << int(c.in.rawValue());
    }
    RerurPreferences spaced;
    spaced.language = QStringLiteral(" pt");
    EXPECT_EQ(spaced.validated().language, QStringLiteral(" pt"));
}

TEST(RerurPreferencesTest, ShortcutPolicyFollowsTheScope)
{
    RerurPreferences p;
    p.primaryModifier = ModifierCombo::command;
    p.perApp.insert(qv::SatelliteModuleID::notes, {ModifierCombo::control, qv::TwinRule::commandEverywhere});
    EXPECT_EQ(p.shortcutPolicy(qv::SatelliteModuleID::notes),
              (qv::ShortcutPolicy{ModifierCombo::command, qv::TwinRule::universalFive}));

    p.shortcutScope = qv::ShortcutScope::perApp;
    p.perApp.clear();
    EXPECT_EQ(p.shortcutPolicy(qv::SatelliteModuleID::explorer),
              (qv::ShortcutPolicy{ModifierCombo::command, qv::TwinRule::commandEverywhere}));
    EXPECT_EQ(p.shortcutPolicy(qv::SatelliteModuleID::notes),
              (qv::ShortcutPolicy{ModifierCombo::command, qv::TwinRule::universalFive}));
    p.setShortcutPolicy({ModifierCombo::control, qv::TwinRule::commandEverywhere}, qv::SatelliteModuleID::notes);
    EXPECT_EQ(p.shortcutPolicy(qv::SatelliteModuleID::notes),
              (qv::ShortcutPolicy{ModifierCombo::control, qv::TwinRule::commandEverywhere}));

    EXPECT_TRUE(p.keepsInDock(QStringLiteral("never-mentioned")));
    p.setKeepsInDock(false, qv::SatelliteModuleID::paint);
    EXPECT_FALSE(p.keepsInDock(qv::SatelliteModuleID::paint));
    p.setKeepsInDock(true, qv::SatelliteModuleID::paint);
    EXPECT_TRUE(p.hiddenFromDockModuleIDs.empty());
}

TEST(RerurPreferencesTest, StoredRecordOrTheDefault)
{
    auto store = std::make_shared<qv::InMemoryStore>();
    EXPECT_EQ(RerurPreferences::stored(store), RerurPreferences{});
    ASSERT_TRUE(store->set(QByteArray(R"({"presence":"both","language":" "})"), RerurPreferences::key));
    const RerurPreferences p = RerurPreferences::stored(store);
    EXPECT_EQ(p.presence, RerurPresence::both);
    EXPECT_EQ(p.language, QStringLiteral(" ")) << "stored() does not validate";
    ASSERT_TRUE(store->set(QByteArray("[]"), RerurPreferences::key));
    EXPECT_EQ(RerurPreferences::stored(store), RerurPreferences{});
}

}  // namespace
