// The snap module's claims, effective bindings and rebinding from its settings record.
#include <functional>

#include <gtest/gtest.h>

#include "Snap/SnapHotkeys.h"
#include "SnapPrinters.h"
#include "SnapTestSupport.h"

namespace qv::snap {
namespace {

QStringList actionsOf(const QList<HotkeyClaim>& claims)
{
    QStringList ids;
    for (const HotkeyClaim& claim : claims)
        ids.append(claim.actionID);
    return ids;
}

using qv::test::kControlOption;

TEST(SnapHotkeysTest, ClaimsFollowTheSwitchesOfTheRecord)
{
    const QStringList groups{QStringLiteral("group.1"), QStringLiteral("group.2"), QStringLiteral("group.3"),
                             QStringLiteral("group.4")};
    const QStringList direct{QStringLiteral("direct.left"), QStringLiteral("direct.right"), QStringLiteral("direct.up"),
                             QStringLiteral("direct.down")};
    struct Case {
        const char* name;
        std::function<void(SnapSettings&)> change;
        QStringList actions;
    };
    const Case cases[] = {
        {"defaults", [](SnapSettings&) {}, QStringList{QStringLiteral("panel.open")} + groups + direct},
        {"strip off", [](SnapSettings& s) { s.layoutPanelEnabled = false; }, groups + direct},
        {"panel shortcut trigger off", [](SnapSettings& s) { s.triggersEnabled[SnapTrigger::panelShortcut] = false; },
         groups + direct},
        {"panel shortcut trigger missing",
         [](SnapSettings& s) { s.triggersEnabled.remove(SnapTrigger::panelShortcut); }, groups + direct},
        {"direct shortcuts off", [](SnapSettings& s) { s.triggersEnabled[SnapTrigger::directShortcuts] = false; },
         QStringList{QStringLiteral("panel.open")} + groups},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SnapSettings settings;
        c.change(settings);
        const QList<HotkeyClaim> claims = SnapHotkeys::claims(settings);
        EXPECT_EQ(actionsOf(claims), c.actions);
        for (const HotkeyClaim& claim : claims) {
            EXPECT_EQ(claim.ownerID, QStringLiteral("snap"));
            EXPECT_EQ(claim.titleKey, QStringLiteral("snap.hotkey.") + claim.actionID);
        }
    }
}

TEST(SnapHotkeysTest, EffectiveBindingsFallBackToTheFactoryOnes)
{
    SnapSettings settings;
    settings.directBindings.remove(QStringLiteral("direct.up"));
    settings.groupRestoreBindings.insert(QStringLiteral("group.2"), HotkeyBinding{KeyCode::nine, kControlOption});
    struct Case {
        const char* action;
        HotkeyBinding expected;
    };
    const Case cases[] = {
        {"direct.up", {KeyCode::up, kControlOption}},        {"group.2", {KeyCode::nine, kControlOption}},
        {"group.3", {KeyCode::three, kControlOption}},       {"group.9", {KeyCode::one, kControlOption}},
        {"direct.nowhere", {KeyCode::left, kControlOption}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SnapHotkeys::binding(settings, QString::fromLatin1(c.action)), c.expected) << c.action;
    EXPECT_EQ(SnapHotkeys::groupNumber(QStringLiteral("group.3")), 3);
    EXPECT_EQ(SnapHotkeys::groupNumber(QStringLiteral("group.5")), std::nullopt);
}

TEST(SnapHotkeysTest, RebindingStoresOnlyAKnownActionsChange)
{
    const HotkeyBinding f6{KeyCode::f6, kControlOption};
    SnapSettings settings;
    settings.triggersEnabled[SnapTrigger::directShortcuts] = false;
    const auto panel = SnapHotkeys::rebound(settings, f6, QStringLiteral("panel.open"));
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->panelShortcut, f6);
    const auto left = SnapHotkeys::rebound(settings, f6, QStringLiteral("direct.left"));
    ASSERT_TRUE(left) << "stored while its trigger is off";
    EXPECT_EQ(left->directBindings.value(QStringLiteral("direct.left")), f6);
    EXPECT_EQ(SnapHotkeys::claims(*left), SnapHotkeys::claims(settings)) << "the claims stay as they were";
    const auto group = SnapHotkeys::rebound(settings, f6, QStringLiteral("group.4"));
    ASSERT_TRUE(group);
    EXPECT_EQ(group->groupRestoreBindings.value(QStringLiteral("group.4")), f6);
    EXPECT_FALSE(SnapHotkeys::rebound(settings, f6, QStringLiteral("other.action")));
    EXPECT_FALSE(SnapHotkeys::rebound(settings, settings.panelShortcut, QStringLiteral("panel.open")))
        << "the binding already stored";
}

}  // namespace
}  // namespace qv::snap
