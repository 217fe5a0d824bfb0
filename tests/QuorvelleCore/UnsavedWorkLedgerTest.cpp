#include <unistd.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QProcess>

#include <gtest/gtest.h>

#include "QuorvelleCore/Documents/UnsavedWorkLedger.h"
#include "QuorvelleCore/Settings/InMemoryStore.h"

using namespace qv;

TEST(UnsavedWorkLedgerTest, EntriesAndBlockers)
{
    InMemoryStore store;
    const QString explorer = UnsavedWorkLedger::explorerBundleID;
    const QString paint = QStringLiteral("app.quorvelle.paint");
    EXPECT_EQ(UnsavedWorkLedger::key(paint), QStringLiteral("unsavedWork.app.quorvelle.paint"));

    UnsavedWorkLedger::record(true, paint, 4321, store);
    EXPECT_EQ(store.data(UnsavedWorkLedger::key(paint)), QByteArray("4321"));
    EXPECT_EQ(UnsavedWorkLedger::declaredPID(paint, store), 4321);
    UnsavedWorkLedger::record(true, explorer, 99, store);

    const auto alive = [](qint32, const QString&) { return true; };
    EXPECT_EQ(UnsavedWorkLedger::blocking({paint, explorer}, store, alive), (QStringList{paint, explorer}));
    EXPECT_EQ(UnsavedWorkLedger::blocking(UnsavedWorkLedger::blockingBundleIDs, store, alive),
              (QStringList{explorer, paint}));
    const auto onlyPaint = [&](qint32 pid, const QString& id) { return pid == 4321 && id == paint; };
    EXPECT_EQ(UnsavedWorkLedger::blocking(UnsavedWorkLedger::blockingBundleIDs, store, onlyPaint), QStringList{paint});

    ASSERT_TRUE(store.set(QByteArray("\"4321\""), UnsavedWorkLedger::key(explorer)));
    EXPECT_EQ(UnsavedWorkLedger::declaredPID(explorer, store), std::nullopt);
    EXPECT_EQ(UnsavedWorkLedger::blocking(UnsavedWorkLedger::blockingBundleIDs, store, alive), QStringList{paint});
    ASSERT_TRUE(store.set(QByteArray("4294967296"), UnsavedWorkLedger::key(explorer)));
    EXPECT_EQ(UnsavedWorkLedger::declaredPID(explorer, store), std::nullopt);

    UnsavedWorkLedger::record(false, paint, 4321, store);
    EXPECT_FALSE(store.data(UnsavedWorkLedger::key(paint)));
}

// Liveness goes by the bus: the application's name must be owned by exactly the declared process.
TEST(UnsavedWorkLedgerTest, LivenessFollowsTheBusName)
{
    if (qEnvironmentVariableIsEmpty("QV_TEST_SESSION"))
        GTEST_SKIP() << "runs inside scripts/test-session";
    auto bus = QDBusConnection::sessionBus();
    ASSERT_TRUE(bus.isConnected());
    const QString name = QStringLiteral("app.quorvelle.test.ledger.p%1").arg(::getpid());
    ASSERT_TRUE(bus.registerService(name));

    QProcess finished;
    finished.start(QStringLiteral("true"), {});
    ASSERT_TRUE(finished.waitForFinished(10000));
    const qint32 deadPid = qint32(finished.processId() ? finished.processId() : 0x7ffffff0);

    QProcess other;
    other.start(QStringLiteral("cat"), {});
    ASSERT_TRUE(other.waitForStarted(10000));

    EXPECT_TRUE(UnsavedWorkLedger::runningProcess(::getpid(), name));
    EXPECT_FALSE(UnsavedWorkLedger::runningProcess(qint32(other.processId()), name));
    EXPECT_FALSE(UnsavedWorkLedger::runningProcess(deadPid, name));
    EXPECT_FALSE(UnsavedWorkLedger::runningProcess(::getpid(), name + QLatin1String(".nobody")));

    other.closeWriteChannel();
    EXPECT_TRUE(other.waitForFinished(10000));
    bus.unregisterService(name);
}
