#include <gtest/gtest.h>

#include "QuorvelleCore/Satellites/UpdatePolicy.h"

namespace {

using qv::UpdateFoundDecision;
using qv::UpdateInstallBlocker;
using qv::UpdateInstallTiming;
using qv::UpdatePolicy;
using qv::UpdatePreferences;

TEST(UpdatePolicyTest, FoundUpdate)
{
    struct Case {
        const char* name;
        UpdatePreferences preferences;
        bool installRequested;
        bool userInitiated;
        std::optional<QString> notified;
        UpdateFoundDecision expected;
    };
    const QString v = QStringLiteral("1.58.0");
    const Case cases[] = {
        {"automatic install", {true, true}, false, false, std::nullopt, {true, false}},
        {"asked to install", {false, true}, true, false, std::nullopt, {true, false}},
        {"already announced", {false, true}, false, false, v, {false, false}},
        {"another version announced", {false, true}, false, false, QStringLiteral("1.57"), {false, true}},
        {"nothing announced", {false, true}, false, false, std::nullopt, {false, true}},
        {"notices off", {false, false}, false, false, std::nullopt, {false, false}},
        {"the user's own check", {false, true}, false, true, std::nullopt, {false, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(UpdatePolicy::onUpdateFound(v, c.preferences, c.installRequested, c.userInitiated, c.notified),
                  c.expected);
    }
}

TEST(UpdatePolicyTest, InstallTiming)
{
    const QList<UpdateInstallBlocker> blocked{
        UpdateInstallBlocker::satelliteUnsavedWork(QStringLiteral("app.quorvelle.paint"))};
    EXPECT_EQ(UpdatePolicy::installTiming(blocked, false, true), UpdateInstallTiming::whenIdle);
    EXPECT_EQ(UpdatePolicy::installTiming({UpdateInstallBlocker::energyHoldingLidClosed()}, false, false),
              UpdateInstallTiming::whenIdle);
    EXPECT_EQ(UpdatePolicy::installTiming({}, true, true), UpdateInstallTiming::now);
    EXPECT_EQ(UpdatePolicy::installTiming({}, true, false), UpdateInstallTiming::whenIdle);
    EXPECT_EQ(UpdatePolicy::installTiming({}, false, false), UpdateInstallTiming::now);

    EXPECT_EQ(blocked.first().satelliteBundleID(), QStringLiteral("app.quorvelle.paint"));
    EXPECT_FALSE(blocked.first().isEnergyHold());
    EXPECT_EQ(UpdateInstallBlocker::energyHoldingLidClosed().satelliteBundleID(), std::nullopt);
    EXPECT_NE(blocked.first(), UpdateInstallBlocker::satelliteUnsavedWork(QStringLiteral("app.quorvelle.notes")));
}

TEST(UpdatePolicyTest, InstalledNotice)
{
    const UpdatePreferences on{true, true};
    const QString v158 = QStringLiteral("1.58.0");
    EXPECT_TRUE(UpdatePolicy::shouldNotifyInstalled(QStringLiteral("1.57.2"), v158, v158, on));
    EXPECT_FALSE(UpdatePolicy::shouldNotifyInstalled(std::nullopt, v158, v158, on));
    EXPECT_FALSE(UpdatePolicy::shouldNotifyInstalled(v158, v158, v158, on));
    EXPECT_FALSE(UpdatePolicy::shouldNotifyInstalled(QStringLiteral("1.57.2"), v158, std::nullopt, on));
    EXPECT_FALSE(UpdatePolicy::shouldNotifyInstalled(QStringLiteral("1.57.2"), v158, QStringLiteral("1.59.0"), on));
    EXPECT_FALSE(UpdatePolicy::shouldNotifyInstalled(QStringLiteral("1.57.2"), v158, v158, {true, false}));
}

TEST(UpdatePolicyTest, NumericVersionOrder)
{
    struct Case {
        const char* a;
        const char* b;
        bool newer;
    };
    const Case cases[] = {
        {"1.10", "1.9", true}, {"1.9", "1.10", false},     {"2.0.1", "2.0", true},
        {"2.0", "2.0", false}, {"1.58.0", "1.58", true},   {"1.57", "1.58", false},
        {"10", "9", true},     {"1.0b2", "1.0b10", false}, {"99999999999999999999.1", "99999999999999999998.9", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UpdatePolicy::isVersion(QString::fromLatin1(c.a), QString::fromLatin1(c.b)), c.newer)
            << c.a << " vs " << c.b;
}

}  // namespace
