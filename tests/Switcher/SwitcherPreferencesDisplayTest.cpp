#include <gtest/gtest.h>

#include <QJsonObject>
#include <QSlider>
#include <QWidget>

#include "../Agent/AgentFixture.h"
#include "../Agent/PreferencesDisplayFixture.h"
#include "Agent/PreferencesSection.h"
#include "Agent/PreferencesWindow.h"
#include "Common/LogCapture.h"
#include "QuorvelleCore/Settings/KeyValueStore.h"
#include "QuorvelleCore/Settings/RerurPreferences.h"
#include "QuorvelleCore/Settings/RerurSettings.h"
#include "QuorvelleCore/Settings/UserDefaults.h"
#include "QvTestPaths.h"
#include "Switcher/FakeHotkeyCapture.h"
#include "SwitcherX11/SwitcherModuleFactory.h"

namespace qv::switcher {

using SwitcherPreferencesDisplayTest = qv::test::PreferencesDisplayFixture;

// The switcher's page in the agent's preferences window, over the stored domain qvctl reads: a slider step is
// what `qvctl switcher settings` then reports. The window is kept as a picture beside the build.
TEST_F(SwitcherPreferencesDisplayTest, TheSwitcherPageSavesWhatQvctlReads)
{
    // Without a session key the store's cross-process notices are not posted; that is said in the log.
    const qv::test::LogCapture notices;
    std::shared_ptr<KeyValueStore> domain = KeyValueStore::rerur();
    RerurPreferences preferences;
    preferences.enabledModuleIDs = {QStringLiteral("switcher")};
    preferences.language = QStringLiteral("en");
    ASSERT_TRUE(RerurSettings::settingsStore(domain)->save(preferences, RerurPreferences::key));

    qv::test::AgentFixture f;
    f.settingsStore = domain;
    // The production module with a capture double: the session's keyboard stays free.
    agent::AppDelegate& delegate = f.build({{QStringLiteral("switcher"), [](const agent::ModuleServices& services) {
                                                 return makeSwitcherModule(services, SwitcherModule::defaultPanelDelay,
                                                                           std::make_unique<FakeHotkeyCapture>());
                                             }}});
    delegate.applicationDidFinishLaunching();
    delegate.showPreferences(agent::PreferencesSection::module(QStringLiteral("switcher")));
    QWidget* window = nullptr;
    ASSERT_TRUE(waitFor([&] {
        window = delegate.preferencesWindow() ? delegate.preferencesWindow()->window() : nullptr;
        return window && window->isVisible() && window->frameGeometry() != window->geometry();
    }));
    auto* slider = window->findChild<QSlider*>(QStringLiteral("switcher.pane.thumbnailSize"));
    ASSERT_NE(slider, nullptr);
    EXPECT_TRUE(slider->isVisible());

    slider->setValue(slider->value() + 2);
    const double expected = slider->value() * 10.0;
    const QJsonObject read = qvctlSettings(QStringLiteral("switcher"));
    EXPECT_EQ(read.value(QStringLiteral("thumbnailSize")).toDouble(), expected);

    keepPicture(window, QStringLiteral("preferences-switcher.png"));
}

}  // namespace qv::switcher
