#include <gtest/gtest.h>

#include <QImage>
#include <QScreen>
#include <QSet>
#include <QWidget>

#include "Agent/PreferencesSection.h"
#include "Agent/PreferencesWindow.h"
#include "AgentFixture.h"
#include "Common/LogCapture.h"
#include "PreferencesDisplayFixture.h"
#include "QuorvelleCore/Satellites/FakeSatelliteInstaller.h"
#include "QuorvelleCore/Settings/KeyValueStore.h"
#include "QuorvelleCore/Settings/RerurPreferences.h"
#include "QuorvelleCore/Settings/RerurSettings.h"
#include "QuorvelleCore/Settings/SettingsStore.h"
#include "Satellites/ExplorerModule.h"
#include "Satellites/ExplorerPane.h"
#include "Satellites/FakeDefaultHandlerRegistrar.h"
#include "Satellites/PaintModule.h"
#include "Satellites/PaintPane.h"

namespace qv::test {
namespace {

using SatellitePreferencesDisplayTest = PreferencesDisplayFixture;

// The explorer and paint pages of the agent's preferences window, kept as pictures beside the
// build.
TEST_F(SatellitePreferencesDisplayTest, TheExplorerAndPaintPagesAreShownInThePreferencesWindow)
{
    // Without a session key the store's cross-process notices are not posted; that is said in the log.
    const LogCapture notices;
    std::shared_ptr<KeyValueStore> domain = KeyValueStore::rerur();
    RerurPreferences preferences;
    preferences.language = QStringLiteral("en");
    preferences.enabledModuleIDs = {QStringLiteral("explorer"), QStringLiteral("paint")};
    ASSERT_TRUE(RerurSettings::settingsStore(domain)->save(preferences, RerurPreferences::key));

    AgentFixture f;
    f.settingsStore = domain;
    // Both on, over the installer's and the registrar's doubles: a page is shown only for a module that is on.
    agent::AppDelegate& delegate =
        f.build({{QStringLiteral("explorer"),
                  [](const agent::ModuleServices& services) -> std::shared_ptr<Module> {
                      return std::make_shared<satellites::ExplorerModule>(std::make_shared<FakeSatelliteInstaller>(),
                                                                          services.settings, [] {});
                  }},
                 {QStringLiteral("paint"), [](const agent::ModuleServices& services) -> std::shared_ptr<Module> {
                      return std::make_shared<satellites::PaintModule>(
                          std::make_shared<FakeSatelliteInstaller>(),
                          std::make_shared<satellites::FakeDefaultHandlerRegistrar>(), services.settings);
                  }}});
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
        // Drawn on the screen, not only mapped: the client area holds more than a flat background.
        const auto drawn = [&] {
            const QImage shot = window->screen()->grabWindow(window->winId()).toImage();
            QSet<QRgb> colours;
            for (int y = 0; y < shot.height() && colours.size() < 8; y += 8)
                for (int x = 0; x < shot.width() && colours.size() < 8; x += 8)
                    colours.insert(shot.pixel(x, y));
            return colours.size() >= 8;
        };
        return shown && waitFor(drawn) ? window : nullptr;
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
