#include <mutex>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QTest>
#include <QtEndian>

#include "Common/LogCapture.h"
#include "PrivateSessionBus.h"
#include "QuorvelleCore/Bus/BusNotificationCenter.h"
#include "QuorvelleCore/Bus/BusSignalReader.h"
#include "QuorvelleCore/Bus/BusWire.h"

namespace qv {
namespace {

using namespace std::chrono_literals;

QByteArray fixedHeader(char endian, quint8 version, quint32 body, quint32 fields)
{
    QByteArray bytes(16, '\0');
    bytes[0] = endian;
    bytes[1] = 4;
    bytes[3] = char(version);
    const auto put = [&](int at, quint32 value) {
        if (endian == 'l')
            qToLittleEndian(value, bytes.data() + at);
        else
            qToBigEndian(value, bytes.data() + at);
    };
    put(4, body);
    put(8, 7);
    put(12, fields);
    return bytes;
}

// The length a message announces is all a reader has before its body: read in 64 bits, whatever the sender wrote.
TEST(BusWireTest, theFixedHeaderAnnouncesTheLengthBeforeTheBody)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        std::optional<qint64> total;
    };
    const std::vector<Case> cases{
        {"little-endian", fixedHeader('l', 1, 100, 20), 40 + 100},
        {"big-endian", fixedHeader('B', 1, 100, 20), 40 + 100},
        {"fields padded to 8", fixedHeader('l', 1, 0, 1), 24},
        {"the largest counts do not wrap", fixedHeader('l', 1, 0xFFFFFFFFu, 0xFFFFFFFFu),
         qint64(0xFFFFFFFFu) + ((16 + qint64(0xFFFFFFFFu) + 7) / 8 * 8)},
        {"an unknown endianness", fixedHeader('x', 1, 1, 1), std::nullopt},
        {"another protocol version", fixedHeader('l', 2, 1, 1), std::nullopt},
        {"fewer than 16 bytes", fixedHeader('l', 1, 1, 1).left(15), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto header = buswire::readFixedHeader(c.bytes);
        ASSERT_EQ(header.has_value(), c.total.has_value());
        if (header) {
            EXPECT_EQ(header->totalLength(), *c.total);
        }
    }
}

TEST(BusWireTest, aSignalOfStringsReadsBackAndABrokenOneDoesNot)
{
    const QByteArray whole =
        buswire::signal(9, "/app/quorvelle/Suite", "app.quorvelle.Suite1", "Notify", {"a.name", "{\"k\":1}"});
    const auto message = buswire::parse(whole);
    ASSERT_TRUE(message);
    EXPECT_EQ(message->type, buswire::MessageType::signal);
    EXPECT_EQ(message->path, "/app/quorvelle/Suite");
    EXPECT_EQ(message->interface, "app.quorvelle.Suite1");
    EXPECT_EQ(message->member, "Notify");
    EXPECT_EQ(message->signature, "ss");
    EXPECT_EQ(message->strings, (QList<QByteArray>{"a.name", "{\"k\":1}"}));

    EXPECT_FALSE(buswire::parse(whole.chopped(1))) << "shorter than announced";
    QByteArray overlong = whole;
    // The last string's length now runs past the end.
    const qsizetype lastLength = whole.size() - 1 - 7 - 4;
    qToLittleEndian(quint32(0x7FFFFFFF), overlong.data() + lastLength);
    EXPECT_FALSE(buswire::parse(overlong));
}

class BusSignalReaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QString problem;
        ASSERT_TRUE(qv::test::startPrivateSessionBus(&problem)) << qPrintable(problem);
        ASSERT_TRUE(QDBusConnection::sessionBus().isConnected());
    }

    static void notify(const QString& name, const QString& body)
    {
        QDBusMessage signal = QDBusMessage::createSignal(BusNotificationCenter::path, BusNotificationCenter::interface,
                                                         BusNotificationCenter::member);
        signal << name << body;
        ASSERT_TRUE(QDBusConnection::sessionBus().send(signal));
    }
};

// Bodies past the limit never reach an observer, however large, and what follows them arrives.
TEST_F(BusSignalReaderTest, anObserverNeverGetsABodyPastTheLimit)
{
    const QString name = QStringLiteral("app.quorvelle.test.oversized");
    QStringList delivered;
    qv::test::LogCapture capture;
    auto observation =
        BusNotificationCenter::session()->observe(name, QCoreApplication::instance(), [&](const QString& body) {
            delivered.append(body.left(1) + QString::number(body.size()));
        });
    ASSERT_TRUE(BusNotificationCenter::session()->sync());
    notify(name, QString(70 * 1024, u'a'));
    notify(name, QString(8 * 1024 * 1024, u'b'));
    notify(name, QString(60 * 1024, u'c'));
    notify(name, QStringLiteral("d"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return delivered.size() >= 2; }, 20'000));
    QCoreApplication::processEvents();
    EXPECT_EQ(delivered, (QStringList{QStringLiteral("c%1").arg(60 * 1024), QStringLiteral("d1")}));
}

TEST_F(BusSignalReaderTest, skipsByTheAnnouncedSizeAndReadsOnAfterIt)
{
    auto reader = BusSignalReader::connect(qgetenv("DBUS_SESSION_BUS_ADDRESS"));
    ASSERT_TRUE(reader) << reader.error().toStdString();
    std::mutex mutex;
    QList<QByteArray> bodies;
    qv::test::LogCapture capture;
    const quint64 id =
        (*reader)->subscribe(BusNotificationCenter::path.toUtf8(), BusNotificationCenter::interface.toUtf8(),
                             BusNotificationCenter::member.toUtf8(), "n", [&](const QList<QByteArray>& strings) {
                                 const std::lock_guard lock(mutex);
                                 bodies.append(strings.value(1).left(4));
                             });
    ASSERT_NE(id, 0u);
    // The signals leave on QtDBus's connection: once it has had its answer they are on their way to the reader, and
    // the reader's own answer comes after them.
    const auto flush = [&] { return BusNotificationCenter::session()->sync() && (*reader)->sync(10s); };
    ASSERT_TRUE(flush());
    notify(QStringLiteral("n"), QString(20 * 1024 * 1024, u'x'));
    notify(QStringLiteral("other"), QStringLiteral("ignored"));
    notify(QStringLiteral("n"), QStringLiteral("next"));
    ASSERT_TRUE(flush());
    {
        const std::lock_guard lock(mutex);
        EXPECT_EQ(bodies, QList<QByteArray>{"next"});
    }
    EXPECT_EQ((*reader)->skippedBySize(), 1);
    EXPECT_TRUE((*reader)->isConnected());

    (*reader)->unsubscribe(id);
    ASSERT_TRUE(flush());
    notify(QStringLiteral("n"), QStringLiteral("gone"));
    ASSERT_TRUE(flush());
    const std::lock_guard lock(mutex);
    EXPECT_EQ(bodies, QList<QByteArray>{"next"}) << "nothing after unsubscribing";
}

}  // namespace
}  // namespace qv
