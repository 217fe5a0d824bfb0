// The desktop notification client against dbusmock's notification server on the test's private session bus.
#include <gtest/gtest.h>

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QSignalSpy>
#include <QTest>

#include "Common/DbusMock.h"
#include "PrivateSessionBus.h"
#include "QuorvelleCore/Bus/DesktopNotificationClient.h"

namespace qv::desktopnotificationtest {

using test::DbusMock;
using Client = DesktopNotificationClient;
constexpr int kBound = 30000;

QVariantMap mapOf(const QVariant& value)
{
    return value.canConvert<QDBusArgument>() ? qdbus_cast<QVariantMap>(value.value<QDBusArgument>()) : value.toMap();
}

template <class T>
std::optional<Expected<T, Client::CallError>> waitFor(const std::function<void(Client::Answer<T>)>& call)
{
    std::optional<Expected<T, Client::CallError>> answer;
    call([&](const Expected<T, Client::CallError>& a) { answer = a; });
    if (!QTest::qWaitFor([&] { return answer.has_value(); }, kBound))
        return std::nullopt;
    return answer;
}

class DesktopNotificationClientTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QString problem;
        ASSERT_TRUE(test::startPrivateSessionBus(&problem)) << problem.toStdString();
    }
    void startServer()
    {
        QString problem;
        server = DbusMock::startTemplate(QStringLiteral("notification_daemon"), &problem);
        ASSERT_TRUE(server) << problem.toStdString();
    }
    std::unique_ptr<DbusMock> server;
};

// Notify carries the whole argument list; the server's ids count from 1; a replacing notice keeps its id; the
// server's information comes back whole.
TEST_F(DesktopNotificationClientTest, NotifyWithEveryArgument)
{
    startServer();
    Client client;
    Client::Notification n;
    n.applicationName = QStringLiteral("Quorvelle");
    n.icon = QStringLiteral("phone");
    n.summary = QStringLiteral("Título ü");
    n.body = Client::escapedBody(QStringLiteral("a <b> & c"));
    n.actions = {QStringLiteral("default"), QStringLiteral("Open")};
    n.hints.insert(QStringLiteral("category"), QStringLiteral("phones-notice"));
    n.expireTimeout = 5000;
    const auto first = waitFor<quint32>([&](auto done) { client.notify(n, &client, done); });
    ASSERT_TRUE(first && first->has_value());
    EXPECT_EQ(**first, 1u);
    n.replacesId = **first;
    const auto replaced = waitFor<quint32>([&](auto done) { client.notify(n, &client, done); });
    ASSERT_TRUE(replaced && replaced->has_value());
    EXPECT_EQ(**replaced, **first);

    const QList<QVariantList> calls = server->calls(QStringLiteral("Notify"));
    ASSERT_EQ(calls.size(), 2);
    const QVariantList& args = calls.at(0);
    ASSERT_EQ(args.size(), 8);
    EXPECT_EQ(args.at(0).toString(), QStringLiteral("Quorvelle"));
    EXPECT_EQ(args.at(1).toUInt(), 0u);
    EXPECT_EQ(args.at(2).toString(), QStringLiteral("phone"));
    EXPECT_EQ(args.at(3).toString(), QStringLiteral("Título ü"));
    EXPECT_EQ(args.at(4).toString(), QStringLiteral("a &lt;b&gt; &amp; c"));
    EXPECT_EQ(args.at(5).toStringList(), n.actions);
    EXPECT_EQ(mapOf(args.at(6)).value(QStringLiteral("category")).toString(), QStringLiteral("phones-notice"));
    EXPECT_EQ(args.at(7).toInt(), 5000);
    EXPECT_EQ(calls.at(1).at(1).toUInt(), **first);

    const auto info =
        waitFor<Client::ServerInformation>([&](auto done) { client.getServerInformation(&client, done); });
    ASSERT_TRUE(info && info->has_value());
    EXPECT_FALSE((*info)->name.isEmpty());
    EXPECT_FALSE((*info)->specVersion.isEmpty());
}

// CloseNotification withdraws the notice, and the server's NotificationClosed reaches the client; the same signal
// from a process that does not own the server's name does not.
TEST_F(DesktopNotificationClientTest, ClosingAndSignalsOnlyFromTheOwner)
{
    startServer();
    Client client;
    QSignalSpy closed(&client, &Client::notificationClosed);
    QSignalSpy invoked(&client, &Client::actionInvoked);
    Client::Notification n;
    n.summary = QStringLiteral("x");
    const auto id = waitFor<quint32>([&](auto done) { client.notify(n, &client, done); });
    ASSERT_TRUE(id && id->has_value());

    auto forgedClose =
        QDBusMessage::createSignal(Client::objectPath, Client::interfaceName, QStringLiteral("NotificationClosed"));
    forgedClose << uint(**id) << uint(2);
    ASSERT_TRUE(QDBusConnection::sessionBus().send(forgedClose));
    auto forgedClick =
        QDBusMessage::createSignal(Client::objectPath, Client::interfaceName, QStringLiteral("ActionInvoked"));
    forgedClick << uint(**id) << QStringLiteral("default");
    ASSERT_TRUE(QDBusConnection::sessionBus().send(forgedClick));

    // The server's own signals come after the forged ones on the bus.
    ASSERT_TRUE(server->emitSignal(Client::interfaceName, QStringLiteral("ActionInvoked"), QStringLiteral("us"),
                                   {QVariant::fromValue(uint(**id)), QStringLiteral("open")}));
    const auto done = waitFor<void>([&](auto answer) { client.closeNotification(**id, &client, answer); });
    ASSERT_TRUE(done && done->has_value());
    ASSERT_TRUE(closed.count() > 0 || closed.wait(kBound));
    QCoreApplication::processEvents();
    ASSERT_EQ(closed.count(), 1);
    EXPECT_EQ(closed.at(0).at(0).value<quint32>(), **id);
    ASSERT_EQ(invoked.count(), 1);
    EXPECT_EQ(invoked.at(0).at(1).toString(), QStringLiteral("open"));
    EXPECT_EQ(server->calls(QStringLiteral("CloseNotification")).value(0).value(0).toUInt(), **id);
}

// Without a server every call fails, as having no server, and nothing waits on the bus for long.
TEST_F(DesktopNotificationClientTest, NoServer)
{
    Client client;
    const auto id = waitFor<quint32>([&](auto done) { client.notify({}, &client, done); });
    ASSERT_TRUE(id);
    ASSERT_FALSE(id->has_value());
    EXPECT_TRUE(id->error().isNoServer()) << id->error().name.toStdString();
    const auto info =
        waitFor<Client::ServerInformation>([&](auto done) { client.getServerInformation(&client, done); });
    ASSERT_TRUE(info);
    EXPECT_FALSE(info->has_value());

    Client detached(QDBusConnection(QStringLiteral("no such connection")));
    EXPECT_FALSE(detached.isConnected());
    const auto none = waitFor<quint32>([&](auto done) { detached.notify({}, &detached, done); });
    ASSERT_TRUE(none && !none->has_value());
    EXPECT_TRUE(none->error().isNoServer());
}

// An answer whose context is gone is dropped.
TEST_F(DesktopNotificationClientTest, AnswerAfterTheContextIsGone)
{
    startServer();
    Client client;
    bool called = false;
    auto context = std::make_unique<QObject>();
    client.notify({}, context.get(), [&](const Expected<quint32, Client::CallError>&) { called = true; });
    context.reset();
    // A later call's answer comes after the first one's.
    const auto later = waitFor<quint32>([&](auto done) { client.notify({}, &client, done); });
    ASSERT_TRUE(later && later->has_value());
    EXPECT_FALSE(called);
    EXPECT_EQ(server->calls(QStringLiteral("Notify")).size(), 2);
}

}  // namespace qv::desktopnotificationtest
