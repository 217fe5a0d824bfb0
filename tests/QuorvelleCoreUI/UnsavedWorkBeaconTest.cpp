#include <csignal>
#include <unistd.h>

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "QuorvelleCore/Documents/UnsavedWorkLedger.h"
#include "QuorvelleCore/Settings/UserDefaults.h"
#include "QvTestPaths.h"

using namespace qv;

// A document application with a window marked modified announces its pid in the shared suite domain and
// takes it back when the mark goes or it quits.
TEST(UnsavedWorkBeaconTest, FollowsTheModifiedWindowAcrossProcesses)
{
    if (qEnvironmentVariableIsEmpty("QV_TEST_SESSION"))
        GTEST_SKIP() << "runs inside scripts/test-session";
    QTemporaryDir config;
    const QString id = QStringLiteral("app.quorvelle.test.beacon.p%1").arg(::getpid());
    auto suite = UserDefaults::open(UserDefaults::rerurDomain, config.path() + QLatin1String("/quorvelle"));
    // An entry left by an earlier run goes at start.
    UnsavedWorkLedger::record(true, id, 999999, *suite);

    QProcess app;
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
    app.setProcessEnvironment(env);
    app.start(qv::test::buildPath(u"tools/qv-fake-satellite/qv-fake-satellite"),
              {QStringLiteral("--name"), id, QStringLiteral("--window"), QStringLiteral("--beacon")});
    ASSERT_TRUE(app.waitForReadyRead(20000));
    EXPECT_EQ(UnsavedWorkLedger::declaredPID(id, *suite), std::nullopt);

    const auto pid = qint32(app.processId());
    const auto declared = [&] { return UnsavedWorkLedger::declaredPID(id, *suite); };
    app.write("modified\n");
    ASSERT_TRUE(QTest::qWaitFor([&] { return declared() == pid; }, 10000));
    EXPECT_EQ(suite->data(UnsavedWorkLedger::key(id)), QByteArray::number(pid));
    EXPECT_EQ(UnsavedWorkLedger::blocking({id}, *suite, UnsavedWorkLedger::runningProcess), QStringList{id});

    app.write("clean\n");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !declared(); }, 10000));
    app.write("modified\n");
    ASSERT_TRUE(QTest::qWaitFor([&] { return declared() == pid; }, 10000));
    app.write("quit\n");
    ASSERT_TRUE(app.waitForFinished(10000));
    EXPECT_EQ(app.exitCode(), 0);
    EXPECT_FALSE(declared());

    // Killed with work pending: the entry stays, but a dead process blocks nothing.
    app.start(qv::test::buildPath(u"tools/qv-fake-satellite/qv-fake-satellite"),
              {QStringLiteral("--name"), id, QStringLiteral("--window"), QStringLiteral("--beacon")});
    ASSERT_TRUE(app.waitForReadyRead(20000));
    app.write("modified\n");
    ASSERT_TRUE(QTest::qWaitFor([&] { return declared() == qint32(app.processId()); }, 10000));
    ::kill(pid_t(app.processId()), SIGKILL);
    ASSERT_TRUE(app.waitForFinished(10000));
    EXPECT_TRUE(declared());
    EXPECT_TRUE(UnsavedWorkLedger::blocking({id}, *suite, UnsavedWorkLedger::runningProcess).isEmpty());
}
