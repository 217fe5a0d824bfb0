#include <csignal>

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusServiceWatcher>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "Platform/TerminationSignals.h"
#include "PlatformGSettings/GSettingsFixture.h"
#include "QuorvelleCore/Bus/SuiteBus.h"
#include "QuorvelleCore/PrivateSessionBus.h"
#include "QuorvelleCore/Satellites/BusSatelliteProcessControl.h"
#include "QvTestPaths.h"

namespace qv::test {
namespace {

const QString kMutter = QStringLiteral(R"(<schema id="org.gnome.mutter" path="/org/gnome/mutter/">
  <key name="edge-tiling" type="b"><default>true</default></key>
</schema>)");

QString edgeTiling(const GSettingsWorld& world)
{
    return world.gsettings({QStringLiteral("get"), QStringLiteral("org.gnome.mutter"), QStringLiteral("edge-tiling")})
        .out;
}

// The agent puts back what the suite changed in the desktop's settings when a termination signal ends it.
TEST(AgentProcessTest, SigtermRestoresAppliedSettingsAndExitsZero)
{
    // The settings writes announce themselves on the bus the programs find in their environment.
    QString problem;
    ASSERT_TRUE(startPrivateSessionBus(&problem)) << problem.toStdString();
    GSettingsWorld world;
    world.create(kMutter);
    ASSERT_EQ(world
                  .run(QStringLiteral(QVCTL_PATH),
                       {QStringLiteral("system-setting"), QStringLiteral("apply"), QStringLiteral("nativeTiling")})
                  .out,
              QStringLiteral("applied"));
    ASSERT_EQ(edgeTiling(world), QStringLiteral("false"));

    QProcess agent;
    auto env = world.environment();
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    agent.setProcessEnvironment(env);
    agent.setReadChannel(QProcess::StandardError);
    agent.start(QStringLiteral(QV_AGENT_PATH), {});
    QByteArray err;
    const QDeadlineTimer deadline(30000);
    while (!err.contains("agente iniciado") && agent.state() != QProcess::NotRunning && !deadline.hasExpired()) {
        agent.waitForReadyRead(int(deadline.remainingTime()));
        err += agent.readAllStandardError();
    }
    ASSERT_TRUE(err.contains("agente iniciado")) << err.constData();

    ::kill(pid_t(agent.processId()), SIGTERM);
    ASSERT_TRUE(agent.waitForFinished(30000));
    EXPECT_EQ(agent.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(agent.exitCode(), 0) << agent.readAllStandardError().constData();
    EXPECT_EQ(edgeTiling(world), QStringLiteral("true"));
    EXPECT_TRUE(world.run(QStringLiteral(QVCTL_PATH), {QStringLiteral("system-setting"), QStringLiteral("applied")})
                    .out.isEmpty());
}

// A process that blocks its termination signals starts programs that still end on SIGTERM.
TEST(AgentProcessTest, StartedProgramsEndOnSigterm)
{
    QString problem;
    ASSERT_TRUE(startPrivateSessionBus(&problem)) << problem.toStdString();
    ASSERT_TRUE(platform::TerminationSignals::block());
    QTemporaryDir records;
    qputenv("QV_FAKE_SATELLITE_RECORD", QFile::encodeName(records.path()));
    const QString name = QStringLiteral("app.quorvelle.test.child");
    QDBusServiceWatcher watcher(name, QDBusConnection::sessionBus());
    QSignalSpy registered(&watcher, &QDBusServiceWatcher::serviceRegistered);
    QSignalSpy unregistered(&watcher, &QDBusServiceWatcher::serviceUnregistered);

    BusSatelliteProcessControl control;
    ASSERT_TRUE(control.launch(name, QStringLiteral(QV_FAKE_SATELLITE_PATH), {QStringLiteral("--name"), name}, false));
    ASSERT_TRUE(registered.count() > 0 || registered.wait(30000));
    qunsetenv("QV_FAKE_SATELLITE_RECORD");

    QFile record(records.filePath(name + QLatin1String(".jsonl")));
    ASSERT_TRUE(record.open(QIODevice::ReadOnly));
    const QJsonObject launch = QJsonDocument::fromJson(record.readLine()).object();
    const qint64 pid = launch.value(QLatin1String("pid")).toInteger();
    ASSERT_GT(pid, 1);
    ASSERT_EQ(::kill(pid_t(pid), SIGTERM), 0);
    EXPECT_TRUE(unregistered.count() > 0 || unregistered.wait(30000));
}

// Installing puts the agent where its login item points, beside its bundle's description.
TEST(AgentProcessTest, InstallingPutsTheAgentWhereTheLoginItemPoints)
{
    QTemporaryDir destination;
    QProcess install;
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DESTDIR"), destination.path());
    install.setProcessEnvironment(env);
    install.setProcessChannelMode(QProcess::MergedChannels);
    install.start(QStringLiteral(QV_CMAKE_PATH),
                  {QStringLiteral("-P"), QStringLiteral(QV_BINARY_DIR "/cmake_install.cmake")});
    ASSERT_TRUE(install.waitForFinished(120000));
    ASSERT_EQ(install.exitCode(), 0) << install.readAll().toStdString();

    const QFileInfo agent(destination.path() + SuiteBus::installedAgentPath());
    EXPECT_TRUE(agent.isFile() && agent.isExecutable()) << agent.filePath().toStdString();
    QFile info(agent.dir().filePath(QStringLiteral("../lib/quorvelle/Contents/Info.json")));
    ASSERT_TRUE(info.open(QIODevice::ReadOnly)) << info.fileName().toStdString();
    const QJsonObject object = QJsonDocument::fromJson(info.readAll()).object();
    EXPECT_EQ(object.value(QLatin1String("CFBundleIdentifier")).toString(), QStringLiteral("app.quorvelle.rerur"));
    EXPECT_EQ(object.value(QLatin1String("CFBundleExecutable")).toString(), QStringLiteral("quorvelle"));
}

}  // namespace
}  // namespace qv::test
