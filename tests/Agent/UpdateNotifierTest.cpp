#include <gtest/gtest.h>

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>

#include "Agent/UpdateNotifier.h"
#include "Common/DbusMock.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleCore/PrivateSessionBus.h"
#include "QvTestPaths.h"

namespace qv::test {
namespace {

using agent::UpdateNotifier;

const QString kNotifyPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kNotifyInterface = QStringLiteral("org.freedesktop.Notifications");

/// dbusmock's notification server on the test's private session bus; it goes with this object.
class SessionNotificationServer {
public:
    bool start(QString* problem)
    {
        m_mock = DbusMock::startTemplate(QStringLiteral("notification_daemon"), problem);
        return m_mock != nullptr;
    }
    /// The arguments of every Notify the server took.
    QList<QVariantList> notifyCalls() const { return m_mock->calls(QStringLiteral("Notify")); }
    /// The server's click on notice `id`, sent by the name's owner.
    bool click(quint32 id) const
    {
        return m_mock->emitSignal(kNotifyInterface, QStringLiteral("ActionInvoked"), QStringLiteral("us"),
                                  {QVariant::fromValue(uint(id)), QStringLiteral("default")});
    }

private:
    std::unique_ptr<DbusMock> m_mock;
};

class UpdateNotifierTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QString problem;
        ASSERT_TRUE(startPrivateSessionBus(&problem)) << problem.toStdString();
        L::setPreferredLanguage(QStringLiteral("en"));
    }
    void TearDown() override { L::setPreferredLanguage(std::nullopt); }
    /// Posts through `post` and waits for the server's number.
    static std::optional<quint32> postAndWait(UpdateNotifier& notifier, const std::function<void()>& post)
    {
        QSignalSpy posted(&notifier, &UpdateNotifier::posted);
        post();
        if (!posted.wait(30000))
            return std::nullopt;
        return posted.at(0).at(0).value<quint32>();
    }
};

// Both notices reach the server with their texts, a "default" action, no replaced id and the server's expiry;
// each gets its own number and keeps its category.
TEST_F(UpdateNotifierTest, AvailableAndInstalledNotices)
{
    SessionNotificationServer server;
    QString problem;
    ASSERT_TRUE(server.start(&problem)) << problem.toStdString();
    UpdateNotifier notifier([] { return true; });
    ASSERT_TRUE(notifier.isSystemDeliveryPossible());
    const auto available = postAndWait(notifier, [&] { notifier.postAvailable(QStringLiteral("1.2")); });
    const auto installed = postAndWait(notifier, [&] { notifier.postInstalled(QStringLiteral("1.1")); });
    ASSERT_TRUE(available && installed);
    EXPECT_NE(*available, *installed);
    EXPECT_EQ(notifier.categoryOf(*available), UpdateNotifier::availableCategory);
    EXPECT_EQ(notifier.categoryOf(*installed), UpdateNotifier::installedCategory);

    const QList<QVariantList> calls = server.notifyCalls();
    ASSERT_EQ(calls.size(), 2);
    struct Expected {
        QString title;
        QString body;
    };
    const Expected expected[] = {
        {L::string(QStringLiteral("updates.notification.available.title")),
         L::string(QStringLiteral("updates.notification.available.body")).arg(QStringLiteral("1.2"))},
        {L::string(QStringLiteral("updates.notification.installed.title")),
         L::string(QStringLiteral("updates.notification.installed.body")).arg(QStringLiteral("1.1"))},
    };
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const QVariantList& args = calls.at(i);
        ASSERT_EQ(args.size(), 8);
        EXPECT_EQ(args.at(1).toUInt(), 0u);
        EXPECT_EQ(args.at(3).toString(), expected[i].title);
        EXPECT_EQ(args.at(4).toString(), expected[i].body);
        EXPECT_EQ(args.at(5).toStringList().value(0), QStringLiteral("default"));
        EXPECT_EQ(args.at(7).toInt(), -1);
    }
}

// A click on an available notice asks for the prompt; on an installed one, or sent by someone who does not own
// the server's name, nothing.
TEST_F(UpdateNotifierTest, OnlyTheServersClickOnAnAvailableNoticeCounts)
{
    SessionNotificationServer server;
    QString problem;
    ASSERT_TRUE(server.start(&problem)) << problem.toStdString();
    UpdateNotifier notifier([] { return true; });
    notifier.attachToNotificationCenter();
    const auto available = postAndWait(notifier, [&] { notifier.postAvailable(QStringLiteral("1.2")); });
    const auto installed = postAndWait(notifier, [&] { notifier.postInstalled(QStringLiteral("1.1")); });
    ASSERT_TRUE(available && installed);
    QSignalSpy clicked(&notifier, &UpdateNotifier::availableClicked);

    auto forged = QDBusMessage::createSignal(kNotifyPath, kNotifyInterface, QStringLiteral("ActionInvoked"));
    forged << uint(*available) << QStringLiteral("default");
    ASSERT_TRUE(QDBusConnection::sessionBus().send(forged));
    ASSERT_TRUE(server.click(*installed));
    // The server's click comes after both on the bus.
    ASSERT_TRUE(server.click(*available));
    ASSERT_TRUE(clicked.wait(30000));
    QCoreApplication::processEvents();
    EXPECT_EQ(clicked.count(), 1);
}

// Attached before any server runs, the notifier hears the one that starts later.
TEST_F(UpdateNotifierTest, ServerStartingLaterIsHeard)
{
    UpdateNotifier notifier([] { return true; });
    notifier.attachToNotificationCenter();
    SessionNotificationServer server;
    QString problem;
    ASSERT_TRUE(server.start(&problem)) << problem.toStdString();
    const auto available = postAndWait(notifier, [&] { notifier.postAvailable(QStringLiteral("1.2")); });
    ASSERT_TRUE(available);
    QSignalSpy clicked(&notifier, &UpdateNotifier::availableClicked);
    ASSERT_TRUE(server.click(*available));
    EXPECT_TRUE(clicked.wait(30000));
}

// A version with markup arrives as text.
TEST_F(UpdateNotifierTest, MarkupArrivesEscaped)
{
    SessionNotificationServer server;
    QString problem;
    ASSERT_TRUE(server.start(&problem)) << problem.toStdString();
    UpdateNotifier notifier([] { return true; });
    ASSERT_TRUE(postAndWait(notifier, [&] { notifier.postAvailable(QStringLiteral("<b>2.0</b> & more")); }));
    const QList<QVariantList> calls = server.notifyCalls();
    ASSERT_EQ(calls.size(), 1);
    EXPECT_TRUE(calls.at(0).at(4).toString().contains(QStringLiteral("&lt;b&gt;2.0&lt;/b&gt; &amp; more")));
    EXPECT_FALSE(calls.at(0).at(4).toString().contains(QStringLiteral("<b>")));
    EXPECT_EQ(UpdateNotifier::escapedBody(QStringLiteral("a<b>&c")), QStringLiteral("a&lt;b&gt;&amp;c"));
}

// Without the service, or outside the installation, nothing is posted and nothing is logged.
TEST_F(UpdateNotifierTest, NoDeliveryWithoutServiceOrInstallation)
{
    UpdateNotifier noService([] { return true; });
    EXPECT_FALSE(noService.isSystemDeliveryPossible());
    QSignalSpy posted(&noService, &UpdateNotifier::posted);
    noService.attachToNotificationCenter();
    noService.requestAuthorization();
    noService.postAvailable(QStringLiteral("1.2"));
    noService.postInstalled(QStringLiteral("1.2"));
    QCoreApplication::processEvents();
    EXPECT_EQ(posted.count(), 0);

    SessionNotificationServer server;
    QString problem;
    ASSERT_TRUE(server.start(&problem)) << problem.toStdString();
    UpdateNotifier notInstalled([] { return false; });
    EXPECT_FALSE(notInstalled.isSystemDeliveryPossible());
    notInstalled.postAvailable(QStringLiteral("1.2"));
    UpdateNotifier installed([] { return true; });
    EXPECT_TRUE(installed.isSystemDeliveryPossible());
    // Posted after the other: once it is numbered, the other would have been too.
    ASSERT_TRUE(postAndWait(installed, [&] { installed.postInstalled(QStringLiteral("1.3")); }));
    EXPECT_EQ(server.notifyCalls().size(), 1);
}

/// qvctl's exit status and standard output.
std::pair<int, QString> runQvctlUpdates(const QStringList& args)
{
    QProcess qvctl;
    qvctl.start(QVCTL_PATH, QStringList{QStringLiteral("updates")} + args);
    if (!qvctl.waitForFinished(60000))
        return {-1, {}};
    return {qvctl.exitCode(), QString::fromUtf8(qvctl.readAllStandardOutput())};
}

// qvctl posts through the same notifier: numbered by the server when there is one, exit 1 without.
TEST_F(UpdateNotifierTest, QvctlPostsThroughTheNotifier)
{
    EXPECT_EQ(runQvctlUpdates({QStringLiteral("notify"), QStringLiteral("available"), QStringLiteral("1.2")}).first, 1);
    EXPECT_EQ(runQvctlUpdates({QStringLiteral("notify"), QStringLiteral("soon"), QStringLiteral("1.2")}).first, 2);
    SessionNotificationServer server;
    QString problem;
    ASSERT_TRUE(server.start(&problem)) << problem.toStdString();
    const auto [status, output] =
        runQvctlUpdates({QStringLiteral("notify"), QStringLiteral("installed"), QStringLiteral("1.2")});
    EXPECT_EQ(status, 0);
    EXPECT_EQ(output, QStringLiteral("posted 1 update-installed\n"));
    ASSERT_EQ(server.notifyCalls().size(), 1);
}

}  // namespace
}  // namespace qv::test
