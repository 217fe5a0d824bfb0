#include <functional>

#include <gtest/gtest.h>

#include <QSignalSpy>

#include "Agent/AppModel.h"
#include "QuorvelleCore/System/DirectSystemSettingController.h"

namespace qv::agent {
namespace {

TEST(AppModelTest, AFreshModelHoldsOnlyItsPreferences)
{
    RerurPreferences preferences;
    preferences.language = QStringLiteral("en");
    const AppModel model(preferences);
    EXPECT_EQ(model.preferences(), preferences);
    EXPECT_EQ(model.languageVersion(), 0);
    EXPECT_EQ(model.hotkeysVersion(), 0);
    EXPECT_FALSE(model.accessibilityGranted());
    EXPECT_FALSE(model.screenRecordingGranted());
    EXPECT_FALSE(model.launchesAtLogin());
    EXPECT_EQ(model.loginItemError(), std::nullopt);
    EXPECT_EQ(model.systemSettingsError(), std::nullopt);
    EXPECT_EQ(model.hotkeyError(), std::nullopt);
    EXPECT_TRUE(model.appliedSystemSettings().isEmpty());
}

// Assigning the stored value again tells nobody; a different value tells that member's readers once, and no
// other member's.
TEST(AppModelTest, AssignmentsSignalOnlyDifferentValues)
{
    RerurPreferences other;
    other.enabledModuleIDs = {QStringLiteral("clipboard")};
    const QList<SystemSetting> settings = DirectSystemSettingController::knownSettings();
    struct Case {
        const char* name;
        void (AppModel::*signal)();
        std::function<void(AppModel&)> assignDifferent;
        std::function<void(AppModel&)> assignSame;
    };
    const Case cases[] = {
        {"preferences", &AppModel::preferencesChanged, [&](AppModel& m) { m.setPreferences(other); },
         [&](AppModel& m) { m.setPreferences(other); }},
        {"accessibility", &AppModel::accessibilityGrantedChanged, [](AppModel& m) { m.setAccessibilityGranted(true); },
         [](AppModel& m) { m.setAccessibilityGranted(true); }},
        {"screen recording", &AppModel::screenRecordingGrantedChanged,
         [](AppModel& m) { m.setScreenRecordingGranted(true); },
         [](AppModel& m) { m.setScreenRecordingGranted(true); }},
        {"login item", &AppModel::launchesAtLoginChanged, [](AppModel& m) { m.setLaunchesAtLogin(true); },
         [](AppModel& m) { m.setLaunchesAtLogin(true); }},
        {"login item error", &AppModel::loginItemErrorChanged,
         [](AppModel& m) { m.setLoginItemError(QStringLiteral("x")); },
         [](AppModel& m) { m.setLoginItemError(QStringLiteral("x")); }},
        {"applied settings", &AppModel::appliedSystemSettingsChanged,
         [&](AppModel& m) { m.setAppliedSystemSettings(settings); },
         [&](AppModel& m) { m.setAppliedSystemSettings(QList<SystemSetting>(settings)); }},
        {"system settings error", &AppModel::systemSettingsErrorChanged,
         [](AppModel& m) { m.setSystemSettingsError(QStringLiteral("y")); },
         [](AppModel& m) { m.setSystemSettingsError(QStringLiteral("y")); }},
        {"hot-key error", &AppModel::hotkeyErrorChanged, [](AppModel& m) { m.setHotkeyError(QStringLiteral("z")); },
         [](AppModel& m) { m.setHotkeyError(QStringLiteral("z")); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppModel model{RerurPreferences{}};
        QSignalSpy changed(&model, c.signal);
        QSignalSpy others(&model, &AppModel::languageVersionChanged);
        c.assignDifferent(model);
        EXPECT_EQ(changed.count(), 1);
        c.assignSame(model);
        EXPECT_EQ(changed.count(), 1);
        EXPECT_EQ(others.count(), 0);
    }
}

// Rebuilding readers depend on these: an in-place edit and a counter signal every time.
TEST(AppModelTest, InPlaceEditsAndCountersAlwaysSignal)
{
    AppModel model{RerurPreferences{}};
    QSignalSpy preferences(&model, &AppModel::preferencesChanged);
    QSignalSpy language(&model, &AppModel::languageVersionChanged);
    QSignalSpy hotkeys(&model, &AppModel::hotkeysVersionChanged);
    const bool launches = model.preferences().launchesAtLogin;
    model.editPreferences([&](RerurPreferences& p) { p.launchesAtLogin = launches; });
    model.editPreferences([](RerurPreferences& p) { p.launchesAtLogin = true; });
    EXPECT_EQ(preferences.count(), 2);
    EXPECT_TRUE(model.preferences().launchesAtLogin);
    model.incrementLanguageVersion();
    model.incrementLanguageVersion();
    model.incrementHotkeysVersion();
    EXPECT_EQ(language.count(), 2);
    EXPECT_EQ(hotkeys.count(), 1);
    EXPECT_EQ(model.languageVersion(), 2);
    EXPECT_EQ(model.hotkeysVersion(), 1);
}

}  // namespace
}  // namespace qv::agent
