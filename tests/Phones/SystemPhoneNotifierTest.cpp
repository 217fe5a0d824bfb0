// The phones' notices against dbusmock's notification server on the test's private session bus.
#include <gtest/gtest.h>

#include <QDBusArgument>
#include <QSignalSpy>
#include <QTest>

#include "Common/DbusMock.h"
#include "Common/LogCapture.h"
#include "Common/PrivateBus.h"
#include "Phones/SystemPhoneNotifier.h"
#include "QuorvelleCore/Foundation/L.h"

namespace qv::phones::systemnotifiertest {

using phonescore::PhoneNotice;
using qv::test::DbusMock;
constexpr int kBound = 30000;

QVariantMap mapOf(const QVariant& value)
{
    return value.canConvert<QDBusArgument>() ? qdbus_cast<QVariantMap>(value.value<QDBusArgument>()) : value.toMap();
}

std::optional<NotificationPermission> permissionOf(SystemPhoneNotifier& notifier, bool request)
{
    std::optional<NotificationPermission> seen;
    const auto answer = [&](NotificationPermission p) { seen = p; };
    request ? notifier.requestPermission(answer) : notifier.permission(answer);
    (void)QTest::qWaitFor([&] { return seen.has_value(); }, kBound);
    return seen;
}

class SystemPhoneNotifierTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QString problem;
        ASSERT_TRUE(qv::test::startPrivateSessionBus(&problem)) << problem.toStdString();
        L::setPreferredLanguage(QStringLiteral("en"));
    }
    void TearDown() override { L::setPreferredLanguage(std::nullopt); }
    void startServer()
    {
        QString problem;
        server = DbusMock::startTemplate(QStringLiteral("notification_daemon"), &problem);
        ASSERT_TRUE(server) << problem.toStdString();
    }
    /// Runs `post` and waits for the server's id of the notice.
    static std::optional<quint32> delivered(SystemPhoneNotifier& notifier, const std::function<void()>& post)
    {
        QSignalSpy spy(&notifier, &SystemPhoneNotifier::delivered);
        post();
        if (!spy.wait(kBound))
            return std::nullopt;
        return spy.at(0).at(1).value<quint32>();
    }
    std::unique_ptr<DbusMock> server;
};

// A connection notice shows the device name as title and the localized body with the category hint, and is
// withdrawn by CloseNotification with the id the server gave.
TEST_F(SystemPhoneNotifierTest, ConnectionNoticeShownAndWithdrawn)
{
    startServer();
    SystemPhoneNotifier notifier;
    EXPECT_EQ(permissionOf(notifier, false), NotificationPermission::granted);
    EXPECT_EQ(permissionOf(notifier, true), NotificationPermission::granted);
    const auto id = delivered(notifier, [&] {
        notifier.post(PhoneNotice::chooseFileTransfer, QStringLiteral("P1"), QStringLiteral("Pixel <8>"));
    });
    ASSERT_TRUE(id);
    EXPECT_EQ(notifier.shownId(QStringLiteral("P1")), *id);

    const QList<QVariantList> calls = server->calls(QStringLiteral("Notify"));
    ASSERT_EQ(calls.size(), 1);
    const QVariantList& args = calls.at(0);
    ASSERT_EQ(args.size(), 8);
    EXPECT_EQ(args.at(1).toUInt(), 0u);
    EXPECT_EQ(args.at(3).toString(), QStringLiteral("Pixel <8>")) << "the title is never read as markup";
    EXPECT_EQ(args.at(4).toString(), L::string(QStringLiteral("phones.notice.chooseFileTransfer")));
    EXPECT_NE(args.at(4).toString(), QStringLiteral("phones.notice.chooseFileTransfer"));
    EXPECT_EQ(mapOf(args.at(6)).value(QStringLiteral("category")).toString(), QStringLiteral("phones-notice"));

    notifier.withdraw(QStringLiteral("P1"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !server->calls(QStringLiteral("CloseNotification")).isEmpty(); }, kBound));
    EXPECT_EQ(server->calls(QStringLiteral("CloseNotification")).at(0).at(0).toUInt(), *id);
    EXPECT_EQ(notifier.shownId(QStringLiteral("P1")), 0u);
    notifier.withdraw(QStringLiteral("P1"));
    notifier.withdraw(QStringLiteral("never shown"));
    // A later notice's answer comes after any close these could have sent.
    ASSERT_TRUE(delivered(
        notifier, [&] { notifier.post(PhoneNotice::trustIPhone, QStringLiteral("I1"), QStringLiteral("iPhone")); }));
    EXPECT_EQ(server->calls(QStringLiteral("CloseNotification")).size(), 1);
}

// A notice withdrawn before the server numbered it is closed as soon as its id arrives.
TEST_F(SystemPhoneNotifierTest, WithdrawnOnItsWay)
{
    startServer();
    SystemPhoneNotifier notifier;
    notifier.post(PhoneNotice::trustIPhone, QStringLiteral("I1"), QStringLiteral("iPhone de Ana"));
    notifier.withdraw(QStringLiteral("I1"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !server->calls(QStringLiteral("CloseNotification")).isEmpty(); }, kBound));
    EXPECT_EQ(server->calls(QStringLiteral("CloseNotification")).at(0).at(0).toUInt(), 1u);
    EXPECT_EQ(notifier.shownId(QStringLiteral("I1")), 0u);
}

// Each preserved-uploads notice is a new one: the folder's name when it lies in Downloads, else its full path,
// both as plain text.
TEST_F(SystemPhoneNotifierTest, TwoPreservedUploadsNotices)
{
    startServer();
    SystemPhoneNotifier notifier;
    const QString inDownloads = QStringLiteral("/home/ana/Downloads/Envios de Pixel 2");
    const QString elsewhere = QStringLiteral("/media/ana/disco <1>/Envios\nnão enviados");
    const auto first =
        delivered(notifier, [&] { notifier.postUploadsPreserved(QStringLiteral("Pixel"), inDownloads, true); });
    const auto second =
        delivered(notifier, [&] { notifier.postUploadsPreserved(QStringLiteral("Pixel"), elsewhere, false); });
    ASSERT_TRUE(first && second);
    EXPECT_NE(*first, *second);
    const QList<QVariantList> calls = server->calls(QStringLiteral("Notify"));
    ASSERT_EQ(calls.size(), 2);
    EXPECT_EQ(calls.at(0).at(1).toUInt(), 0u);
    EXPECT_EQ(calls.at(1).at(1).toUInt(), 0u);
    EXPECT_EQ(calls.at(0).at(3).toString(), QStringLiteral("Pixel"));
    EXPECT_EQ(calls.at(0).at(4).toString(),
              L::string(QStringLiteral("phones.notice.uploadsPreserved")).arg(QStringLiteral("Envios de Pixel 2")));
    EXPECT_EQ(calls.at(1).at(4).toString(),
              L::string(QStringLiteral("phones.notice.uploadsPreservedElsewhere"))
                  .arg(QStringLiteral("/media/ana/disco &lt;1&gt;/Envios\nnão enviados")));
}

// Without a server: no notice, no error line, and the permission is not determined.
TEST_F(SystemPhoneNotifierTest, NoServerIsANoOp)
{
    qv::test::LogCapture log;
    SystemPhoneNotifier notifier;
    QSignalSpy spy(&notifier, &SystemPhoneNotifier::delivered);
    EXPECT_EQ(permissionOf(notifier, true), NotificationPermission::notDetermined);
    notifier.post(PhoneNotice::chooseFileTransfer, QStringLiteral("P1"), QStringLiteral("Pixel"));
    notifier.postUploadsPreserved(QStringLiteral("Pixel"), QStringLiteral("/tmp/x"), false);
    notifier.withdraw(QStringLiteral("P1"));
    // The permission's answer comes after the notices' failures.
    EXPECT_EQ(permissionOf(notifier, false), NotificationPermission::notDetermined);
    EXPECT_EQ(spy.count(), 0);
    for (const qv::test::LogRecord& r : log.records())
        EXPECT_TRUE(r.type != QtWarningMsg && r.type != QtCriticalMsg) << r.message.toStdString();

    SystemPhoneNotifier noBus(QDBusConnection(QStringLiteral("no such connection")));
    EXPECT_EQ(permissionOf(noBus, false), NotificationPermission::notDetermined);
    noBus.post(PhoneNotice::trustIPhone, QStringLiteral("I1"), QStringLiteral("iPhone"));
    noBus.withdraw(QStringLiteral("I1"));
}

}  // namespace qv::phones::systemnotifiertest
