#include <csignal>
#include <unistd.h>

#include <QCoro/QCoroTask>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include "BundleFixture.h"
#include "Common/WaitUntil.h"
#include "QuorvelleCore/Satellites/BusSatelliteProcessControl.h"
#include "QuorvelleCore/Satellites/FakeSatelliteInstaller.h"
#include "QuorvelleCore/Satellites/SatelliteInstaller.h"
#include "QvTestPaths.h"

using namespace qv;
using namespace qv::test;
using namespace std::chrono_literals;

namespace {

// A document application with a name of its own for each test, so tests run side by side on one bus.
class SatelliteInstallerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("QV_TEST_SESSION"))
            GTEST_SKIP() << "runs inside scripts/test-session";
        ASSERT_TRUE(m_dir.isValid());
        m_l = locationsIn(m_dir.path());
        m_d = SatelliteDescriptor{QStringLiteral("app.quorvelle.test.p%1n%2").arg(::getpid()).arg(++s_counter),
                                  QStringLiteral("Quorvelle Explorer"),
                                  true,
                                  {},
                                  std::nullopt};
        embed(QStringLiteral("1.0"));
        ASSERT_TRUE(QDir().mkpath(records()));
        qputenv("QV_FAKE_SATELLITE_RECORD", records().toUtf8());
        m_installer = std::make_unique<SatelliteInstaller>(m_l, std::make_shared<BusSatelliteProcessControl>(),
                                                           SatelliteInstaller::Timing{2000ms, 20ms, 120000ms, 20ms});
    }

    void TearDown() override
    {
        // Programs started through the installer run on their own: end them.
        for (const auto& r : events()) {
            if (r.value(QLatin1String("event")).toString() == QLatin1String("launch"))
                ::kill(pid_t(r.value(QLatin1String("pid")).toInteger()), SIGKILL);
        }
        for (auto* p : {&m_manual})
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(5000);
            }
        // A copy whose launch record was not read in time would outlive the test and hold the test runner's
        // output open: end every program started from this test's folders.
        const QString folder = QDir(m_dir.path()).canonicalPath() + u'/';
        const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        for (const QString& entry : entries) {
            bool ok = false;
            const int pid = entry.toInt(&ok);
            if (ok && pid != ::getpid()
                && QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid)).startsWith(folder))
                ::kill(pid_t(pid), SIGKILL);
        }
    }

    void embed(const QString& version)
    {
        copyTestBundle(m_d.embeddedName, m_l.embeddedPath(m_d), m_d.bundleID, version);
    }
    QString records() const { return m_dir.filePath(QStringLiteral("records")); }
    QList<QJsonObject> events() const
    {
        QList<QJsonObject> out;
        QFile f(records() + u'/' + m_d.bundleID + QLatin1String(".jsonl"));
        if (!f.open(QIODevice::ReadOnly))
            return out;
        for (const QByteArray& line : f.readAll().split('\n')) {
            if (!line.isEmpty())
                out.append(json::parse(line)->toObject());
        }
        return out;
    }
    QList<QJsonObject> launches() const
    {
        QList<QJsonObject> out;
        for (const auto& e : events())
            if (e.value(QLatin1String("event")).toString() == QLatin1String("launch"))
                out.append(e);
        return out;
    }
    int count(const char* event) const
    {
        int n = 0;
        for (const auto& e : events())
            n += e.value(QLatin1String("event")).toString() == QLatin1String(event);
        return n;
    }
    QString installedVersion() const
    {
        const auto copy = SatelliteInstaller::installedCopy(m_d, m_l);
        return copy ? copy->version.version : QString();
    }
    bool running() { return m_installer->isProcessRunning(m_d); }
    /// Starts the stand-in by hand (not through the installer), e.g. one that refuses to quit.
    void startManually(const QStringList& extra)
    {
        m_manual.start(qv::test::buildPath(u"tools/qv-fake-satellite/qv-fake-satellite"),
                       QStringList{QStringLiteral("--name"), m_d.bundleID} + extra);
        ASSERT_TRUE(m_manual.waitForReadyRead(20000));
        ASSERT_TRUE(running());
    }

    static inline int s_counter = 0;
    QTemporaryDir m_dir;
    SatelliteLocations m_l;
    SatelliteDescriptor m_d;
    std::unique_ptr<SatelliteInstaller> m_installer;
    QProcess m_manual;
};

SatelliteInstallError error(SatelliteInstallError::Kind kind)
{
    return {kind, QStringLiteral("Quorvelle Explorer")};
}

}  // namespace

TEST_F(SatelliteInstallerTest, UpdateQuitsCopiesAndRelaunchesWithoutActivating)
{
    ASSERT_TRUE(QCoro::waitFor(m_installer->ensureInstalled(m_d)));
    EXPECT_EQ(installedVersion(), QStringLiteral("1.0"));
    EXPECT_FALSE(running());

    ASSERT_TRUE(QCoro::waitFor(m_installer->open(m_d)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return running(); }, 20000));
    // The program may take its bus name before it has written down its launch.
    ASSERT_TRUE(QTest::qWaitFor([&] { return launches().size() == 1; }, 20000));
    EXPECT_EQ(launches()[0].value(QLatin1String("arguments")).toArray(), QJsonArray());
    EXPECT_EQ(launches()[0].value(QLatin1String("activates")).toString(), QStringLiteral("1"));

    // Opening a running application brings it forward; nothing new starts.
    ASSERT_TRUE(QCoro::waitFor(m_installer->open(m_d)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return count("activate") == 1; }, 20000));

    // An up-to-date copy leaves the running application alone.
    ASSERT_TRUE(QCoro::waitFor(m_installer->ensureInstalled(m_d)));
    EXPECT_EQ(count("quit"), 0);

    embed(QStringLiteral("1.1"));
    ASSERT_TRUE(QCoro::waitFor(m_installer->ensureInstalled(m_d)));
    EXPECT_EQ(installedVersion(), QStringLiteral("1.1"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return launches().size() == 2; }, 20000));
    EXPECT_EQ(count("quit"), 1);
    EXPECT_EQ(launches()[1].value(QLatin1String("arguments")).toArray(),
              QJsonArray{QStringLiteral("--qv-restore-windows")});
    EXPECT_EQ(launches()[1].value(QLatin1String("activates")).toString(), QStringLiteral("0"));
}

TEST_F(SatelliteInstallerTest, RefusedQuitDefersTheUpdateUntilTheApplicationEnds)
{
    // The application never quits, so the installer's wait for its end always runs out: a short one, and the
    // refusal it records on its own time is waited for instead.
    m_installer = std::make_unique<SatelliteInstaller>(m_l, std::make_shared<BusSatelliteProcessControl>(),
                                                       SatelliteInstaller::Timing{200ms, 20ms, 120000ms, 20ms});
    ASSERT_TRUE(QCoro::waitFor(m_installer->ensureInstalled(m_d)));
    startManually({QStringLiteral("--refuse-quit")});
    embed(QStringLiteral("2.0"));

    QSignalSpy finished(m_installer.get(), &SatelliteInstaller::deferredUpdateFinished);
    ASSERT_TRUE(QCoro::waitFor(m_installer->ensureInstalled(m_d)));
    EXPECT_EQ(installedVersion(), QStringLiteral("1.0"));
    EXPECT_TRUE(m_installer->hasWaitingDeferredUpdate(m_d.bundleID));
    (void)qv::test::waitUntil([&] { return count("refused") >= 1; });
    EXPECT_EQ(count("refused"), 1);

    // A second call replaces the waiting update; the first one must never install.
    ASSERT_TRUE(QCoro::waitFor(m_installer->ensureInstalled(m_d)));
    EXPECT_TRUE(m_installer->hasWaitingDeferredUpdate(m_d.bundleID));
    (void)qv::test::waitUntil([&] { return count("refused") >= 2; });
    EXPECT_EQ(count("refused"), 2);

    m_manual.terminate();  // the user quits it
    ASSERT_TRUE(finished.wait(30000));
    EXPECT_EQ(finished.first(), (QList<QVariant>{m_d.bundleID, true}));
    EXPECT_EQ(installedVersion(), QStringLiteral("2.0"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return launches().size() == 2; }, 20000));
    EXPECT_EQ(launches()[1].value(QLatin1String("arguments")).toArray(),
              QJsonArray{QStringLiteral("--qv-restore-windows")});
    EXPECT_EQ(launches()[1].value(QLatin1String("activates")).toString(), QStringLiteral("0"));
    EXPECT_FALSE(m_installer->hasWaitingDeferredUpdate(m_d.bundleID));
    // The replaced update ends at its next poll without a word.
    EXPECT_FALSE(finished.wait(500));
    EXPECT_EQ(launches().size(), 2);
}

TEST_F(SatelliteInstallerTest, DisableQuitsAndRemovesEveryCopy)
{
    ASSERT_TRUE(QCoro::waitFor(m_installer->ensureInstalled(m_d)));
    ASSERT_TRUE(SatelliteInstaller::copyBundle(m_l.embeddedPath(m_d), m_l.userPath(m_d), m_d.embeddedName));
    startManually({QStringLiteral("--refuse-quit")});
    EXPECT_EQ(QCoro::waitFor(m_installer->disable(m_d)).error(), error(SatelliteInstallError::Kind::stillRunning));
    EXPECT_TRUE(QFileInfo::exists(m_l.systemPath(m_d)));
    EXPECT_TRUE(QFileInfo::exists(m_l.userPath(m_d)));

    m_manual.kill();
    m_manual.waitForFinished(5000);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !running(); }, 20000));
    ASSERT_TRUE(QCoro::waitFor(m_installer->open(m_d)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return running(); }, 20000));
    ASSERT_TRUE(QCoro::waitFor(m_installer->disable(m_d)));
    EXPECT_FALSE(running());
    EXPECT_FALSE(QFileInfo::exists(m_l.systemPath(m_d)));
    EXPECT_FALSE(QFileInfo::exists(m_l.userPath(m_d)));
    EXPECT_FALSE(QFileInfo::exists(m_l.applicationsFolder + u'/' + m_d.bundleID + QLatin1String(".desktop")));
    EXPECT_TRUE(QFileInfo::exists(m_l.embeddedPath(m_d)));
    ASSERT_TRUE(QCoro::waitFor(m_installer->disable(m_d)));  // nothing left: still fine
}

TEST_F(SatelliteInstallerTest, OpenNeedsAnInstalledCopyAndRepairsADamagedOne)
{
    EXPECT_EQ(QCoro::waitFor(m_installer->open(m_d)).error(), error(SatelliteInstallError::Kind::launchFailed));
    ASSERT_TRUE(QCoro::waitFor(m_installer->ensureInstalled(m_d)));
    QFile::remove(m_l.systemPath(m_d) + QLatin1String("/Contents/bin/quorvelle-explorer"));
    ASSERT_TRUE(QCoro::waitFor(m_installer->open(m_d)));
    EXPECT_TRUE(SatelliteInstaller::isIntact(m_l.systemPath(m_d), m_l.embeddedPath(m_d)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return launches().size() == 1; }, 20000));

    // Without the embedded copy a damaged copy cannot be repaired, and is not started.
    ASSERT_TRUE(QCoro::waitFor(m_installer->disable(m_d)));
    ASSERT_TRUE(QCoro::waitFor(m_installer->ensureInstalled(m_d)));
    QDir(m_l.embeddedPath(m_d)).removeRecursively();
    QFile::remove(m_l.systemPath(m_d) + QLatin1String("/Contents/bin/quorvelle-explorer"));
    EXPECT_EQ(QCoro::waitFor(m_installer->open(m_d)).error(), error(SatelliteInstallError::Kind::launchFailed));
    EXPECT_EQ(QCoro::waitFor(m_installer->ensureInstalled(m_d)).error(),
              error(SatelliteInstallError::Kind::embeddedCopyMissing));
}

TEST_F(SatelliteInstallerTest, EnableOpensOnlyWhatLaunchesOnEnable)
{
    ASSERT_TRUE(QCoro::waitFor(m_installer->enable(m_d)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return launches().size() == 1; }, 20000));
    EXPECT_EQ(launches()[0].value(QLatin1String("activates")).toString(), QStringLiteral("1"));

    ASSERT_TRUE(QCoro::waitFor(m_installer->disable(m_d)));
    m_d.launchesOnEnable = false;
    ASSERT_TRUE(QCoro::waitFor(m_installer->enable(m_d)));
    EXPECT_EQ(installedVersion(), QStringLiteral("1.0"));
    EXPECT_FALSE(running());
}

TEST(FakeSatelliteInstallerTest, RecordsOrFailsWithoutRecording)
{
    FakeSatelliteInstaller fake;
    const auto& d = SatelliteDescriptor::explorer();
    ASSERT_TRUE(QCoro::waitFor(fake.enable(d)));
    EXPECT_EQ(fake.installed, QList<SatelliteDescriptor>{d});
    EXPECT_EQ(fake.opened, QList<SatelliteDescriptor>{d});
    EXPECT_TRUE(fake.isProcessRunning(d));
    ASSERT_TRUE(QCoro::waitFor(fake.disable(d)));
    EXPECT_FALSE(fake.isProcessRunning(d));

    fake.openError = SatelliteInstallError{SatelliteInstallError::Kind::launchFailed, d.embeddedName};
    EXPECT_EQ(QCoro::waitFor(fake.open(d)).error(), *fake.openError);
    EXPECT_EQ(fake.opened.size(), 1);
    EXPECT_FALSE(fake.isProcessRunning(d));
}
