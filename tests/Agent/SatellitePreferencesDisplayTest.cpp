#include <gtest/gtest.h>

#include <QWidget>

#include "Agent/PreferencesSection.h"
#include "Agent/PreferencesWindow.h"
#include "AgentFixture.h"
#include "Common/LogCapture.h"
#include "PreferencesDisplayFixture.h"
#include "QuorvelleCore/Settings/KeyValueStore.h"
#include "QuorvelleCore/Settings/RerurPreferences.h"
#include "QuorvelleCore/Settings/RerurSettings.h"
#include "QuorvelleCore/Settings/SettingsStore.h"
#include "Satellites/ExplorerPane.h"
#include "Satellites/PaintPane.h"
#include "Satellites/SatelliteModuleFactories.h"

namespace qv::test {
namespace {

using SatellitePreferencesDisplayTest = PreferencesDisplayFixture;

// The explorer and paint pages of the agent's preferences window, their modules off, kept as pictures beside the
// build.
TEST_F(SatellitePreferencesDisplayTest, TheExplorerAndPaintPagesAreShownInThePreferencesWindow)
{
    // Without a session key the store's cross-process notices are not posted; that is said in the log.
    const LogCapture notices;
    std::shared_ptr<KeyValueStore> domain = KeyValueStore::rerur();
    RerurPreferences preferences;
    preferences.language = QStringLiteral("en");
    ASSERT_TRUE(RerurSettings::settingsStore(domain)->save(preferences, RerurPreferences::key));

    AgentFixture f;
    f.settingsStore = domain;
    agent::AppDelegate& delegate =
        f.build({{QStringLiteral("explorer"),
                  [](const agent::ModuleServices& services) { return satellites::makeExplorerModule(services); }},
                 {QStringLiteral("paint"),
                  [](const agent::ModuleServices& services) { return satellites::makePaintModule(services); }}});
    delegate.applicationDidFinishLaunching();
    // The module's page, once its pane is drawn in the managed window.
    const auto showPage = [&](const QString& moduleID, auto* paneType) -> QWidget* {
        using Pane = std::remove_pointer_t<decltype(paneType)>;
        delegate.showPreferences(agent::PreferencesSection::module(moduleID));
        QWidget* window = nullptr;
        const bool shown = waitFor([&] {
            window = delegate.preferencesWindow() ? delegate.preferencesWindow()->window() : nullptr;
            Pane* pane = window ? window->findChild<Pane*>() : nullptr;
            return window && window->isVisible() && pane && pane->isVisible()
                   && window->frameGeometry() != window->geometry();
        });
        return shown ? window : nullptr;
    };

    QWidget* window = showPage(QStringLiteral("explorer"), static_cast<satellites::ExplorerPane*>(nullptr));
    ASSERT_NE(window, nullptr);
    keepPicture(window, QStringLiteral("preferences-explorer.png"));

    window = showPage(QStringLiteral("paint"), static_cast<satellites::PaintPane*>(nullptr));
    ASSERT_NE(window, nullptr);
    keepPicture(window, QStringLiteral("preferences-paint.png"));
}

}  // namespace
}  // namespace qv::test
