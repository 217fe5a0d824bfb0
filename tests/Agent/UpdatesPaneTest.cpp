#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>

#include "Agent/AppModel.h"
#include "Agent/FakeUpdateEngine.h"
#include "Agent/PreferencesWindow.h"
#include "Agent/UpdatesPane.h"
#include "AgentFixture.h"
#include "Common/LogCapture.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleCore/PrivateSessionBus.h"
#include "QuorvelleCore/Satellites/BundleVersion.h"
#include "QuorvelleCore/Settings/RerurPreferences.h"
#include "QuorvelleCore/Settings/UserDefaults.h"
#include "QvTestPaths.h"

namespace qv::test {
namespace {

using agent::AppDelegate;
using agent::UpdateController;

/// The delegate with an update controller over the fake engine in a domain of the test's own, English texts.
class UpdatesPaneTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
            GTEST_SKIP() << "needs widgets";
        L::setPreferredLanguage(QStringLiteral("en"));
        ASSERT_TRUE(folder.isValid());
        defaults = UserDefaults::open(UserDefaults::rerurDomain, folder.path());
        f.updates = [this](agent::UpdateNoticePosting* notifier, windowkit::DelayScheduler* scheduler) {
            UpdateController::Environment env;
            env.notifier = notifier;
            env.defaults = defaults;
            env.runningVersion = QStringLiteral("1.0");
            env.runsFromInstalledLocation = [] { return true; };
            env.feedAddress = QStringLiteral("https://updates.invalid/feed");
            env.publicKey = withEngine ? QStringLiteral("key") : QString();
            env.makeEngine = [this]() -> std::unique_ptr<agent::UpdateEngine> {
                auto e = std::make_unique<agent::FakeUpdateEngine>();
                e->canCheck = engineCanCheck;
                e->lastCheck = lastCheck;
                engine = e.get();
                return e;
            };
            env.scheduler = scheduler;
            if (!realWindowsAndProcesses) {
                env.hasOpenWindow = [this] { return windowOpen; };
                env.isAlive = [](qint32, const QString&) { return true; };
            }
            return env;
        };
    }
    void TearDown() override { L::setPreferredLanguage(std::nullopt); }

    AppDelegate& launch(bool automatic = true)
    {
        f.storeEnabled({});
        RerurPreferences p = f.writer().load(RerurPreferences::key, RerurPreferences{});
        p.installsUpdatesAutomatically = automatic;
        EXPECT_TRUE(f.writer().save(p, RerurPreferences::key));
        energy = std::make_shared<ActionFakeModule>(QStringLiteral("energy"), ModuleKind::builtIn, false);
        auto& delegate = f.build({moduleFactory(QStringLiteral("energy"), energy)});
        delegate.applicationDidFinishLaunching();
        return delegate;
    }
    QString text(const QWidget& root, const QString& name) const
    {
        auto* label = root.findChild<QLabel*>(name);
        return label ? label->text() : QStringLiteral("(none)");
    }
    static QString tr(const char* key) { return L::string(QString::fromLatin1(key)); }

    AgentFixture f;
    QTemporaryDir folder;
    std::shared_ptr<UserDefaults> defaults;
    std::shared_ptr<ActionFakeModule> energy;
    agent::FakeUpdateEngine* engine = nullptr;
    bool withEngine = true;
    bool engineCanCheck = true;
    bool windowOpen = false;
    /// The agent's own windows and the bus names' owners decide instead of the test.
    bool realWindowsAndProcesses = false;
    std::optional<WallClock::time_point> lastCheck;
};

// Without an engine the second part is the unavailable note alone; the switches still work, and the notice
// note follows the automatic switch at once.
TEST_F(UpdatesPaneTest, UnavailableWithoutAnEngineSwitchesStillWork)
{
    withEngine = false;
    auto& delegate = launch();
    agent::UpdatesPane pane(delegate);
    EXPECT_FALSE(delegate.updates().isAvailable());
    EXPECT_EQ(text(pane, QStringLiteral("prefs.updates.unavailable")), tr("prefs.updates.unavailable"));
    EXPECT_EQ(pane.findChild<QWidget*>(QStringLiteral("prefs.updates.status")), nullptr);
    EXPECT_EQ(pane.findChild<QWidget*>(QStringLiteral("prefs.updates.checkNow")), nullptr);
    EXPECT_EQ(text(pane, QStringLiteral("prefs.updates.notify.note")), tr("prefs.updates.notify.note.automatic"));

    pane.findChild<QCheckBox*>(QStringLiteral("prefs.updates.automatic"))->click();
    EXPECT_FALSE(f.writer().load(RerurPreferences::key, RerurPreferences{}).installsUpdatesAutomatically);
    EXPECT_EQ(text(pane, QStringLiteral("prefs.updates.notify.note")), tr("prefs.updates.notify.note.manual"));
    EXPECT_FALSE(pane.findChild<QCheckBox*>(QStringLiteral("prefs.updates.automatic"))->isChecked());
    pane.findChild<QCheckBox*>(QStringLiteral("prefs.updates.notify"))->click();
    EXPECT_FALSE(f.writer().load(RerurPreferences::key, RerurPreferences{}).notifiesAboutUpdates);
    for (QWidget* control : pane.findChildren<QWidget*>()) {
        if (!qobject_cast<QAbstractButton*>(control))
            continue;
        EXPECT_FALSE(control->objectName().isEmpty());
        EXPECT_FALSE(control->accessibleName().isEmpty()) << control->objectName().toStdString();
    }
}

// The status text and the install button for each status.
TEST_F(UpdatesPaneTest, StatusTextsAndTheInstallButton)
{
    const QString running = BundleVersion::current().version;
    struct Case {
        const char* name;
        std::function<void(UpdateController&)> drive;
        QString text;
        const char* button;  // null: none
        bool enabled;
    };
    const Case cases[] = {
        {"unknown", [](UpdateController&) {}, tr("prefs.updates.status.unknown").arg(running), nullptr, false},
        {"checking", [](UpdateController& c) { c.userInitiatedCheckBegan(); }, tr("prefs.updates.status.checking"),
         nullptr, false},
        {"up to date", [](UpdateController& c) { c.didNotFindUpdate(); },
         tr("prefs.updates.status.upToDate").arg(running), nullptr, false},
        {"failed",
         [](UpdateController& c) {
             c.updaterError({1, QStringLiteral("x")}, {});
         },
         tr("prefs.updates.status.failed"), nullptr, false},
        {"available",
         [](UpdateController& c) {
             c.updateFound({QStringLiteral("1.2")}, {true, false}, {});
         },
         tr("prefs.updates.status.available").arg(QStringLiteral("1.2")), "prefs.updates.install", true},
        {"downloading",
         [](UpdateController& c) {
             c.didFindValidUpdate({QStringLiteral("1.3")});
             c.downloadStarted();
         },
         tr("prefs.updates.status.downloading").arg(QStringLiteral("1.3")), nullptr, false},
        {"ready, held by a window only",
         [this](UpdateController& c) {
             windowOpen = true;
             c.willInstallOnQuit({QStringLiteral("1.4")}, [] {});
         },
         tr("prefs.updates.status.ready").arg(QStringLiteral("1.4")), "prefs.updates.installNow", true},
        {"ready, held by the lid-closed hold",
         [this](UpdateController& c) {
             energy->holdingLidClosed = true;
             c.willInstallOnQuit({QStringLiteral("1.4")}, [] {});
         },
         tr("prefs.updates.status.ready").arg(QStringLiteral("1.4")), "prefs.updates.installNow", false},
        {"installing", [](UpdateController& c) { c.willInstallOnQuit({QStringLiteral("1.5")}, [] {}); },
         tr("prefs.updates.status.installing").arg(QStringLiteral("1.5")), nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        windowOpen = false;
        for (const QString& key : {UpdateController::lastRunVersionKey, UpdateController::installingVersionKey,
                                   UpdateController::availableVersionKey, UpdateController::notifiedVersionKey})
            ASSERT_TRUE(defaults->setObject(std::nullopt, key));
        auto& delegate = launch(false);
        energy->holdingLidClosed = false;
        agent::UpdatesPane pane(delegate);
        ASSERT_TRUE(delegate.updates().isAvailable());
        LogCapture failures;
        c.drive(delegate.updates());
        EXPECT_EQ(text(pane, QStringLiteral("prefs.updates.status")), c.text);
        auto* install = pane.findChild<QPushButton*>(QStringLiteral("prefs.updates.install"));
        if (!c.button) {
            EXPECT_EQ(install, nullptr);
            continue;
        }
        ASSERT_NE(install, nullptr);
        EXPECT_EQ(install->text(), tr(c.button));
        EXPECT_EQ(install->isEnabled(), c.enabled);
    }
}

// What holds a ready update: the paint program (named by its id while it does not run), the explorer's file
// operation and the lid-closed hold, each with its note and in that order; the button is off while any holds.
TEST_F(UpdatesPaneTest, WaitingNotes)
{
    auto& delegate = launch(false);
    agent::UpdatesPane pane(delegate);
    UnsavedWorkLedger::record(true, UnsavedWorkLedger::explorerBundleID, 4242, *defaults);
    UnsavedWorkLedger::record(true, QStringLiteral("app.quorvelle.paint"), 4243, *defaults);
    energy->holdingLidClosed = true;
    delegate.updates().willInstallOnQuit({QStringLiteral("2.0")}, [] {});
    EXPECT_EQ(text(pane, QStringLiteral("prefs.updates.waiting")),
              tr("prefs.updates.waiting").arg(QStringLiteral("app.quorvelle.paint")));
    EXPECT_EQ(text(pane, QStringLiteral("prefs.updates.waitingFileOperation")),
              tr("prefs.updates.waitingFileOperation").arg(UnsavedWorkLedger::explorerBundleID));
    EXPECT_EQ(text(pane, QStringLiteral("prefs.updates.waitingEnergy")), tr("prefs.updates.waitingEnergy"));
    EXPECT_FALSE(pane.findChild<QPushButton*>(QStringLiteral("prefs.updates.install"))->isEnabled());
    const auto notes = pane.findChildren<QLabel*>();
    QStringList order;
    for (QLabel* label : notes)
        if (label->objectName().startsWith(QLatin1String("prefs.updates.waiting")))
            order << label->objectName();
    EXPECT_EQ(order, (QStringList{"prefs.updates.waiting", "prefs.updates.waitingFileOperation",
                                  "prefs.updates.waitingEnergy"}));

    // Only the explorer and no hold: only its note.
    UnsavedWorkLedger::record(false, QStringLiteral("app.quorvelle.paint"), 4243, *defaults);
    energy->holdingLidClosed = false;
    delegate.updates().willInstallOnQuit({QStringLiteral("2.0")}, [] {});
    EXPECT_EQ(pane.findChild<QLabel*>(QStringLiteral("prefs.updates.waiting")), nullptr);
    EXPECT_NE(pane.findChild<QLabel*>(QStringLiteral("prefs.updates.waitingFileOperation")), nullptr);
    EXPECT_EQ(pane.findChild<QLabel*>(QStringLiteral("prefs.updates.waitingEnergy")), nullptr);
}

// The last check line and the check button.
TEST_F(UpdatesPaneTest, LastCheckAndCheckButton)
{
    engineCanCheck = false;
    auto& delegate = launch();
    agent::UpdatesPane pane(delegate);
    EXPECT_EQ(text(pane, QStringLiteral("prefs.updates.lastCheck")), tr("prefs.updates.neverChecked"));
    auto* check = pane.findChild<QPushButton*>(QStringLiteral("prefs.updates.checkNow"));
    ASSERT_NE(check, nullptr);
    EXPECT_FALSE(check->isEnabled());

    ASSERT_NE(engine, nullptr);
    engine->canCheck = true;
    engine->lastCheck = WallClock::time_point(std::chrono::seconds(1'700'000'000));
    delegate.updates().didFinishCycle(std::nullopt);
    const QString last = text(pane, QStringLiteral("prefs.updates.lastCheck"));
    EXPECT_TRUE(last.startsWith(tr("prefs.updates.lastCheck").arg(QString()))) << last.toStdString();
    EXPECT_NE(last, tr("prefs.updates.neverChecked"));
    check = pane.findChild<QPushButton*>(QStringLiteral("prefs.updates.checkNow"));
    ASSERT_TRUE(check->isEnabled());
    check->click();
    EXPECT_EQ(engine->userChecks, 1);
}

// The preferences window's Updates section shows the pane.
TEST_F(UpdatesPaneTest, PreferencesWindowShowsThePane)
{
    withEngine = false;
    auto& delegate = launch();
    delegate.showPreferences(agent::PreferencesSection::updates());
    ASSERT_NE(delegate.preferencesWindow(), nullptr);
    EXPECT_NE(delegate.preferencesWindow()->window()->findChild<agent::UpdatesPane*>(), nullptr);
    delegate.preferencesWindow()->window()->close();
}

/// The same over the test's own session bus, where a stand-in explorer owns its name.
class UpdateBlockersSessionTest : public UpdatesPaneTest {
protected:
    void SetUp() override
    {
        QString problem;
        ASSERT_TRUE(startPrivateSessionBus(&problem)) << problem.toStdString();
        UpdatesPaneTest::SetUp();
        realWindowsAndProcesses = true;
    }
    /// A stand-in explorer that owns the explorer's name; null when it did not come up.
    std::unique_ptr<QProcess> startExplorer()
    {
        auto explorer = std::make_unique<QProcess>();
        explorer->start(QV_FAKE_SATELLITE_PATH,
                        {QStringLiteral("--name"), UnsavedWorkLedger::explorerBundleID});
        QByteArray said;
        const bool ready = explorer->waitForStarted(30000) && [&] {
            while (explorer->waitForReadyRead(30000)) {
                said += explorer->readAllStandardOutput();
                if (said.contains("ready"))
                    return true;
            }
            return false;
        }();
        return ready ? std::move(explorer) : nullptr;
    }
};

// A file operation of the running explorer holds a ready install and starts the retry timer; evaluating again
// makes no second timer; once the explorer has ended, the next firing installs.
TEST_F(UpdateBlockersSessionTest, ExplorerFileOperationHoldsTheInstall)
{
    auto& delegate = launch(false);
    auto explorer = startExplorer();
    ASSERT_NE(explorer, nullptr);
    UnsavedWorkLedger::record(true, UnsavedWorkLedger::explorerBundleID, qint32(explorer->processId()), *defaults);
    UpdateController& updates = delegate.updates();
    int installs = 0;
    updates.willInstallOnQuit({QStringLiteral("3.0")}, [&installs] { ++installs; });
    EXPECT_EQ(updates.blockers(), QList<UpdateInstallBlocker>{
                                      UpdateInstallBlocker::satelliteUnsavedWork(UnsavedWorkLedger::explorerBundleID)});
    EXPECT_TRUE(updates.isRetryTimerRunning());
    const qsizetype pending = f.windows.scheduler().pendingCount();
    updates.installNow();
    EXPECT_EQ(f.windows.scheduler().pendingCount(), pending);
    EXPECT_EQ(installs, 0);
    // The pane names the running explorer.
    agent::UpdatesPane pane(delegate);
    EXPECT_EQ(text(pane, QStringLiteral("prefs.updates.waitingFileOperation")),
              tr("prefs.updates.waitingFileOperation")
                  .arg(UpdateController::displayName(UnsavedWorkLedger::explorerBundleID)));
    EXPECT_NE(UpdateController::displayName(UnsavedWorkLedger::explorerBundleID), UnsavedWorkLedger::explorerBundleID);

    explorer->write("quit\n");
    ASSERT_TRUE(explorer->waitForFinished(30000));
    // The entry stays behind: a pid whose name has no owner holds nothing.
    f.windows.scheduler().advance(UpdateController::retryInterval);
    EXPECT_EQ(installs, 1);
    EXPECT_TRUE(updates.blockers().isEmpty());
    EXPECT_FALSE(updates.isRetryTimerRunning());
    EXPECT_EQ(updates.status(), agent::UpdateStatus::installing(QStringLiteral("3.0")));
}

// An open preferences window holds the install until it closes, unless the user asked for it.
TEST_F(UpdateBlockersSessionTest, OpenPreferencesWindowHoldsUnlessRequested)
{
    auto& delegate = launch(false);
    UpdateController& updates = delegate.updates();
    delegate.showPreferences(agent::PreferencesSection::general());
    ASSERT_TRUE(delegate.preferencesWindow()->window()->isVisible());
    int installs = 0;
    updates.willInstallOnQuit({QStringLiteral("3.0")}, [&installs] { ++installs; });
    EXPECT_EQ(installs, 0);
    EXPECT_TRUE(updates.blockers().isEmpty());
    EXPECT_TRUE(updates.isRetryTimerRunning());
    delegate.preferencesWindow()->window()->close();
    f.windows.scheduler().advance(UpdateController::retryInterval);
    EXPECT_EQ(installs, 1);

    delegate.showPreferences(agent::PreferencesSection::general());
    updates.willInstallOnQuit({QStringLiteral("3.1")}, [&installs] { ++installs; });
    EXPECT_EQ(installs, 1);
    updates.installNow();
    EXPECT_EQ(installs, 2);
    EXPECT_FALSE(updates.isRetryTimerRunning());
    delegate.preferencesWindow()->window()->close();
}

}  // namespace
}  // namespace qv::test
