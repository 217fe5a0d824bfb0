#include <unistd.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QGuiApplication>
#include <QPixmap>
#include <QProcess>
#include <QScreen>

#include "QvTestPaths.h"
#include <gtest/gtest.h>

namespace {

QString runForOutput(const QString& program, const QStringList& args, int timeoutMs = 15000)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(timeoutMs);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

const QString kFakeSatellite = qv::test::buildPath(u"tools/qv-fake-satellite/qv-fake-satellite");

}  // namespace

// An unsupported (simulated) system: the program shows the alert before anything else and exits with 1
// once it is dismissed. The screenshot is kept with the build for a look.
TEST(SystemRequirementAlertTest, SimulatedOldSystemShowsTheAlertAndExits)
{
    if (qEnvironmentVariableIsEmpty("QV_TEST_SESSION") || QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "runs inside scripts/test-session";
    QProcess app;
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QV_SIMULATE_MACOS"), QStringLiteral("15.4"));
    app.setProcessEnvironment(env);
    app.start(kFakeSatellite,
              {QStringLiteral("--name"), QStringLiteral("app.quorvelle.test.alert.p%1").arg(::getpid())});
    ASSERT_TRUE(app.waitForStarted(10000));

    // xdotool gives up on its search when another test's window vanishes under it; ask again until the bound.
    QString window;
    for (QDeadlineTimer deadline(30000); window.isEmpty() && !deadline.hasExpired();) {
        window = runForOutput(QStringLiteral("xdotool"),
                              {QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"),
                               QStringLiteral("--pid"), QString::number(app.processId())})
                     .section(u'\n', 0, 0);
    }
    ASSERT_FALSE(window.isEmpty());
    EXPECT_EQ(app.state(), QProcess::Running);

    const QString folder = qv::test::buildPath(u"test-artifacts");
    QDir().mkpath(folder);
    const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0);
    EXPECT_TRUE(shot.save(folder + QLatin1String("/system-requirement-alert.png")));

    runForOutput(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QStringLiteral("--sync"), window,
                                             QStringLiteral("key"), QStringLiteral("Return")});
    ASSERT_TRUE(app.waitForFinished(15000));
    EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app.exitCode(), 1);
    EXPECT_FALSE(app.readAllStandardOutput().contains("ready"));
    EXPECT_FALSE(app.readAllStandardError().isEmpty());
}

TEST(SystemRequirementAlertTest, SupportedSystemStartsNormally)
{
    QProcess app;
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QV_SIMULATE_MACOS"), QStringLiteral("26"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    app.setProcessEnvironment(env);
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        GTEST_SKIP() << "the stand-in needs a session bus";
    app.start(kFakeSatellite,
              {QStringLiteral("--name"), QStringLiteral("app.quorvelle.test.supported.p%1").arg(::getpid())});
    ASSERT_TRUE(app.waitForReadyRead(20000));
    EXPECT_EQ(app.readLine().trimmed(), QByteArray("ready"));
    app.write("quit\n");
    ASSERT_TRUE(app.waitForFinished(10000));
    EXPECT_EQ(app.exitCode(), 0);
}
