#include <gtest/gtest.h>

#include <QCheckBox>
#include <QJsonObject>
#include <QWidget>

#include "../Agent/AgentFixture.h"
#include "../Agent/PreferencesDisplayFixture.h"
#include "Agent/PreferencesSection.h"
#include "Agent/PreferencesWindow.h"
#include "Common/LogCapture.h"
#include "QuorvelleCore/Settings/KeyValueStore.h"
#include "QuorvelleCore/Settings/RerurPreferences.h"
#include "QuorvelleCore/Settings/RerurSettings.h"
#include "QuorvelleCore/Settings/SettingsStore.h"
#include "QuorvelleCore/Settings/UserDefaults.h"
#include "QvTestPaths.h"
#include "Snap/SnapModuleFactory.h"
#include "Snap/SnapPane.h"

namespace qv::snap {

using SnapPreferencesDisplayTest = test::PreferencesDisplayFixture;

// The snapping page of the agent's preferences window over the stored domain qvctl reads: a switch flipped there
// is what `qvctl snap settings` then reports. The window is kept as a picture beside the build.
TEST_F(SnapPreferencesDisplayTest, TheSnappingPageSavesWhatQvctlReads)
{
    // Without a session key the store's cross-process notices are not posted; that is said in the log.
    const qv::test::LogCapture notices;
    std::shared_ptr<KeyValueStore> domain = KeyValueStore::rerur();
    RerurPreferences preferences;
    preferences.language = QStringLiteral("en");
    ASSERT_TRUE(RerurSettings::settingsStore(domain)->save(preferences, RerurPreferences::key));

    test::AgentFixture f;
    f.settingsStore = domain;
    agent::AppDelegate& delegate = f.build(
        {{QStringLiteral("snap"), [](const agent::ModuleServices& services) { return makeSnapModule(services); }}});
    delegate.applicationDidFinishLaunching();
    delegate.showPreferences(agent::PreferencesSection::module(QStringLiteral("snap")));
    QWidget* window = nullptr;
    SnapPane* pane = nullptr;
    ASSERT_TRUE(waitFor([&] {
        window = delegate.preferencesWindow() ? delegate.preferencesWindow()->window() : nullptr;
        pane = window ? window->findChild<SnapPane*>() : nullptr;
        return window && window->isVisible() && pane && pane->isVisible()
               && window->frameGeometry() != window->geometry();
    }));
    auto* assist = pane->findChild<QCheckBox*>(QStringLiteral("snap.prefs.snapAssist"));
    ASSERT_NE(assist, nullptr);
    ASSERT_TRUE(assist->isChecked());

    assist->click();
    const QJsonObject read = qvctlSettings(QStringLiteral("snap"));
    ASSERT_TRUE(read.contains(QStringLiteral("snapAssistEnabled")));
    EXPECT_FALSE(read.value(QStringLiteral("snapAssistEnabled")).toBool());

    keepPicture(window, QStringLiteral("preferences-snap.png"));
}

}  // namespace qv::snap
