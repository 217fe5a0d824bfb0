#include <gtest/gtest.h>

#include "QuorvelleCore/Keys/ShortcutPolicy.h"
#include "QuorvelleCore/Keys/ShortcutScope.h"
#include "QuorvelleCore/Keys/ShortcutStyle.h"
#include "QuorvelleCore/Satellites/SatelliteModuleID.h"

using namespace qv;

TEST(ShortcutPolicyTest, EnumTablesAndTitleKeys)
{
    EXPECT_EQ(allCases<TwinRule>(), (std::array{TwinRule::universalFive, TwinRule::commandEverywhere}));
    EXPECT_EQ(allCases<ShortcutScope>(), (std::array{ShortcutScope::shared, ShortcutScope::perApp}));
    EXPECT_EQ(allCases<ShortcutStyle>(), (std::array{ShortcutStyle::windows, ShortcutStyle::mac}));
    EXPECT_EQ(titleKey(TwinRule::commandEverywhere), QStringLiteral("prefs.general.twinRule.commandEverywhere"));
    EXPECT_EQ(titleKey(ShortcutScope::perApp), QStringLiteral("prefs.general.shortcutScope.perApp"));
    EXPECT_EQ(titleKey(ShortcutStyle::mac), QStringLiteral("prefs.general.shortcutStyle.mac"));
    EXPECT_EQ(kDefaultTwinRule, TwinRule::universalFive);
    EXPECT_EQ(kDefaultShortcutStyle, ShortcutStyle::windows);
    EXPECT_EQ(twinUniversalKeys(), (QSet<QString>{"a", "c", "x", "v", "z"}));
    EXPECT_EQ(json::encode(ShortcutScope::perApp), QJsonValue(QStringLiteral("perApp")));
    EXPECT_EQ(SatelliteModuleID::all, (std::array<QString, 3>{"explorer", "notes", "paint"}));
}

TEST(ShortcutPolicyTest, StyleFollowsThePrimaryModifier)
{
    EXPECT_EQ(primaryModifier(ShortcutStyle::windows), ModifierCombo::control);
    EXPECT_EQ(primaryModifier(ShortcutStyle::mac), ModifierCombo::command);
    EXPECT_EQ(shortcutStyle(ModifierCombo::command), ShortcutStyle::mac);
    EXPECT_EQ(shortcutStyle(ModifierCombo({ModifierCombo::control, ModifierCombo::command})), ShortcutStyle::windows);
    EXPECT_EQ(shortcutStyle(ModifierCombo()), ShortcutStyle::windows);
    EXPECT_EQ(shortcutStyle(ModifierCombo::control), ShortcutStyle::windows);
}

TEST(ShortcutPolicyTest, Decoding)
{
    struct Case {
        const char* json;
        std::optional<ShortcutPolicy> expected;
    };
    const Case cases[] = {
        {"{}", ShortcutPolicy{ModifierCombo::control, TwinRule::universalFive}},
        {R"({"twins":"commandEverywhere"})", ShortcutPolicy{ModifierCombo::control, TwinRule::commandEverywhere}},
        {R"({"primary":8,"twins":"sometimes"})", ShortcutPolicy{ModifierCombo::command, TwinRule::universalFive}},
        {R"({"primary":8,"twins":3})", ShortcutPolicy{ModifierCombo::command, TwinRule::universalFive}},
        {R"({"primary":null,"twins":null})", ShortcutPolicy{}},
        {R"({"primary":"control"})", std::nullopt},
        {R"({"primary":300})", std::nullopt},
        {R"([])", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        const auto p = json::decodeBytes<ShortcutPolicy>(QByteArray(c.json));
        ASSERT_EQ(p.has_value(), c.expected.has_value());
        if (p) {
            EXPECT_EQ(*p, *c.expected);
        }
    }
    const ShortcutPolicy p{ModifierCombo::command, TwinRule::commandEverywhere};
    EXPECT_EQ(json::encodeBytes(p), QByteArray(R"({"primary":8,"twins":"commandEverywhere"})"));
}

TEST(ShortcutPolicyTest, CommandTwins)
{
    const ShortcutPolicy ctrlFive{ModifierCombo::control, TwinRule::universalFive};
    const ShortcutPolicy ctrlAll{ModifierCombo::control, TwinRule::commandEverywhere};
    const auto none = ModifierCombo();
    const auto shift = ModifierCombo::shift;
    struct Case {
        ShortcutPolicy policy;
        const char* key;
        ModifierCombo extra;
        bool twin;
    };
    const Case cases[] = {
        {ctrlFive, "a", none, true},  {ctrlFive, "c", none, true},
        {ctrlFive, "x", none, true},  {ctrlFive, "v", none, true},
        {ctrlFive, "z", none, true},  {ctrlFive, "C", none, false},
        {ctrlFive, "s", none, false}, {ctrlFive, "z", shift, false},
        {ctrlAll, "s", shift, true},  {ctrlAll, "q", ModifierCombo::option, true},
        {ctrlAll, "z", shift, true},  {ctrlAll, "s", {ModifierCombo::control, ModifierCombo::command}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(c.policy.grantsCommandTwin(QString::fromUtf8(c.key), c.extra), c.twin);
    }
    for (auto rule : allCases<TwinRule>())
        for (const char* key : {"a", "c", "s", "z"})
            for (quint8 extra = 0; extra < 16; ++extra)
                EXPECT_FALSE((ShortcutPolicy{ModifierCombo::command, rule})
                                 .grantsCommandTwin(QString::fromUtf8(key), ModifierCombo(extra)));
}
