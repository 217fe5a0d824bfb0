#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QScreen>
#include <QSet>
#include <QTemporaryDir>
#include <QWidget>

#include "../Agent/AgentFixture.h"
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
namespace {

bool waitFor(const std::function<bool()>& condition)
{
    const QDeadlineTimer deadline(15000);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

class SnapPreferencesDisplayTest : public ::testing::Test {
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
    QProcess qvctl;
    qvctl.start(QStringLiteral(QVCTL_PATH), {QStringLiteral("snap"), QStringLiteral("settings")});
    ASSERT_TRUE(qvctl.waitForFinished(30000));
    ASSERT_EQ(qvctl.exitCode(), 0) << qvctl.readAllStandardError().constData();
    const QJsonObject read = QJsonDocument::fromJson(qvctl.readAllStandardOutput()).object();
    ASSERT_TRUE(read.contains(QStringLiteral("snapAssistEnabled")));
    EXPECT_FALSE(read.value(QStringLiteral("snapAssistEnabled")).toBool());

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
    EXPECT_TRUE(shot.save(folder + QStringLiteral("/preferences-snap.png")));
}

}  // namespace qv::snap
