#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QScreen>
#include <QSet>
#include <QSlider>
#include <QTemporaryDir>
#include <QWidget>

#include "../Agent/AgentFixture.h"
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
namespace {

bool waitFor(const std::function<bool()>& condition)
{
    const QDeadlineTimer deadline(10000);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

class SwitcherPreferencesDisplayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())
            || QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs the test session's display";
        ASSERT_TRUE(m_config.isValid());
        // The suite domain of this process and of qvctl alike, in a folder of the test's own.
        m_previousConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", m_config.path().toUtf8());
    }
    void TearDown() override
    {
        if (m_previousConfig.isEmpty())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", m_previousConfig);
    }

    QTemporaryDir m_config;
    QByteArray m_previousConfig;
};

}  // namespace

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

    test::AgentFixture f;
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
    QProcess qvctl;
    qvctl.start(QStringLiteral(QVCTL_PATH), {QStringLiteral("switcher"), QStringLiteral("settings")});
    ASSERT_TRUE(qvctl.waitForFinished(30000));
    ASSERT_EQ(qvctl.exitCode(), 0) << qvctl.readAllStandardError().constData();
    const QJsonObject read = QJsonDocument::fromJson(qvctl.readAllStandardOutput()).object();
    EXPECT_EQ(read.value(QStringLiteral("thumbnailSize")).toDouble(), expected);

    QCoreApplication::processEvents();
    const QRect frame = window->frameGeometry();
    const QImage shot = window->screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height()).toImage();
    ASSERT_EQ(shot.size(), frame.size() * window->devicePixelRatio());
    QSet<QRgb> colours;
    for (int y = 0; y < shot.height() && colours.size() < 2; y += 4)
        for (int x = 0; x < shot.width() && colours.size() < 2; x += 4)
            colours.insert(shot.pixel(x, y));
    EXPECT_GE(colours.size(), 2) << "drawn content, not one flat colour";
    const QString folder = QStringLiteral(QV_BINARY_DIR "/test-artifacts");
    ASSERT_TRUE(QDir().mkpath(folder));
    EXPECT_TRUE(shot.save(folder + QStringLiteral("/preferences-switcher.png")));
}

}  // namespace qv::switcher
