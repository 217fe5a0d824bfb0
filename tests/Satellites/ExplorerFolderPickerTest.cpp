#include <csignal>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "Common/OwnSystemFolder.h"
#include "Common/PrivateBus.h"
#include "QuorvelleCore/Bus/BusNotificationCenter.h"
#include "QuorvelleCore/Bus/SessionKeychain.h"
#include "QuorvelleCore/Bus/SuiteBus.h"
#include "QuorvelleCore/Foundation/Json.h"
#include "QuorvelleCore/Satellites/BusSatelliteProcessControl.h"
#include "QvTestPaths.h"
#include "SatelliteFixture.h"
#include "Satellites/ExplorerFolderPicker.h"
#include "WindowKit/ManualDelayScheduler.h"

namespace qv::satellites {
namespace {

using namespace std::chrono_literals;

const QString kExplorer = QStringLiteral("app.quorvelle.explorer");
const QString kRequest = QStringLiteral(R"({"target":"explorer.startFolder"})");

// The picker against qv-fake-satellite as the explorer, on this test's private bus: what the explorer records, and
// what a verified watcher of the request sees.
class ExplorerFolderPickerTest : public ::testing::Test, public test::XdgFixture {
protected:
    void SetUp() override
    {
        QString problem;
        // "No explorer" must not depend on whether the machine has one installed.
        ASSERT_TRUE(test::useOwnSystemFolder(m_systemFolder, &problem)) << qPrintable(problem);
        ASSERT_TRUE(test::startPrivateSessionBus(&problem)) << qPrintable(problem);
        ASSERT_TRUE(SessionKeychain::rotate());
        ASSERT_TRUE(QDir().mkpath(records()));
        qputenv("QV_FAKE_SATELLITE_RECORD", FileNameCodec::encode(records()));
        m_watcher.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
        m_watcher.start(QVCTL_PATH, {QStringLiteral("notify"), QStringLiteral("watch"),
                                     QString::fromLatin1(explorer::PickFolderRequest::notificationName)});
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return m_watcher.canReadLine() || m_watcher.readAllStandardError().size(); }, 20000));
    }

    void TearDown() override
    {
        for (const QJsonObject& e : events()) {
            if (e.value(QLatin1String("event")).toString() == QLatin1String("launch"))
                ::kill(pid_t(e.value(QLatin1String("pid")).toInteger()), SIGKILL);
        }
        for (QProcess* p : {&m_watcher, &m_explorer}) {
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(5000);
            }
        }
        // The next test's explorer must find the name free.
        ASSERT_TRUE(QTest::qWaitFor([] { return !SuiteBus::isRunning(kExplorer); }, 20000));
        qunsetenv("QV_FAKE_SATELLITE_RECORD");
    }

    ExplorerFolderPicker::Services services()
    {
        return {locations(),
                std::make_shared<BusSatelliteProcessControl>(),
                m_delays,
                SignedChannel::rerur(),
                &SuiteBus::isRunning,
                &SuiteBus::activate};
    }

    QString records() const { return folders.root() + QLatin1String("/records"); }
    QList<QJsonObject> events(const char* kind = nullptr) const
    {
        QList<QJsonObject> out;
        QFile f(records() + u'/' + kExplorer + QLatin1String(".jsonl"));
        if (!f.open(QIODevice::ReadOnly))
            return out;
        for (const QByteArray& line : f.readAll().split('\n')) {
            if (line.isEmpty())
                continue;
            const QJsonObject e = json::parse(line)->toObject();
            if (!kind || e.value(QLatin1String("event")).toString() == QLatin1String(kind))
                out.append(e);
        }
        return out;
    }

    /// Every request the watcher verified up to now: a marker posted after them on the same connection comes last.
    QStringList requestsSoFar()
    {
        const QString marker = QStringLiteral("mark%1").arg(++m_marks);
        EXPECT_TRUE(SignedChannel::rerur().post(QString::fromLatin1(explorer::PickFolderRequest::notificationName),
                                                {{QStringLiteral("target"), marker}}));
        const QString markerLine = QStringLiteral(R"({"target":"%1"})").arg(marker);
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                while (m_watcher.canReadLine())
                    m_lines.append(QString::fromUtf8(m_watcher.readLine()).trimmed());
                return m_lines.contains(markerLine);
            },
            20000));
        QStringList requests;
        while (!m_lines.isEmpty()) {
            const QString line = m_lines.takeFirst();
            if (line == markerLine)
                break;
            if (!line.contains(QLatin1String("\"mark")))
                requests.append(line);
        }
        return requests;
    }

    void startExplorer()
    {
        m_explorer.start(test::buildPath(u"tools/qv-fake-satellite/qv-fake-satellite"),
                         {QStringLiteral("--name"), kExplorer});
        ASSERT_TRUE(m_explorer.waitForReadyRead(20000));
        ASSERT_TRUE(SuiteBus::isRunning(kExplorer));
    }

    std::shared_ptr<windowkit::ManualDelayScheduler> m_delays = std::make_shared<windowkit::ManualDelayScheduler>();
    QTemporaryDir m_systemFolder;
    QProcess m_watcher;
    QProcess m_explorer;
    QStringList m_lines;
    int m_marks = 0;
};

TEST_F(ExplorerFolderPickerTest, ARunningExplorerGetsTheRequestAndComesForward)
{
    startExplorer();
    int failures = 0;
    ExplorerFolderPicker picker(services());
    picker.request(ExplorerFolderPicker::Target::startFolder, kExplorer, [&] { ++failures; });

    EXPECT_EQ(requestsSoFar(), QStringList{kRequest});
    ASSERT_TRUE(QTest::qWaitFor([&] { return events("activate").size() == 1; }, 20000));
    EXPECT_EQ(events("launch").size(), 1);  // its own start only
    EXPECT_EQ(m_delays->pendingCount(), 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(failures, 0);
}

TEST_F(ExplorerFolderPickerTest, AnInstalledExplorerIsStartedWithTheRequestThenNotified)
{
    installSatellite(SatelliteDescriptor::explorer());
    int failures = 0;
    ExplorerFolderPicker picker(services());
    picker.request(ExplorerFolderPicker::Target::startFolder, kExplorer, [&] { ++failures; });

    ASSERT_TRUE(QTest::qWaitFor([&] { return events("launch").size() == 1; }, 20000));
    const QJsonObject launch = events("launch").first();
    EXPECT_EQ(launch.value(QLatin1String("arguments")).toArray(),
              (QJsonArray{QStringLiteral("--pick-folder"), QStringLiteral("explorer.startFolder")}));
    EXPECT_EQ(launch.value(QLatin1String("activates")).toString(), QStringLiteral("1"));

    m_delays->advance(799ms);
    EXPECT_EQ(requestsSoFar(), QStringList{});
    m_delays->advance(1ms);
    EXPECT_EQ(requestsSoFar(), QStringList{kRequest});
    EXPECT_EQ(m_delays->pendingCount(), 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(failures, 0);
}

// A picker that goes while the notification waits sends it then: the explorer it started still hears it.
TEST_F(ExplorerFolderPickerTest, AWaitingNotificationIsPostedWhenThePickerGoes)
{
    installSatellite(SatelliteDescriptor::explorer());
    {
        ExplorerFolderPicker picker(services());
        picker.request(ExplorerFolderPicker::Target::startFolder, kExplorer, [] { FAIL() << "no failure expected"; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return events("launch").size() == 1; }, 20000));
        EXPECT_EQ(m_delays->pendingCount(), 1);
    }
    EXPECT_EQ(m_delays->pendingCount(), 0);
    EXPECT_EQ(requestsSoFar(), QStringList{kRequest});
}

TEST_F(ExplorerFolderPickerTest, NoInstalledExplorerFailsBeforeTheRequestReturns)
{
    int failures = 0;
    ExplorerFolderPicker picker(services());
    picker.request(ExplorerFolderPicker::Target::startFolder, kExplorer, [&] { ++failures; });
    EXPECT_EQ(failures, 1);
    EXPECT_EQ(m_delays->pendingCount(), 0);
    EXPECT_EQ(requestsSoFar(), QStringList{});
    EXPECT_EQ(failures, 1);
    EXPECT_TRUE(events().isEmpty());
}

TEST_F(ExplorerFolderPickerTest, AStartThatFailsFailsOnceOnTheNextTurn)
{
    installSatellite(SatelliteDescriptor::explorer());
    const QString executable =
        locations().userPath(SatelliteDescriptor::explorer()) + QLatin1String("/Contents/bin/quorvelle-explorer");
    ASSERT_TRUE(QFile::setPermissions(executable, QFile::ReadOwner | QFile::WriteOwner));
    int failures = 0;
    ExplorerFolderPicker picker(services());
    picker.request(ExplorerFolderPicker::Target::startFolder, kExplorer, [&] { ++failures; });
    EXPECT_EQ(failures, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return failures > 0; }, 20000));
    EXPECT_EQ(m_delays->pendingCount(), 0);
    EXPECT_EQ(requestsSoFar(), QStringList{});
    EXPECT_EQ(failures, 1);
    EXPECT_TRUE(events().isEmpty());
}

// qvctl's verb: "failure" without an explorer; with a running one, the verified request.
TEST_F(ExplorerFolderPickerTest, TheCommandLineVerb)
{
    const auto none =
        test::runProgram(QVCTL_PATH, {QStringLiteral("satellites"), QStringLiteral("pick-folder")}, environment());
    EXPECT_EQ(none.exitCode, 1);
    EXPECT_EQ(none.out, QStringLiteral("failure\n"));

    startExplorer();
    const auto running =
        test::runProgram(QVCTL_PATH, {QStringLiteral("satellites"), QStringLiteral("pick-folder")}, environment());
    EXPECT_EQ(running.exitCode, 0);
    EXPECT_EQ(running.out, QString());
    EXPECT_EQ(requestsSoFar(), QStringList{kRequest});
    ASSERT_TRUE(QTest::qWaitFor([&] { return events("activate").size() == 1; }, 20000));
}

}  // namespace
}  // namespace qv::satellites
