#include <atomic>

#include <gtest/gtest.h>

#include <QApplication>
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
#include "QuorvelleCoreUI/DocumentApplicationRun.h"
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
        objectGone,     // is ending and has taken down its object already (the bus answers for it), then leaves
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
        case Answer::objectGone:
            if (m_answer == Answer::endsAndLeaves)
                bus.send(message.createErrorReply(ApplicationIdentity::endingError, QStringLiteral("ending")));
            else
                bus.send(message.createErrorReply(QDBusError::UnknownObject,
                                                  QStringLiteral("No such object path '%1'").arg(message.path())));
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
        {"an owner whose object is gone before the name", ScriptedOwner::Answer::objectGone, Launch::claimed, true},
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

// A program whose start turns the event loop before its delegate is made (here, while its environment is made): a
// second launch hands a document over just then and is answered.
class LateDelegate final : public QObject {
    Q_OBJECT
public:
    struct Environment {};
    static inline QString busName;
    static inline QString handedOver;
    static inline bool answered = false;
    static inline QString callError;
    static inline QStringList opened;

    static Environment defaultEnvironment()
    {
        const QString connectionName = QStringLiteral("earlyLaunch");
        {
            QDBusConnection caller = QDBusConnection::connectToBus(QDBusConnection::SessionBus, connectionName);
            QDBusMessage call = QDBusMessage::createMethodCall(
                busName, ApplicationIdentity::objectPath, ApplicationIdentity::interfaceName, QStringLiteral("Open"));
            call << QStringList{handedOver};
            QDBusPendingCallWatcher watcher(caller.asyncCall(call));
            answered = QTest::qWaitFor([&] { return watcher.isFinished(); }, 10000);
            callError = watcher.isError() ? watcher.error().name() : QString();
        }
        QDBusConnection::disconnectFromBus(connectionName);
        return {};
    }

    explicit LateDelegate(Environment) {}
    void open(const QStringList& paths) { opened += paths; }
    void takeHandedOver(const QStringList& paths)
    {
        QMetaObject::invokeMethod(
            this, [this, paths] { open(paths); }, Qt::QueuedConnection);
    }
    void handleReopen() {}
    void terminate() { QCoreApplication::quit(); }
    bool shouldTerminateAfterLastWindowClosed() const { return false; }
    void applicationDidFinishLaunching(const QStringList&)
    {
        Q_EMIT launchFinished();
        // Behind the documents handed over, which open a turn later.
        QMetaObject::invokeMethod(
            this, [] { QCoreApplication::quit(); }, Qt::QueuedConnection);
    }

Q_SIGNALS:
    void launchFinished();
};

// A document handed over once the name is taken but before the delegate exists is opened by the delegate, after the
// documents of the program's own command line.
TEST(InstanceHandOverTest, aDocumentHandedOverBeforeTheDelegateExistsIsOpenedOnceItDoes)
{
    QString problem;
    ASSERT_TRUE(test::startPrivateSessionBus(&problem)) << problem.toStdString();
    auto* application = qobject_cast<QApplication*>(QCoreApplication::instance());
    ASSERT_TRUE(application);
    LateDelegate::busName = QStringLiteral("app.quorvelle.test.earlyHandOver");
    LateDelegate::handedOver = QStringLiteral("/tmp/caf\u00e9\nnotes.txt");
    LateDelegate::opened.clear();
    QPointer<LateDelegate> current;
    const int status = runDocumentApplication(
        *application, {QStringLiteral("/tmp/first.txt")}, LateDelegate::busName, QStringLiteral("notes"), [] {},
        current);
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(LateDelegate::answered);
    EXPECT_EQ(LateDelegate::callError, QString());
    EXPECT_EQ(LateDelegate::opened, (QStringList{QStringLiteral("/tmp/first.txt"), LateDelegate::handedOver}));
}

}  // namespace
}  // namespace qv

#include "InstanceHandOverTest.moc"
