#include <csignal>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include "Common/PrivateBus.h"
#include "ExplorerCore/TrashAccess.h"
#include "QuorvelleCore/Bus/SessionKeychain.h"
#include "QuorvelleCore/Bus/SuiteBus.h"
#include "QuorvelleCore/Foundation/Json.h"
#include "QuorvelleCore/Satellites/BusSatelliteProcessControl.h"
#include "QuorvelleCore/Satellites/FakeSatelliteInstaller.h"
#include "QuorvelleCore/Settings/PreferencesChanged.h"
#include "QvTestPaths.h"
#include "SatelliteFixture.h"
#include "SatellitePaneFixture.h"
#include "Satellites/ExplorerFolderPicker.h"
#include "Satellites/ExplorerModule.h"
#include "Satellites/ExplorerPane.h"
#include "WindowKit/ManualDelayScheduler.h"

namespace qv::satellites::test {
namespace {

const QString kExplorer = QStringLiteral("app.quorvelle.explorer");
const QString kRequest = QStringLiteral(R"({"target":"explorer.startFolder"})");

// The explorer page with its module on, the stand-in satellite owning the explorer's name on this test's private
// bus, and a verified watcher of the pick-folder request.
class ExplorerPaneBusTest : public ::testing::Test, public qv::test::XdgFixture {
protected:
    void SetUp() override
    {
        if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
            GTEST_SKIP() << "needs widgets";
        QString problem;
        ASSERT_TRUE(qv::test::startPrivateSessionBus(&problem)) << qPrintable(problem);
        ASSERT_TRUE(SessionKeychain::rotate());
        for (auto [watcher, name] : {std::pair{&m_watcher, explorer::PickFolderRequest::notificationName},
                                     std::pair{&m_probeWatcher, explorer::TrashAccess::probeRequestNotificationName}}) {
            watcher->start(QVCTL_PATH, {QStringLiteral("notify"), QStringLiteral("watch"), QString::fromLatin1(name)});
            ASSERT_TRUE(QTest::qWaitFor(
                [&] { return watcher->canReadLine() || watcher->readAllStandardError().size(); }, 20000));
        }
        m_explorer.start(qv::test::buildPath(u"tools/qv-fake-satellite/qv-fake-satellite"),
                         {QStringLiteral("--name"), kExplorer});
        ASSERT_TRUE(m_explorer.waitForReadyRead(20000));
        ASSERT_TRUE(SuiteBus::isRunning(kExplorer));
    }
    void TearDown() override
    {
        for (QProcess* p : {&m_watcher, &m_probeWatcher, &m_explorer}) {
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(5000);
            }
        }
        if (qobject_cast<QApplication*>(QCoreApplication::instance()))
            EXPECT_TRUE(QTest::qWaitFor([] { return !SuiteBus::isRunning(kExplorer); }, 20000));
    }

    /// Every request the watcher verified up to now: a marker posted after them comes last.
    QStringList requestsSoFar() { return verifiedSoFar(m_watcher, explorer::PickFolderRequest::notificationName); }
    QStringList verifiedSoFar(QProcess& watcher, const char* name)
    {
        const QString marker = QStringLiteral(R"({"target":"mark"})");
        EXPECT_TRUE(SignedChannel::rerur().post(QString::fromLatin1(name),
                                                {{QStringLiteral("target"), QStringLiteral("mark")}}));
        QStringList lines;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                while (watcher.canReadLine())
                    lines.append(QString::fromUtf8(watcher.readLine()).trimmed());
                return lines.contains(marker);
            },
            20000));
        lines.removeAll(marker);
        return lines;
    }

    QProcess m_watcher;
    QProcess m_probeWatcher;
    QProcess m_explorer;
};

TEST_F(ExplorerPaneBusTest, WithTheModuleOnTheRunningExplorerPicksAndNoDialogOpens)
{
    SettingsStore store(std::make_shared<SharedMemoryStore>(), PreferencesChanged::notificationName,
                        SignedChannel::rerur());
    ExplorerFolderPicker picker({locations(), std::make_shared<BusSatelliteProcessControl>(),
                                 std::make_shared<windowkit::ManualDelayScheduler>(), SignedChannel::rerur(),
                                 &SuiteBus::isRunning, &SuiteBus::activate});
    ExplorerModule module(
        std::make_shared<FakeSatelliteInstaller>(), store, [] {},
        [&picker](const QString& bundleID, std::function<void()> onFailure) {
            picker.request(ExplorerFolderPicker::Target::startFolder, bundleID, std::move(onFailure));
        });
    ASSERT_TRUE(module.start());
    ScriptedChooser chooser;
    ExplorerPane pane(module.pane(), {}, chooser);

    auto* choose = pane.findChild<QPushButton*>(QStringLiteral("explorer.pane.startFolder.choose"));
    ASSERT_NE(choose, nullptr);
    choose->click();
    EXPECT_EQ(requestsSoFar(), QStringList{kRequest});
    QCoreApplication::processEvents();
    EXPECT_TRUE(chooser.starts.isEmpty());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    module.stop();
}

// The agent's trash probe is a signed notice that a verifying watcher, as the explorer is, accepts.
TEST_F(ExplorerPaneBusTest, TheTrashProbeReachesAVerifyingWatcher)
{
    ExplorerModule::rerurTrashProbe();
    EXPECT_EQ(verifiedSoFar(m_probeWatcher, explorer::TrashAccess::probeRequestNotificationName),
              QStringList{QStringLiteral("{}")});
}

}  // namespace
}  // namespace qv::satellites::test
