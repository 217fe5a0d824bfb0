// The PTP transactions on the wire over the fake USB link: numbering, zero-length packets, data phases however the
// device cuts them, bad answers recovered, and a device unplugged in the middle.
#include <gtest/gtest.h>

#include "Common/LogCapture.h"
#include "FakeUsbLink.h"
#include "Phones/PTPUsbChannel.h"
#include "PhonesCore/PTPCodec.h"

namespace qv::phones {
namespace {

using phonescore::PhoneError;
using Codec = phonescore::PTPCodec;
using Op = phonescore::PTPCodec::Operation;
using test::FakeUsbLink;

constexpr quint32 kChannelStorage = 0x10001;

std::shared_ptr<FakeCameraDriver> channelDriver(QMap<QStringList, QByteArray> files = {})
{
    FakeCameraDriver::Seed seed;
    seed.storages = {{kChannelStorage, QStringLiteral("Interno")}};
    seed.files = std::move(files);
    return std::make_shared<FakeCameraDriver>(std::move(seed));
}

QByteArray channelBytes(qsizetype size)
{
    return FakeCameraDriver::pattern(7, size);
}

struct ChannelRig {
    explicit ChannelRig(QMap<QStringList, QByteArray> files = {}, int packet = 512,
                        qsizetype chunk = qsizetype(64) << 10)
        : driver(channelDriver(std::move(files))), link(std::make_shared<FakeUsbLink>(driver, packet)),
          channel(link, PTPUsbChannel::Options{chunk}, [](std::chrono::nanoseconds, std::stop_token) {})
    {
        channel.setOnGone([this] { ++goneTold; });
    }

    Expected<PTPReply, PhoneError> run(quint16 op, const QList<quint32>& params = {},
                                       const std::optional<QByteArray>& out = std::nullopt)
    {
        return channel.exchange(Codec::command(op, params), out, {});
    }
    quint16 code(const Expected<PTPReply, PhoneError>& reply) const
    {
        const auto response = reply ? Codec::response(reply->response) : std::nullopt;
        return response ? response->code : 0;
    }
    quint32 handleOf(const QStringList& path) const
    {
        for (quint32 h = 1; h < driver->nextHandle(); ++h) {
            const auto o = driver->object(h);
            if (o && o->name == path.last())
                return h;
        }
        return 0;
    }

    qv::test::LogCapture capture;
    std::shared_ptr<FakeCameraDriver> driver;
    std::shared_ptr<FakeUsbLink> link;
    PTPUsbChannel channel;
    int goneTold = 0;
};

TEST(PTPUsbChannelTest, OpenSessionCarriesZeroAndEveryLaterOperationTheNextIdentifier)
{
    ChannelRig rig;
    ASSERT_EQ(rig.code(rig.run(Op::openSession, {1})), Codec::Response::ok);
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(rig.code(rig.run(Op::getStorageIDs)), Codec::Response::ok);
    ASSERT_EQ(rig.code(rig.run(Op::closeSession)), Codec::Response::ok);
    // A new session starts the numbering again.
    ASSERT_EQ(rig.code(rig.run(Op::openSession, {1})), Codec::Response::ok);
    ASSERT_EQ(rig.code(rig.run(Op::getDeviceInfo)), Codec::Response::ok);

    QList<std::pair<quint16, quint32>> wire;
    for (const auto& c : rig.link->commands())
        wire.append({c.operation, c.transactionID});
    const QList<std::pair<quint16, quint32>> expected{
        {Op::openSession, 0},  {Op::getStorageIDs, 1}, {Op::getStorageIDs, 2}, {Op::getStorageIDs, 3},
        {Op::closeSession, 4}, {Op::openSession, 0},   {Op::getDeviceInfo, 1},
    };
    EXPECT_EQ(wire, expected);
    EXPECT_EQ(rig.link->commands().first().params, QList<quint32>{1});
}

TEST(PTPUsbChannelTest, AZeroLengthPacketFollowsExactlyTheDataPhasesThatEndOnAPacketBoundary)
{
    for (const int packet : {512, 1024}) {
        for (const qsizetype total : {qsizetype(packet), qsizetype(packet) + 1, qsizetype(packet) * 3 - 1,
                                      qsizetype(packet) * 3, qsizetype(packet) * 200}) {
            SCOPED_TRACE(testing::Message() << "packet " << packet << ", container " << total);
            // Small chunks: the container goes out in many transfers, every one but the last of whole packets.
            ChannelRig rig({}, packet, qsizetype(packet) * 4);
            const qsizetype payload = total - 12;
            auto info =
                Codec::encodeObjectInfo(Codec::ObjectInfo::file(QStringLiteral("f.bin"), payload, kChannelStorage, 0));
            ASSERT_TRUE(info);
            ASSERT_EQ(rig.code(rig.run(Op::sendObjectInfo, {kChannelStorage, Codec::rootParent}, *info)),
                      Codec::Response::ok);
            const qsizetype before = rig.link->bulkOutLengths().size();
            ASSERT_EQ(rig.code(rig.run(Op::sendObject, {}, channelBytes(payload))), Codec::Response::ok);
            const QList<qsizetype> phase = rig.link->bulkOutLengths().sliced(before + 1);  // after the command
            qsizetype sum = 0;
            for (qsizetype i = 0; i < phase.size(); ++i) {
                sum += phase[i];
                if (i + 1 < phase.size() && phase[i] > 0) {
                    EXPECT_EQ(phase[i] % packet, 0) << "a short packet inside the container";
                }
            }
            EXPECT_EQ(sum, total);
            EXPECT_EQ(phase.last() == 0, total % packet == 0);
            EXPECT_EQ(rig.driver->contents({QStringLiteral("f.bin")}), channelBytes(payload));
        }
    }
}

TEST(PTPUsbChannelTest, DataInPhasesArriveWholeHoweverTheDeviceCutsThem)
{
    struct Case {
        const char* name;
        int packet;
        qsizetype size;
        qsizetype split;  // 0: one transfer
        bool unknownLength;
    };
    const Case cases[] = {
        {"one transfer", 512, 100000, 0, false},
        {"ends on a packet", 512, 512 * 8 - 12, 0, false},
        {"ends on a chunk", 1024, (qsizetype(64) << 10) - 12, 0, false},
        {"many short reads", 512, 100000, 100, false},
        {"short reads of whole packets", 1024, 50000, 1024, false},
        {"odd short reads", 512, 9999, 7, false},
        {"unknown length, short end", 512, 100000, 0, true},
        {"unknown length, ends on a packet", 512, 512 * 300 - 12, 0, true},
        {"unknown length, ends on a chunk", 512, (qsizetype(64) << 10) * 3 - 12, 0, true},
        {"empty file", 512, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray contents = channelBytes(c.size);
        ChannelRig rig({{{QStringLiteral("x.bin")}, contents}}, c.packet);
        rig.link->splitDataIn(c.split);
        rig.link->announceUnknownLength(c.unknownLength);
        const quint32 handle = rig.handleOf({QStringLiteral("x.bin")});
        const auto reply = rig.run(Op::getObject, {handle});
        ASSERT_TRUE(reply) << int(reply.error());
        EXPECT_EQ(rig.code(reply), Codec::Response::ok);
        EXPECT_EQ(reply->data, contents);
        // The zero-length packet or the response did not slip into the next transaction.
        EXPECT_EQ(rig.code(rig.run(Op::getStorageIDs)), Codec::Response::ok);
        EXPECT_LE(rig.link->largestReadCapacity(), rig.channel.chunkSize());
    }
}

TEST(PTPUsbChannelTest, AWholeObjectStreamsThroughASinkInPiecesNoLargerThanTheChunk)
{
    FakeCameraDriver::Seed seed;
    seed.storages = {{kChannelStorage, QStringLiteral("Interno")}};
    const qint64 size = qint64(1) << 30;
    seed.patternedFiles = {{{QStringLiteral("big.mp4")}, size}};
    auto driver = std::make_shared<FakeCameraDriver>(std::move(seed));
    auto link = std::make_shared<FakeUsbLink>(driver, 512);
    PTPUsbChannel channel(link, PTPUsbChannel::Options{qsizetype(1) << 20}, systemCameraPause());
    qint64 total = 0;
    qsizetype largest = 0;
    int mismatches = 0;
    char expected[16];
    const auto response = channel.transact(
        Codec::command(Op::getObject, {1}), std::nullopt,
        [&](QByteArrayView piece) -> std::optional<PhoneError> {
            largest = std::max(largest, piece.size());
            // Both ends of every piece are where the pattern puts them.
            for (const qsizetype at : {qsizetype(0), piece.size() - 1}) {
                FakeCameraDriver::fillPattern(quint64(total + at), expected, 1);
                mismatches += piece[at] != expected[0];
            }
            total += piece.size();
            return std::nullopt;
        },
        {}, size);
    ASSERT_TRUE(response);
    EXPECT_EQ(total, size);
    EXPECT_EQ(mismatches, 0);
    EXPECT_LE(largest, channel.chunkSize());
    EXPECT_LE(link->largestReadCapacity(), channel.chunkSize());
}

TEST(PTPUsbChannelTest, BadAnswersFailTheTransactionAndTheNextOneWorks)
{
    struct Case {
        const char* name;
        std::function<void(FakeUsbLink&)> script;
        PhoneError error;
    };
    const Case cases[] = {
        {"a response of another transaction", [](FakeUsbLink& l) { l.misnumberNextResponse(); }, PhoneError::unknown},
        {"a container shorter than announced", [](FakeUsbLink& l) { l.lieAboutNextDataLength(100); },
         PhoneError::unknown},
        {"a container a little shorter than announced", [](FakeUsbLink& l) { l.lieAboutNextDataLength(5); },
         PhoneError::unknown},
        {"a container longer than announced", [](FakeUsbLink& l) { l.lieAboutNextDataLength(-100); },
         PhoneError::unknown},
        {"a container announcing far more than it carries", [](FakeUsbLink& l) { l.lieAboutNextDataLength(-2000); },
         PhoneError::unknown},
        {"a stalled endpoint", [](FakeUsbLink& l) { l.stallNextRead(); }, PhoneError::unknown},
        {"no response in time", [](FakeUsbLink& l) { l.dropNextResponse(); }, PhoneError::busy},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChannelRig rig({{{QStringLiteral("x.bin")}, channelBytes(1000)}});
        c.script(*rig.link);
        const auto reply = rig.run(Op::getObject, {rig.handleOf({QStringLiteral("x.bin")})});
        ASSERT_FALSE(reply);
        EXPECT_EQ(reply.error(), c.error);
        EXPECT_GE(rig.link->cancels(), 1);
        EXPECT_GE(rig.link->statusRequests(), 1);
        EXPECT_GE(rig.link->clearedHalts(), 2);
        const auto next = rig.run(Op::getObject, {rig.handleOf({QStringLiteral("x.bin")})});
        ASSERT_TRUE(next);
        EXPECT_EQ(next->data, channelBytes(1000));
        EXPECT_EQ(rig.goneTold, 0);
    }
}

// A phone that answers an in-memory request with more than was asked for: refused by what the container announces
// or by the piece that passes the bound, before the rest is read; what fits passes.
TEST(PTPUsbChannelTest, AnInMemoryAnswerLongerThanTheRequestAsksForIsRefusedAsItArrives)
{
    const qint64 thumbnailCap = PTPUsbChannel::Options().maxThumbnail;
    struct Case {
        const char* name;
        quint16 op;
        std::function<QList<quint32>(quint32 handle)> params;
        qint64 extra;  // bytes the phone adds to its answer
        bool unknownLength;
        bool refused;
    };
    const auto partial = [](quint32 h) { return QList<quint32>{h, 0, 1000}; };
    const auto partial64 = [](quint32 h) {
        const auto p = Codec::partialParams(h, 0, 1000);
        return QList<quint32>(p.begin(), p.end());
    };
    const auto one = [](quint32 h) { return QList<quint32>{h}; };
    const Case cases[] = {
        {"a partial read answered with what was asked for", Op::getPartialObject, partial, 0, false, false},
        {"a partial read answered with far more, announced", Op::getPartialObject, partial, 2 << 20, false, true},
        {"a partial read answered with far more, of unknown length", Op::getPartialObject, partial, 2 << 20, true,
         true},
        {"a 64-bit partial read answered with one byte more", Op::getPartialObject64, partial64, 1, true, true},
        {"an object's dataset past any dataset", Op::getObjectInfo, one, 2 << 20, false, true},
        {"a thumbnail past any thumbnail", Op::getThumb, one, 0, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChannelRig rig({{{QStringLiteral("x.bin")}, channelBytes(100000)}});
        const quint32 handle = rig.handleOf({QStringLiteral("x.bin")});
        if (c.op == Op::getThumb)
            rig.link->setThumbnail(handle, QByteArray(thumbnailCap + 1, 'j'));
        rig.link->setMutator([&c](QByteArray bytes) {
            const auto header = PTPUsbContainer::parseHeader(bytes);
            if (!header || header->type != PTPUsbContainer::Type::data)
                return bytes;
            const QByteArray payload = bytes.sliced(PTPUsbContainer::headerSize) + QByteArray(c.extra, 'x');
            const quint32 length = c.unknownLength ? PTPUsbContainer::unknownLength
                                                   : quint32(PTPUsbContainer::headerSize + payload.size());
            return QByteArray(
                PTPUsbContainer::header({length, PTPUsbContainer::Type::data, header->code, header->transactionID})
                + payload);
        });
        const qint64 before = rig.link->bytesIn();
        const auto reply = rig.run(c.op, c.params(handle));
        rig.link->setMutator({});
        if (!c.refused) {
            ASSERT_TRUE(reply);
            EXPECT_EQ(reply->data, channelBytes(1000));
            continue;
        }
        ASSERT_FALSE(reply);
        EXPECT_EQ(reply.error(), PhoneError::unknown);
        // Refused at the first chunk, not after taking the answer in.
        EXPECT_LE(rig.link->bytesIn() - before, rig.channel.chunkSize() + 512);
        EXPECT_EQ(rig.capture.messages(QStringLiteral("app.quorvelle.phones")).size(), 1);
        EXPECT_EQ(rig.code(rig.run(Op::getStorageIDs)), Codec::Response::ok);
    }
}

TEST(PTPUsbChannelTest, ADeviceUnpluggedMidTransferFailsDisconnectedAndIsToldOnce)
{
    ChannelRig rig({{{QStringLiteral("x.bin")}, channelBytes(300000)}});
    rig.link->unplugAfter(100000);
    const auto reply = rig.run(Op::getObject, {rig.handleOf({QStringLiteral("x.bin")})});
    ASSERT_FALSE(reply);
    EXPECT_EQ(reply.error(), PhoneError::disconnected);
    EXPECT_EQ(rig.goneTold, 1);
    const auto later = rig.run(Op::getDeviceInfo);
    ASSERT_FALSE(later);
    EXPECT_EQ(later.error(), PhoneError::disconnected);
    EXPECT_EQ(rig.goneTold, 1);
    EXPECT_TRUE(rig.channel.isGone());
}

TEST(PTPUsbChannelTest, AMalformedCommandIsNeverSent)
{
    ChannelRig rig;
    QByteArray command = Codec::command(Op::getObject, {1});
    command[0] = char(command[0] + 4);  // says longer than it is
    const auto reply = rig.channel.exchange(command, std::nullopt, {});
    ASSERT_FALSE(reply);
    EXPECT_EQ(reply.error(), PhoneError::unknown);
    EXPECT_TRUE(rig.link->bulkOutLengths().isEmpty());
}

TEST(PTPUsbChannelTest, EventsOfTheWrongSizeOrTypeAreIgnored)
{
    ChannelRig rig;
    using C = PTPUsbContainer;
    const QByteArray good = C::message(C::Type::event, C::Event::objectAdded, 0, {42});
    QByteArray longer = good + QByteArray(4, '\0');
    QByteArray lying = good;
    lying[0] = char(20);
    const QByteArray response = C::message(C::Type::response, C::Event::objectAdded, 0, {42});
    const QByteArray tooMany = C::message(C::Type::event, C::Event::objectAdded, 0, {1, 2, 3, 4});
    for (const QByteArray& bad : {good.first(11), longer, lying, response, tooMany, QByteArray()}) {
        rig.link->sendRawEvent(bad);
        const auto read = rig.channel.readEvent(std::chrono::milliseconds(1000));
        EXPECT_FALSE(read.event);
    }
    rig.link->sendRawEvent(good);
    const auto read = rig.channel.readEvent(std::chrono::milliseconds(1000));
    ASSERT_TRUE(read.event);
    EXPECT_EQ(read.event->code, C::Event::objectAdded);
    EXPECT_EQ(read.event->params, QList<quint32>{42});
}

}  // namespace
}  // namespace qv::phones
