#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDeadlineTimer>
#include <QDir>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWidget>

#include "Agent/AppModel.h"
#include "Agent/Permissions.h"
#include "Agent/PreferencesWindow.h"
#include "Agent/UpdateController.h"
#include "AgentFixture.h"
#include "AgentWaits.h"
#include "Common/LogCapture.h"
#include "Common/PrivateFolders.h"
#include "Common/WaitUntil.h"
#include "PlatformGSettings/GSettingsDomainDefaults.h"
#include "PlatformGSettings/GSettingsFixture.h"
#include "QuorvelleCore/Bus/ApplicationIdentity.h"
#include "QuorvelleCore/Bus/LocalNotificationCenter.h"
#include "QuorvelleCore/Bus/PreferencesRequest.h"
#include "QuorvelleCore/Bus/SessionKeychain.h"
#include "QuorvelleCore/Bus/SessionToken.h"
#include "QuorvelleCore/Foundation/Json.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleCore/PrivateSessionBus.h"
#include "QuorvelleCore/Settings/PreferencesChanged.h"
#include "QuorvelleCore/Settings/RecordCoding.h"
#include "QuorvelleCore/Settings/RerurSettings.h"
#include "QuorvelleCore/Settings/RerurPreferences.h"
#include "QuorvelleCore/Settings/UserDefaults.h"
#include "QuorvelleCore/System/DirectSystemSettingController.h"
#include "QvTestPaths.h"

namespace qv::test {
namespace {

using agent::PreferencesSection;

/// Delivers what is queued on the main loop (queued notifications, the presenter's second turn).
void settle()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

class AgentActionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
            GTEST_SKIP() << "needs widgets";
    }
    void TearDown() override { L::setPreferredLanguage(std::nullopt); }

    agent::AppDelegate& launch(QList<agent::BuiltInModule> modules = {})
    {
        auto& delegate = f.build(std::move(modules));
        delegate.applicationDidFinishLaunching();
        return delegate;
    }
    RerurPreferences stored() { return f.writer().load(RerurPreferences::key, RerurPreferences{}); }
    QWidget* window() const
    {
        auto* preferences = f.delegate().preferencesWindow();
        return preferences ? preferences->window() : nullptr;
    }
    bool windowShown() const { return window() && window()->isVisible(); }

    mutable AgentFixture f;
};

// MARK: pane requests

class PaneRequestTest : public AgentActionsTest {
protected:
    void SetUp() override
    {
        AgentActionsTest::SetUp();
        if (IsSkipped())
            return;
        f.requestChannel = [this] { return channel; };
        f.storeEnabled({QStringLiteral("snap"), QStringLiteral("dock")});
        launch({moduleFactory(QStringLiteral("clipboard"), clipboard), moduleFactory(QStringLiteral("snap"), snap),
                moduleFactory(QStringLiteral("dock"), dock)});
    }
    QString signedRequest(const std::optional<QString>& pane, const SignedChannel& by)
    {
        QJsonObject payload;
        if (pane)
            payload.insert(PreferencesRequest::paneKey, *pane);
        const auto info = by.sign(PreferencesRequest::notificationName, payload, by.now());
        return QString::fromUtf8(json::toBytes(*info));
    }
    PreferencesSection section() { return f.delegate().preferencesWindow()->selection().section(); }

    std::shared_ptr<LocalNotificationCenter> center = std::make_shared<LocalNotificationCenter>();
    SignedChannel channel = SignedChannel::fixed(SessionToken::random(), center);
    // Switched off, with a pane; on, with a pane; on, without one.
    std::shared_ptr<ActionFakeModule> clipboard =
        std::make_shared<ActionFakeModule>(QStringLiteral("clipboard"), ModuleKind::builtIn, true);
    std::shared_ptr<ActionFakeModule> snap =
        std::make_shared<ActionFakeModule>(QStringLiteral("snap"), ModuleKind::builtIn, true);
    std::shared_ptr<ActionFakeModule> dock =
        std::make_shared<ActionFakeModule>(QStringLiteral("dock"), ModuleKind::builtIn, false);
};

// An enabled module with a pane selects its section; every other request selects General.
TEST_F(PaneRequestTest, SelectsTheModuleOrGeneral)
{
    struct Case {
        const char* name;
        std::optional<QString> pane;
        PreferencesSection expected;
    };
    const Case cases[] = {
        {"enabled with a pane", QStringLiteral("snap"), PreferencesSection::module(QStringLiteral("snap"))},
        {"no pane named", std::nullopt, PreferencesSection::general()},
        {"empty", QString(), PreferencesSection::general()},
        {"unknown", QStringLiteral("nosuch"), PreferencesSection::general()},
        {"without a pane", QStringLiteral("dock"), PreferencesSection::general()},
        {"switched off", QStringLiteral("clipboard"), PreferencesSection::general()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        f.delegate().showPreferences(PreferencesSection::about());
        ASSERT_TRUE(channel.post(PreferencesRequest::notificationName,
                                 c.pane ? QJsonObject{{PreferencesRequest::paneKey, *c.pane}} : QJsonObject{}));
        ASSERT_TRUE(waitFor([&] { return section() != PreferencesSection::about(); }));
        EXPECT_EQ(section(), c.expected);
        EXPECT_TRUE(windowShown());
    }
}

// Unsigned, forged and replayed requests never reach the window.
TEST_F(PaneRequestTest, UnverifiedRequestsDoNothing)
{
    LogCapture log;
    const SignedChannel forger = SignedChannel::fixed(SessionToken::random(), center);
    const QString once = signedRequest(QStringLiteral("snap"), channel);
    ASSERT_TRUE(center->post(PreferencesRequest::notificationName, QStringLiteral("{\"pane\":\"snap\"}")));
    ASSERT_TRUE(center->post(PreferencesRequest::notificationName, signedRequest(QStringLiteral("snap"), forger)));
    settle();
    EXPECT_EQ(f.delegate().preferencesWindow(), nullptr);

    ASSERT_TRUE(center->post(PreferencesRequest::notificationName, once));
    ASSERT_TRUE(waitFor([&] { return windowShown(); }));
    window()->close();
    ASSERT_TRUE(center->post(PreferencesRequest::notificationName, once));
    settle();
    EXPECT_FALSE(windowShown());
}

// Two identical requests show one window, on that pane.
TEST_F(PaneRequestTest, TwoRequestsShowOneWindow)
{
    for (int i = 0; i < 2; ++i)
        ASSERT_TRUE(channel.post(PreferencesRequest::notificationName,
                                 {{PreferencesRequest::paneKey, QStringLiteral("snap")}}));
    ASSERT_TRUE(waitFor([&] { return windowShown(); }));
    settle();
    int windows = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        windows += w->objectName() == QLatin1String("prefs.window");
    EXPECT_EQ(windows, 1);
    EXPECT_EQ(section(), PreferencesSection::module(QStringLiteral("snap")));
}

// A request for a page builds that page once, as it shows, and no other module's page: a page can be slow to
// build, and the window is waited for.
TEST_F(PaneRequestTest, BuildsOnlyThePageItShows)
{
    ASSERT_TRUE(
        channel.post(PreferencesRequest::notificationName, {{PreferencesRequest::paneKey, QStringLiteral("snap")}}));
    ASSERT_TRUE(waitFor([&] { return windowShown(); }));
    ASSERT_EQ(section(), PreferencesSection::module(QStringLiteral("snap")));
    EXPECT_EQ(snap->paneBuilds, 1);
    EXPECT_EQ(clipboard->paneBuilds, 0);
    EXPECT_EQ(dock->paneBuilds, 0);
    // The sidebar still lists the page of every enabled module that has one.
    const auto rowOf = [&](const char* id) {
        return window()->findChild<QWidget*>(QStringLiteral("prefs.sidebar.") + QLatin1String(id));
    };
    EXPECT_NE(rowOf("snap"), nullptr);
    EXPECT_EQ(rowOf("dock"), nullptr);

    f.delegate().showPreferences(PreferencesSection::general());
    f.delegate().showPreferences(PreferencesSection::module(QStringLiteral("snap")));
    EXPECT_EQ(snap->paneBuilds, 2);
    EXPECT_EQ(clipboard->paneBuilds, 0);
}

// MARK: the application interface

// On its bus name the agent comes forward for Activate, refuses Open with an error and ends for Quit.
TEST_F(AgentActionsTest, ApplicationInterface)
{
    QString problem;
    ASSERT_TRUE(startPrivateSessionBus(&problem)) << problem.toStdString();
    f.identity = [] { return std::make_unique<ApplicationIdentity>(PreferencesRequest::rerurBundleID); };
    auto& delegate = launch();
    QSignalSpy terminated(&delegate, &agent::AppDelegate::terminated);
    auto call = [](const QString& method, const QVariantList& arguments = {}) {
        auto message =
            QDBusMessage::createMethodCall(PreferencesRequest::rerurBundleID, ApplicationIdentity::objectPath,
                                           ApplicationIdentity::interfaceName, method);
        message.setArguments(arguments);
        QDBusPendingCall pending = QDBusConnection::sessionBus().asyncCall(message);
        EXPECT_TRUE(waitFor([&] { return pending.isFinished(); }));
        return pending;
    };

    const QDBusPendingCall open = call(QStringLiteral("Open"), {QStringList{QStringLiteral("/tmp/a.txt")}});
    EXPECT_TRUE(open.isError());
    settle();
    EXPECT_EQ(delegate.preferencesWindow(), nullptr);
    EXPECT_EQ(terminated.count(), 0);

    EXPECT_FALSE(call(QStringLiteral("Activate")).isError());
    ASSERT_TRUE(waitFor([&] { return windowShown(); }));

    EXPECT_FALSE(call(QStringLiteral("Quit")).isError());
    EXPECT_TRUE(terminated.count() == 1 || terminated.wait(5000));
}

// MARK: language, login item, Dock, system settings

// A language becomes the preferred language, bumps the counter once, rebuilds the edit actions and writes the domains;
// the system's languages clear it again.
TEST_F(AgentActionsTest, ApplyingALanguage)
{
    QTemporaryDir folder;
    QStringList written;
    f.languageDefaults = [&](const QString& domain) {
        written << domain;
        return UserDefaults::open(domain, folder.path());
    };
    auto& delegate = launch();
    QSignalSpy counter(&delegate.model(), &agent::AppModel::languageVersionChanged);
    const qsizetype menusBefore = f.log->count(QStringLiteral("editMenu.install"));

    ASSERT_TRUE(delegate.applyLanguage(QStringLiteral("en")));
    EXPECT_EQ(L::preferredLanguage(), std::optional<QString>(QStringLiteral("en")));
    EXPECT_EQ(counter.count(), 1);
    EXPECT_EQ(delegate.model().languageVersion(), 1);
    EXPECT_EQ(f.log->count(QStringLiteral("editMenu.install")), menusBefore + 1);
    EXPECT_EQ(stored().language, std::optional<QString>(QStringLiteral("en")));
    EXPECT_EQ(delegate.model().preferences().language, std::optional<QString>(QStringLiteral("en")));
    EXPECT_EQ(written, SatelliteLanguage::domains());
    for (const QString& domain : SatelliteLanguage::domains())
        EXPECT_EQ(SatelliteLanguage::stored(*UserDefaults::open(domain, folder.path())),
                  QStringList{QStringLiteral("en")});

    ASSERT_TRUE(delegate.applyLanguage(std::nullopt));
    EXPECT_EQ(L::preferredLanguage(), std::nullopt);
    EXPECT_EQ(counter.count(), 2);
    EXPECT_EQ(stored().language, std::nullopt);
    EXPECT_TRUE(
        SatelliteLanguage::stored(*UserDefaults::open(SatelliteLanguage::domains().first(), folder.path())).isEmpty());
}

// The model and the stored record get the login item's real state: on, off, and a refused on.
TEST_F(AgentActionsTest, LoginItemKeepsTheRealState)
{
    auto& delegate = launch();
    ASSERT_TRUE(delegate.setLaunchesAtLogin(true));
    EXPECT_TRUE(delegate.model().launchesAtLogin());
    EXPECT_TRUE(stored().launchesAtLogin);
    EXPECT_EQ(delegate.model().loginItemError(), std::nullopt);

    ASSERT_TRUE(delegate.setLaunchesAtLogin(false));
    EXPECT_FALSE(delegate.model().launchesAtLogin());
    EXPECT_FALSE(stored().launchesAtLogin);
}

TEST_F(AgentActionsTest, RefusedLoginItemKeepsTheRealState)
{
    // A file where the autostart folder should be: no user, root included, can write the entry there.
    QFile blocker(f.autostart.filePath(QStringLiteral("blocker")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    f.loginItemFolder = blocker.fileName() + QStringLiteral("/autostart");
    auto& delegate = launch();
    LogCapture log;
    ASSERT_TRUE(delegate.setLaunchesAtLogin(true));
    EXPECT_FALSE(delegate.model().launchesAtLogin());
    EXPECT_FALSE(stored().launchesAtLogin);
    ASSERT_TRUE(delegate.model().loginItemError().has_value());
    const QString format = L::string(QStringLiteral("prefs.general.launchAtLoginError"));
    EXPECT_TRUE(delegate.model().loginItemError()->startsWith(format.left(format.indexOf(QLatin1String("%1")))));
}

// Keeping an application in the Dock is stored and handed to its module; another id is only stored.
TEST_F(AgentActionsTest, KeepInDockIsStoredAndHandedOver)
{
    auto notes = std::make_shared<ActionFakeModule>(QStringLiteral("notes"), ModuleKind::satellite, true);
    auto& delegate = launch({moduleFactory(QStringLiteral("notes"), notes)});
    ASSERT_TRUE(delegate.setKeepsInDock(false, QStringLiteral("notes")));
    EXPECT_FALSE(stored().keepsInDock(QStringLiteral("notes")));
    EXPECT_FALSE(delegate.model().preferences().keepsInDock(QStringLiteral("notes")));
    ASSERT_TRUE(delegate.setKeepsInDock(true, QStringLiteral("notes")));
    ASSERT_TRUE(delegate.setKeepsInDock(false, QStringLiteral("paint")));
    EXPECT_TRUE(stored().keepsInDock(QStringLiteral("notes")));
    EXPECT_FALSE(stored().keepsInDock(QStringLiteral("paint")));
    EXPECT_EQ(notes->keepInDockCalls, (QList<bool>{false, true}));
}

// A revert restores what was applied and clears the text; a failing one sets it; the list is read in both cases.
TEST_F(AgentActionsTest, RevertingSystemSettings)
{
    auto& delegate = launch();
    ASSERT_TRUE(f.systemSettings->apply(SystemSetting::nativeTiling()));
    f.systemSettings->restoreError = SystemSettingError::notPermitted;
    delegate.revertSystemSettings();
    ASSERT_TRUE(delegate.model().systemSettingsError().has_value());
    EXPECT_EQ(*delegate.model().systemSettingsError(),
              L::string(QStringLiteral("prefs.general.revertSystemError")).arg(QStringLiteral("notPermitted")));
    EXPECT_EQ(delegate.model().appliedSystemSettings(), f.systemSettings->applied());

    f.systemSettings->restoreError.reset();
    delegate.revertSystemSettings();
    EXPECT_EQ(delegate.model().systemSettingsError(), std::nullopt);
    EXPECT_TRUE(delegate.model().appliedSystemSettings().isEmpty());
    EXPECT_TRUE(f.systemSettings->applied().isEmpty());
}

// Reverting through the desktop's own settings (a test schema over the keyfile backend) puts the original
// value back and empties the applied list.
TEST_F(AgentActionsTest, RevertRestoresTheDesktopsOriginals)
{
    QString problem;
    ASSERT_TRUE(startPrivateSessionBus(&problem)) << problem.toStdString();
    GSettingsWorld world;
    world.create(QStringLiteral(R"(<schema id="org.gnome.mutter" path="/org/gnome/mutter/">
  <key name="edge-tiling" type="b"><default>true</default></key>
</schema>)"));
    // This process's GSettings, before anything here touches it.
    for (const char* name : {"GSETTINGS_SCHEMA_DIR", "GSETTINGS_BACKEND", "XDG_CONFIG_HOME"})
        qputenv(name, world.environment().value(QString::fromLatin1(name)).toUtf8());
    LogCapture announcements;
    QTemporaryDir config;
    f.settingsStore = UserDefaults::open(UserDefaults::rerurDomain, config.filePath(QStringLiteral("quorvelle")));
    SystemSettingControlling* controller = nullptr;
    f.systemSettingsFactory = [&controller](SettingsStore& settings) -> std::unique_ptr<SystemSettingControlling> {
        auto real = std::make_unique<DirectSystemSettingController>(
            std::make_shared<platform::GSettingsDomainDefaults>(), settings);
        controller = real.get();
        return real;
    };
    auto& delegate = launch();
    ASSERT_NE(controller, nullptr);
    ASSERT_TRUE(controller->apply(SystemSetting::nativeTiling()));
    const QStringList edgeTiling{QStringLiteral("get"), QStringLiteral("org.gnome.mutter"),
                                 QStringLiteral("edge-tiling")};
    ASSERT_EQ(world.gsettings(edgeTiling).out, QStringLiteral("false"));

    delegate.revertSystemSettings();
    EXPECT_EQ(delegate.model().systemSettingsError(), std::nullopt);
    EXPECT_TRUE(delegate.model().appliedSystemSettings().isEmpty());
    EXPECT_EQ(world.gsettings(edgeTiling).out, QStringLiteral("true"));
}

// The full-disk-access bridge asks the explorer module, and the update controller sees the keep-awake
// module's lid-closed hold; without those modules both give the answers for a missing module.
TEST_F(AgentActionsTest, BridgesToTheExplorerAndKeepAwakeModules)
{
    {
        auto& delegate = launch();
        const auto& bridge = agent::Permissions::fullDiskAccess();
        ASSERT_TRUE(bridge.has_value());
        EXPECT_EQ(bridge->probeGranted(), std::nullopt);
        EXPECT_FALSE(bridge->isExplorerRunning());
        bridge->requestProbe();
        EXPECT_TRUE(delegate.updates().moduleBlockers().isEmpty());
    }
    AgentFixture g;
    auto explorer = std::make_shared<ActionFakeModule>(QStringLiteral("explorer"), ModuleKind::satellite, true);
    auto energy = std::make_shared<ActionFakeModule>(QStringLiteral("energy"), ModuleKind::builtIn, true);
    auto& delegate =
        g.build({moduleFactory(QStringLiteral("explorer"), explorer), moduleFactory(QStringLiteral("energy"), energy)});
    delegate.applicationDidFinishLaunching();
    const auto& bridge = agent::Permissions::fullDiskAccess();
    ASSERT_TRUE(bridge.has_value());
    for (const std::optional<bool> granted :
         {std::optional<bool>(), std::optional<bool>(true), std::optional<bool>(false)}) {
        explorer->trashGranted = granted;
        EXPECT_EQ(bridge->probeGranted(), granted);
    }
    explorer->processRunning = true;
    EXPECT_TRUE(bridge->isExplorerRunning());
    bridge->requestProbe();
    EXPECT_EQ(explorer->probeRequests, 1);

    EXPECT_TRUE(delegate.updates().moduleBlockers().isEmpty());
    energy->holdingLidClosed = true;
    EXPECT_EQ(delegate.updates().moduleBlockers(),
              QList<UpdateInstallBlocker>{UpdateInstallBlocker::energyHoldingLidClosed()});
}

// A window that does not become the active one is logged once per presentation.
TEST_F(AgentActionsTest, RefusedActivationIsLoggedOnce)
{
    int answers = 0;
    f.activation.isActive = [](const QWidget&) { return false; };
    f.activation.settled = [&answers](bool) { ++answers; };
    // Not a first run, so that the onboarding window is not presented as well.
    f.storeEnabled({});
    auto& delegate = launch();
    LogCapture log;
    delegate.showPreferences(std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return answers == 1; }));
    settle();
    const QString line = QStringLiteral("ativação recusada ao apresentar %1; janela posta à frente sem ativar")
                             .arg(L::string(QStringLiteral("prefs.title")));
    EXPECT_EQ(log.messages(QStringLiteral("app.quorvelle.shell")), QStringList{line});
}

// MARK: writing "rerur"

// Another process's change stored since the agent last read the record survives the agent's own change.
TEST_F(AgentActionsTest, AnotherProcessChangeSurvives)
{
    // The shared domain announces its writes; on a bus of this test's own, whether or not a session key exists.
    QString problem;
    ASSERT_TRUE(startPrivateSessionBus(&problem)) << problem.toStdString();
    LogCapture announcements;
    QTemporaryDir config;
    const QString folder = config.filePath(QStringLiteral("quorvelle"));
    f.settingsStore = UserDefaults::open(UserDefaults::rerurDomain, folder);
    ASSERT_TRUE(f.settingsStore->isPersistent());
    auto& delegate = launch();

    RerurPreferences other = delegate.model().preferences();
    other.language = QStringLiteral("en");
    QProcess qvctl;
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
    qvctl.setProcessEnvironment(env);
    qvctl.start(QVCTL_PATH, {QStringLiteral("prefs"), QStringLiteral("put"), RerurPreferences::key,
                             QString::fromUtf8(RecordCoding::encode(other).value())});
    ASSERT_TRUE(qvctl.waitForFinished(30000));
    ASSERT_EQ(qvctl.exitCode(), 0) << qvctl.readAllStandardError().toStdString();

    ASSERT_TRUE(delegate.setLaunchesAtLogin(true));
    const auto reread = UserDefaults::open(UserDefaults::rerurDomain, folder);
    SettingsStore reader(reread, PreferencesChanged::notificationName,
                         SignedChannel::fixed(std::nullopt, std::make_shared<LocalNotificationCenter>()));
    const RerurPreferences both = reader.load(RerurPreferences::key, RerurPreferences{});
    EXPECT_EQ(both.language, std::optional<QString>(QStringLiteral("en")));
    EXPECT_TRUE(both.launchesAtLogin);
    EXPECT_EQ(delegate.model().preferences(), both.validated());
}

// A language another writer of the shared domain stores is spoken at once: the model takes the record, the preferred
// language, the counter and the edit actions follow once, and the document applications' domains get it. The agent
// writes nothing back, and its own later choice is taken up once. A change of the agent's own made before the other
// writer's reached it keeps both.
TEST_F(AgentActionsTest, ALanguageAnotherWriterStoresIsSpokenOnce)
{
    // Announcements signed with a key of this test's own, on a bus of its own.
    PrivateFolders folders;
    ASSERT_TRUE(SessionKeychain::rotate());
    QString problem;
    ASSERT_TRUE(startPrivateSessionBus(&problem)) << problem.toStdString();
    QTemporaryDir config;
    const QString folder = config.filePath(QStringLiteral("quorvelle"));
    const auto domain = UserDefaults::open(UserDefaults::rerurDomain, folder);
    ASSERT_TRUE(domain->isPersistent());
    f.settingsStore = domain;
    f.languageDefaults = [&config](const QString& name) { return UserDefaults::open(name, config.path()); };
    const auto other = RerurSettings::settingsStore(domain);
    RerurPreferences record;
    record.language = QStringLiteral("en");
    ASSERT_TRUE(other->save(record, RerurPreferences::key));
    auto& delegate = launch();
    ASSERT_EQ(L::preferredLanguage(), std::optional<QString>(QStringLiteral("en")));
    QSignalSpy counter(&delegate.model(), &agent::AppModel::languageVersionChanged);
    QSignalSpy writes(domain.get(), &UserDefaults::didChange);
    const qsizetype menusBefore = f.log->count(QStringLiteral("editMenu.install"));

    record.language = QStringLiteral("pt-BR");
    record.notifiesAboutUpdates = false;
    ASSERT_TRUE(other->save(record, RerurPreferences::key));
    ASSERT_TRUE(waitFor([&] { return delegate.model().preferences().language == record.language; }));
    EXPECT_EQ(delegate.model().preferences(), record.validated());
    EXPECT_EQ(L::preferredLanguage(), record.language);
    EXPECT_EQ(counter.count(), 1);
    EXPECT_EQ(f.log->count(QStringLiteral("editMenu.install")), menusBefore + 1);
    for (const QString& name : SatelliteLanguage::satelliteBundleIDs)
        EXPECT_EQ(SatelliteLanguage::stored(*UserDefaults::open(name, config.path())),
                  QStringList{QStringLiteral("pt-BR")});
    // Every observation of that write, and of this sentinel after it, has come back and been answered.
    int sentinels = 0;
    auto heard = other->observeSharedDomain([&] { ++sentinels; });
    ASSERT_TRUE(other->saveJson(QJsonValue(1), QStringLiteral("test.sentinel")));
    ASSERT_TRUE(waitFor([&] { return sentinels >= 2; }));
    settle();
    EXPECT_EQ(writes.count(), 2) << "the agent wrote into the domain in answer";
    EXPECT_EQ(counter.count(), 1);

    // The agent's own choice: spoken once, whatever comes back of its write.
    ASSERT_TRUE(delegate.applyLanguage(QStringLiteral("en")));
    ASSERT_TRUE(other->saveJson(QJsonValue(2), QStringLiteral("test.sentinel")));
    ASSERT_TRUE(waitFor([&] { return sentinels >= 4; }));
    settle();
    EXPECT_EQ(counter.count(), 2);
    EXPECT_EQ(L::preferredLanguage(), std::optional<QString>(QStringLiteral("en")));

    // The other writer's language, stored before the agent's own change is, and heard only after: both are kept.
    record = other->load(RerurPreferences::key, RerurPreferences{});
    record.language = QStringLiteral("pt-BR");
    ASSERT_TRUE(other->save(record, RerurPreferences::key));
    ASSERT_TRUE(delegate.setNotifiesAboutUpdates(true));
    const RerurPreferences both = other->load(RerurPreferences::key, RerurPreferences{});
    EXPECT_EQ(both.language, std::optional<QString>(QStringLiteral("pt-BR")));
    EXPECT_TRUE(both.notifiesAboutUpdates);
    ASSERT_TRUE(waitFor([&] { return L::preferredLanguage() == both.language; }));
    EXPECT_EQ(delegate.model().preferences(), both.validated());
    EXPECT_EQ(counter.count(), 3);
}

// A store that refuses the write: nothing is passed on, the model keeps the stored record and the caller
// learns of the failure.
TEST_F(AgentActionsTest, FailedSaveIsNotShownAsSaved)
{
    f.storeEnabled({QStringLiteral("snap")});
    f.settingsStore = std::make_shared<RefusingStore>(f.store);
    auto& delegate = launch();
    const RerurPreferences before = stored();
    QSignalSpy changed(&delegate.model(), &agent::AppModel::preferencesChanged);
    LogCapture log;
    const auto result = delegate.setKeepsInDock(false, QStringLiteral("notes"));
    EXPECT_FALSE(result);
    EXPECT_EQ(stored(), before);
    EXPECT_EQ(delegate.model().preferences(), before.validated());
    EXPECT_EQ(changed.count(), 0);
}

}  // namespace
}  // namespace qv::test
