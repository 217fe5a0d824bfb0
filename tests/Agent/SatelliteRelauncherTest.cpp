#include <csignal>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "Agent/AppModel.h"
#include "Agent/SatelliteRelauncher.h"
#include "AgentFixture.h"
#include "Common/LogCapture.h"
#include "Common/OwnSystemFolder.h"
#include "Common/WaitUntil.h"
#include "Platform/FileNameCodec.h"
#include "QuorvelleCore/BundleFixture.h"
#include "QuorvelleCore/Foundation/Json.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleCore/PrivateSessionBus.h"
#include "QuorvelleCore/Satellites/ApplicationBundle.h"
#include "QuorvelleCore/Satellites/BusSatelliteProcessControl.h"
#include "QuorvelleCore/Satellites/SatelliteDescriptor.h"
#include "QvTestPaths.h"
#include "WindowKit/ManualDelayScheduler.h"

namespace qv::test {
namespace {

using namespace std::chrono_literals;
using agent::SatelliteRelauncher;

bool waitForRelaunch(FunctionRef<bool()> done, int ms = 15000)
{
    return waitUntil(done, std::chrono::milliseconds(ms));
}

// Fake document applications installed as the user's copies of the editor and the paint program, on a bus of
// this test's own, with a manual clock for the give-up.
class SatelliteRelauncherTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("QV_TEST_SESSION"))
            GTEST_SKIP() << "runs inside scripts/test-session";
        QString problem;
        ASSERT_TRUE(startPrivateSessionBus(&problem)) << problem.toStdString();
        // qvctl looks for the applications in the system's folder too: one the machine has installed would be
        // relaunched instead of the test's.
        ASSERT_TRUE(test::useOwnSystemFolder(systemFolder, &problem)) << problem.toStdString();
        locations = locationsIn(dir.path());
        for (const SatelliteDescriptor* d : {&SatelliteDescriptor::notes(), &SatelliteDescriptor::paint()})
            copyTestBundle(d->embeddedName, locations.userPath(*d), d->bundleID, QStringLiteral("1.0"));
        ASSERT_TRUE(QDir().mkpath(records()));
        qputenv("QV_FAKE_SATELLITE_RECORD", qv::FileNameCodec::encode(records()));
    }

    void TearDown() override
    {
        // The relaunched copies run on their own.
        for (const QString& id : {SatelliteDescriptor::notes().bundleID, SatelliteDescriptor::paint().bundleID})
            for (const QJsonObject& launch : launches(id))
                ::kill(pid_t(launch.value(QLatin1String("pid")).toInteger()), SIGKILL);
        for (auto& p : started)
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(5000);
            }
        qunsetenv("QV_FAKE_SATELLITE_RECORD");
    }

    QString records() const { return dir.filePath(QStringLiteral("records")); }
    QList<QJsonObject> events(const QString& bundleID) const
    {
        QList<QJsonObject> out;
        QFile file(records() + u'/' + bundleID + QLatin1String(".jsonl"));
        if (!file.open(QIODevice::ReadOnly))
            return out;
        for (const QByteArray& line : file.readAll().split('\n'))
            if (!line.isEmpty())
                out.append(json::parse(line)->toObject());
        return out;
    }
    QList<QJsonObject> launches(const QString& bundleID) const
    {
        QList<QJsonObject> out;
        for (const QJsonObject& e : events(bundleID))
            if (e.value(QLatin1String("event")).toString() == QLatin1String("launch"))
                out.append(e);
        return out;
    }
    int count(const QString& bundleID, const char* event) const
    {
        int n = 0;
        for (const QJsonObject& e : events(bundleID))
            n += e.value(QLatin1String("event")).toString() == QLatin1String(event);
        return n;
    }

    /// Starts the installed copy of `d` and waits until it owns its name.
    QProcess* start(const SatelliteDescriptor& d, QStringList arguments = {})
    {
        auto process = std::make_unique<QProcess>();
        const auto executable = ApplicationBundle{locations.userPath(d)}.executablePath();
        EXPECT_TRUE(executable.has_value());
        process->start(executable.value_or(QString()), arguments);
        EXPECT_TRUE(process->waitForStarted(10000));
        EXPECT_TRUE(waitForRelaunch(
            [&] { return process->readAllStandardOutput().contains("ready") || launches(d.bundleID).size() > 0; }));
        started.push_back(std::move(process));
        return started.back().get();
    }

    SatelliteRelauncher::Environment environment()
    {
        SatelliteRelauncher::Environment e;
        e.processes = std::make_shared<BusSatelliteProcessControl>();
        e.locations = locations;
        e.bundleIDs = {SatelliteDescriptor::notes().bundleID, SatelliteDescriptor::paint().bundleID};
        e.scheduler = scheduler;
        e.offer = [this](QWidget* host, std::function<void(bool)> answer) {
            offers.append(host);
            answer(answerNow);
        };
        e.notReopened = [this](const QString& text) { alerts.append(text); };
        return e;
    }

    QTemporaryDir systemFolder;
    QTemporaryDir dir;
    SatelliteLocations locations;
    std::vector<std::unique_ptr<QProcess>> started;
    std::shared_ptr<windowkit::ManualDelayScheduler> scheduler = std::make_shared<windowkit::ManualDelayScheduler>();
    bool answerNow = true;
    QList<QWidget*> offers;
    QStringList alerts;
};

// Nothing running: no question at all. "Later": nothing is quit or awaited.
TEST_F(SatelliteRelauncherTest, NoOfferWithoutSatellitesAndLaterQuitsNothing)
{
    SatelliteRelauncher relauncher(environment());
    EXPECT_TRUE(relauncher.runningSatellites().isEmpty());
    relauncher.offerRelaunch(relauncher.runningSatellites(), nullptr);
    EXPECT_TRUE(offers.isEmpty());

    start(SatelliteDescriptor::notes());
    answerNow = false;
    const auto running = relauncher.runningSatellites();
    ASSERT_EQ(running.size(), 1);
    EXPECT_EQ(running[0].name, QStringLiteral("Quorvelle Notes"));
    EXPECT_EQ(running[0].bundle, std::optional<QString>(locations.userPath(SatelliteDescriptor::notes())));
    relauncher.offerRelaunch(running, nullptr);
    EXPECT_EQ(offers.size(), 1);
    EXPECT_FALSE(relauncher.isObserving());
    QCoreApplication::processEvents();
    EXPECT_EQ(count(SatelliteDescriptor::notes().bundleID, "quit"), 0);
}

// "Now": the satellite is asked to quit, exits, and its new instance gets exactly the restore argument and is
// not brought to the front. The log names the process that was started.
TEST_F(SatelliteRelauncherTest, NowRelaunchesWithTheRestoreArgument)
{
    const QString id = SatelliteDescriptor::notes().bundleID;
    start(SatelliteDescriptor::notes());
    SatelliteRelauncher relauncher(environment());
    QSignalSpy relaunched(&relauncher, &SatelliteRelauncher::relaunched);
    LogCapture log;
    relauncher.offerRelaunch(relauncher.runningSatellites(), nullptr);
    ASSERT_TRUE(relaunched.count() > 0 || relaunched.wait(15000));
    EXPECT_FALSE(relauncher.isObserving());
    ASSERT_TRUE(waitForRelaunch([&] { return launches(id).size() == 2; }));
    const QJsonObject again = launches(id).at(1);
    EXPECT_EQ(again.value(QLatin1String("arguments")).toArray(), QJsonArray{QStringLiteral("--qv-restore-windows")});
    EXPECT_EQ(again.value(QLatin1String("activates")).toString(), QStringLiteral("0"));
    EXPECT_EQ(count(id, "quit"), 1);
    EXPECT_TRUE(alerts.isEmpty());
    const qint64 pid = again.value(QLatin1String("pid")).toInteger();
    ASSERT_GT(pid, 1);
    EXPECT_TRUE(log.messages(QStringLiteral("app.quorvelle.satellites"))
                    .contains(QStringLiteral("Quorvelle Notes relançado (pid %1)").arg(pid)))
        << log.messages().join(u'\n').toStdString();
}

// One that refuses is given up after the wait with one alert, and not relaunched when it quits later.
// With a second one that quits, the relauncher keeps observing until both are handled.
TEST_F(SatelliteRelauncherTest, RefusingSatelliteIsGivenUpOnce)
{
    const QString notes = SatelliteDescriptor::notes().bundleID;
    const QString paint = SatelliteDescriptor::paint().bundleID;
    start(SatelliteDescriptor::notes());
    QProcess* refusing = start(SatelliteDescriptor::paint(), {QStringLiteral("--refuse-quit")});
    SatelliteRelauncher relauncher(environment());
    QSignalSpy relaunched(&relauncher, &SatelliteRelauncher::relaunched);
    QSignalSpy gaveUp(&relauncher, &SatelliteRelauncher::gaveUp);
    QSignalSpy idle(&relauncher, &SatelliteRelauncher::idle);
    LogCapture log;
    relauncher.relaunch(relauncher.runningSatellites());

    ASSERT_TRUE(relaunched.count() > 0 || relaunched.wait(15000));
    ASSERT_TRUE(waitForRelaunch([&] { return count(paint, "refused") == 1 && scheduler->pendingCount() == 1; }));
    EXPECT_TRUE(relauncher.isObserving());
    EXPECT_EQ(idle.count(), 0);

    scheduler->advance(119s);
    EXPECT_EQ(gaveUp.count(), 0);
    scheduler->advance(1s);
    EXPECT_EQ(gaveUp.count(), 1);
    EXPECT_EQ(idle.count(), 1);
    EXPECT_FALSE(relauncher.isObserving());
    EXPECT_EQ(alerts, QStringList{L::string(QStringLiteral("prefs.general.language.relaunch.notReopened"))
                                      .arg(QStringLiteral("Quorvelle Paint"))});

    refusing->write("quit\n");
    ASSERT_TRUE(refusing->waitForFinished(15000));
    QCoreApplication::processEvents();
    EXPECT_EQ(launches(paint).size(), 1);
    EXPECT_TRUE(waitForRelaunch([&] { return launches(notes).size() == 2; }));
    EXPECT_EQ(alerts.size(), 1);
    EXPECT_EQ(relaunched.count(), 1);
    EXPECT_TRUE(log.messages(QStringLiteral("app.quorvelle.satellites"))
                    .contains(QStringLiteral("Quorvelle Paint não saiu no prazo; fica como está")));
}

// A satellite whose name vanished before the quit request: the error line, nothing awaited, nothing started.
TEST_F(SatelliteRelauncherTest, VanishedSatelliteIsNotTracked)
{
    const QString id = SatelliteDescriptor::notes().bundleID;
    QProcess* satellite = start(SatelliteDescriptor::notes());
    SatelliteRelauncher relauncher(environment());
    const auto running = relauncher.runningSatellites();
    ASSERT_EQ(running.size(), 1);
    satellite->write("quit\n");
    ASSERT_TRUE(satellite->waitForFinished(15000));

    QSignalSpy cancelled(&relauncher, &SatelliteRelauncher::cancelled);
    LogCapture log;
    relauncher.relaunch(running);
    ASSERT_TRUE(cancelled.count() > 0 || cancelled.wait(15000));
    QCoreApplication::processEvents();
    EXPECT_FALSE(relauncher.isObserving());
    EXPECT_EQ(scheduler->pendingCount(), 0);
    EXPECT_EQ(launches(id).size(), 1);
    EXPECT_TRUE(log.messages(QStringLiteral("app.quorvelle.satellites"))
                    .contains(QStringLiteral("pedido de encerramento de Quorvelle Notes não chegou")));
}

// Applying a language offers the relaunch only while a document application runs.
TEST_F(SatelliteRelauncherTest, LanguageChangeOffersOnlyWhileOneRuns)
{
    AgentFixture f;
    answerNow = false;
    f.relauncher = [this] { return environment(); };
    auto& delegate = f.build();
    delegate.applicationDidFinishLaunching();
    ASSERT_TRUE(delegate.applyLanguage(QStringLiteral("en")));
    EXPECT_TRUE(offers.isEmpty());
    start(SatelliteDescriptor::notes());
    ASSERT_TRUE(delegate.applyLanguage(QStringLiteral("pt-BR")));
    EXPECT_EQ(offers, QList<QWidget*>{nullptr});
    L::setPreferredLanguage(std::nullopt);
}

// qvctl relaunches what runs, without asking, and tells each outcome.
TEST_F(SatelliteRelauncherTest, QvctlRelaunches)
{
    const QString id = SatelliteDescriptor::notes().bundleID;
    const QString data = dir.filePath(QStringLiteral("data"));
    copyTestBundle(SatelliteDescriptor::notes().embeddedName,
                   data + QStringLiteral("/quorvelle/apps/") + SatelliteDescriptor::notes().embeddedName, id,
                   QStringLiteral("1.0"));
    start(SatelliteDescriptor::notes());
    QProcess qvctl;
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), data);
    qvctl.setProcessEnvironment(env);
    qvctl.start(QVCTL_PATH, {QStringLiteral("agent"), QStringLiteral("relaunch"), QStringLiteral("--give-up-after"),
                             QStringLiteral("30")});
    ASSERT_TRUE(qvctl.waitForFinished(60000));
    EXPECT_EQ(qvctl.exitCode(), 0) << qvctl.readAllStandardError().toStdString();
    EXPECT_EQ(QString::fromUtf8(qvctl.readAllStandardOutput()).trimmed(), QStringLiteral("relaunched ") + id);
    ASSERT_TRUE(waitForRelaunch([&] { return launches(id).size() == 2; }));
    EXPECT_EQ(launches(id).at(1).value(QLatin1String("arguments")).toArray(),
              QJsonArray{QStringLiteral("--qv-restore-windows")});
}

}  // namespace
}  // namespace qv::test
