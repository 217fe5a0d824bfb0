#include <atomic>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVirtualObject>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include "Common/LogCapture.h"

#include "QuorvelleCore/Bus/ApplicationIdentity.h"
#include "QuorvelleCore/PrivateSessionBus.h"
#include "QuorvelleCoreUI/InstanceHandOver.h"

namespace qv {
namespace {

using InstanceHandOver::Launch;

// The program already owning the name, on a connection of its own: it answers `Open` as scripted.
class ScriptedOwner final : public QDBusVirtualObject {
public:
    enum class Answer {
        takes,          // opens the documents
        endsAndLeaves,  // is ending: refuses them, then leaves the name
        opensNothing,   // a program that opens no documents
    };

    ScriptedOwner(QString busName, Answer answer) : m_busName(std::move(busName)), m_answer(answer) {}

    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        if (message.member() != QStringLiteral("Open"))
            return false;
        ++calls;
        QDBusConnection bus(connection);
        switch (m_answer) {
        case Answer::takes:
            bus.send(message.createReply());
            break;
        case Answer::opensNothing:
            bus.send(message.createErrorReply(QDBusError::NotSupported, QStringLiteral("opens no documents")));
            break;
        case Answer::endsAndLeaves:
            bus.send(message.createErrorReply(ApplicationIdentity::endingError, QStringLiteral("ending")));
            // Gone a moment later, on the main thread's next turn (here, the launch's wait for the name).
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [bus, name = m_busName]() mutable { bus.interface()->unregisterService(name); }, Qt::QueuedConnection);
            break;
        }
        return true;
    }

    std::atomic<int> calls{0};

private:
    const QString m_busName;
    const Answer m_answer;
};

// A second launch hands its documents to the program owning the name; one that is ending refuses them and leaves, and
// the launch then takes the name and opens them itself; a refusal for any other reason fails the launch.
TEST(InstanceHandOverTest, aLaunchHandsOverOrWaitsForAnEndingOwnerAndOpensTheDocumentsItself)
{
    QString problem;
    ASSERT_TRUE(test::startPrivateSessionBus(&problem)) << problem.toStdString();
    struct Case {
        const char* name;
        std::optional<ScriptedOwner::Answer> owner;
        Launch launch;
        bool ownsTheName;
    };
    const Case cases[] = {
        {"an owner that takes them", ScriptedOwner::Answer::takes, Launch::handedOver, false},
        {"an owner that is ending", ScriptedOwner::Answer::endsAndLeaves, Launch::claimed, true},
        {"an owner that opens no documents", ScriptedOwner::Answer::opensNothing, Launch::failed, false},
        {"no owner", std::nullopt, Launch::claimed, true},
    };
    // The owner answers on a thread of its own: the launch's call blocks this one.
    QThread ownerThread;
    ownerThread.start();
    const auto stopThread = qScopeGuard([&] {
        ownerThread.quit();
        ownerThread.wait();
    });
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString busName = QStringLiteral("app.quorvelle.test.handOver%1").arg(++number);
        const QString connectionName = QStringLiteral("owner%1").arg(number);
        QDBusConnection ownerBus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, connectionName);
        ASSERT_TRUE(ownerBus.isConnected());
        ScriptedOwner* owner = nullptr;
        if (c.owner) {
            owner = new ScriptedOwner(busName, *c.owner);
            owner->moveToThread(&ownerThread);
            ASSERT_TRUE(ownerBus.registerVirtualObject(ApplicationIdentity::objectPath, owner));
            ASSERT_TRUE(ownerBus.registerService(busName));
        }
        {
            const test::LogCapture refusals;
            ApplicationIdentity launch(busName);
            EXPECT_EQ(InstanceHandOver::claimOrHandOver(launch, {QStringLiteral("/tmp/a file.txt")}), c.launch);
            EXPECT_EQ(launch.isClaimed(), c.ownsTheName);
            if (owner)
                EXPECT_EQ(owner->calls, 1);
        }
        ownerBus.unregisterObject(ApplicationIdentity::objectPath);
        QDBusConnection::disconnectFromBus(connectionName);
        if (owner)
            owner->deleteLater();
    }
}

// While the program owning the name ends, documents handed to it are refused with the word that it is ending, and
// never reach it; an end cancelled takes them again.
TEST(InstanceHandOverTest, anEndingOwnerRefusesDocumentsUntilItsEndIsCancelled)
{
    QString problem;
    ASSERT_TRUE(test::startPrivateSessionBus(&problem)) << problem.toStdString();
    const QString busName = QStringLiteral("app.quorvelle.test.endingOwner");
    ApplicationIdentity owner(busName);
    ASSERT_TRUE(owner.claim());
    QSignalSpy opened(&owner, &ApplicationIdentity::openRequested);
    QDBusConnection caller = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("caller"));
    const auto open = [&] {
        QDBusMessage call = QDBusMessage::createMethodCall(busName, ApplicationIdentity::objectPath,
                                                           ApplicationIdentity::interfaceName, QStringLiteral("Open"));
        call << QStringList{QStringLiteral("/tmp/a file.txt")};
        QDBusPendingCallWatcher watcher(caller.asyncCall(call));
        EXPECT_TRUE(QTest::qWaitFor([&] { return watcher.isFinished(); }, 10000));
        return watcher.isError() ? watcher.error().name() : QString();
    };
    owner.setEnding(true);
    EXPECT_EQ(open(), ApplicationIdentity::endingError);
    EXPECT_EQ(opened.count(), 0);
    owner.setEnding(false);
    EXPECT_EQ(open(), QString());
    EXPECT_EQ(opened.count(), 1);
    QDBusConnection::disconnectFromBus(QStringLiteral("caller"));
}

}  // namespace
}  // namespace qv
