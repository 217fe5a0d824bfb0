#include <gtest/gtest.h>

#include "Common/LogCapture.h"
#include "Phones/PTPTransport.h"
#include "ScriptedPTPSender.h"

namespace qv::phones {
namespace {

using Codec = phonescore::PTPCodec;
using phonescore::PhoneError;

QByteArray transportLe32(quint32 v)
{
    QByteArray out;
    for (int i = 0; i < 4; ++i)
        out.append(char((v >> (8 * i)) & 0xFF));
    return out;
}

// A response container of that code and those parameters.
QByteArray responseBytes(quint16 code, const QList<quint32>& params = {})
{
    QByteArray out = transportLe32(quint32(12 + 4 * params.size())) + QByteArray::fromHex("0300");
    out.append(char(code & 0xFF));
    out.append(char(code >> 8));
    out += transportLe32(0);
    for (const quint32 p : params)
        out += transportLe32(p);
    return out;
}

PTPReply okReply(QByteArray data = {}, const QList<quint32>& params = {})
{
    return PTPReply{std::move(data), responseBytes(Codec::Response::ok, params)};
}

struct TransportFixture {
    std::shared_ptr<test::ScriptedPTPSender> sender = std::make_shared<test::ScriptedPTPSender>();
    PTPTransport transport{sender};

    // The operation code and parameters of the n-th command sent.
    std::pair<quint16, QList<quint32>> command(qsizetype n) const
    {
        const QByteArray c = sender->sent().at(n).command;
        QList<quint32> params;
        for (qsizetype at = 12; at + 4 <= c.size(); at += 4)
            params.append(quint32(quint8(c[at])) | quint32(quint8(c[at + 1])) << 8 | quint32(quint8(c[at + 2])) << 16
                          | quint32(quint8(c[at + 3])) << 24);
        EXPECT_EQ(c.mid(8, 4), QByteArray(4, '\0')) << "transaction 0";
        return {quint16(quint8(c[6]) | quint8(c[7]) << 8), params};
    }
};

TEST(PTPTransportTest, EveryOperationSendsItsCodeAndParametersInOrder)
{
    TransportFixture f;
    const std::stop_token none;
    struct Case {
        const char* what;
        std::function<bool()> call;
        quint16 code;
        QList<quint32> params;
        std::optional<QByteArray> out;
    };
    const QByteArray blob("conteúdo");
    const Codec::ObjectInfo info = Codec::ObjectInfo::file(u"a.txt"_qs, 3, 1, 2);
    const Case cases[] = {
        {"object", [&] { return f.transport.object(7, none).has_value(); }, 0x1009, {7}, std::nullopt},
        {"deleteObject", [&] { return f.transport.deleteObject(7, none).has_value(); }, 0x100B, {7, 0}, std::nullopt},
        {"sendObject", [&] { return f.transport.sendObject(blob, none).has_value(); }, 0x100D, {}, blob},
        {"moveObject",
         [&] { return f.transport.moveObject(7, 0x10001, 9, none).has_value(); },
         0x1019,
         {7, 0x10001, 9},
         std::nullopt},
        {"partialObject",
         [&] { return f.transport.partialObject(7, 100, 50, none).has_value(); },
         0x101B,
         {7, 100, 50},
         std::nullopt},
        {"partialObject64",
         [&] { return f.transport.partialObject64(5, (quint64(4) << 30) + 16, 16, none).has_value(); },
         0x95C1,
         {5, 16, 1, 16},
         std::nullopt},
        {"sendPartial",
         [&] { return f.transport.sendPartial(5, quint64(1) << 32, blob, none).has_value(); },
         0x95C2,
         {5, 0, 1, quint32(blob.size())},
         blob},
        {"beginEdit", [&] { return f.transport.beginEdit(8, none).has_value(); }, 0x95C4, {8}, std::nullopt},
        {"endEdit", [&] { return f.transport.endEdit(8, none).has_value(); }, 0x95C5, {8}, std::nullopt},
        {"setFileName",
         [&] { return f.transport.setFileName(8, u"novo"_qs, none).has_value(); },
         0x9804,
         {8, 0xDC07},
         *Codec::encodeString(u"novo"_qs)},
    };
    for (const Case& c : cases) {
        const qsizetype before = f.sender->sent().size();
        EXPECT_TRUE(c.call()) << c.what;
        ASSERT_EQ(f.sender->sent().size(), before + 1) << c.what;
        const auto [code, params] = f.command(before);
        EXPECT_EQ(code, c.code) << c.what;
        EXPECT_EQ(params, c.params) << c.what;
        EXPECT_EQ(f.sender->sent().last().outData, c.out) << c.what;
    }

    f.sender->answer(okReply({}, {0, 0, 0x44}));
    EXPECT_EQ(f.transport.sendObjectInfo(info, 0x10001, Codec::rootParent, none), 0x44u);
    const auto [code, params] = f.command(f.sender->sent().size() - 1);
    EXPECT_EQ(code, 0x100C);
    EXPECT_EQ(params, (QList<quint32>{0x10001, 0xFFFFFFFF}));
    EXPECT_EQ(f.sender->sent().last().outData, *Codec::encodeObjectInfo(info));
}

TEST(PTPTransportTest, DatasetsAreDecoded)
{
    TransportFixture f;
    const std::stop_token none;
    const QByteArray handles = transportLe32(2) + transportLe32(11) + transportLe32(12);
    f.sender->answer(okReply(handles));
    EXPECT_EQ(f.transport.storageIDs(none), (QList<quint32>{11, 12}));
    f.sender->answer(okReply(handles));
    EXPECT_EQ(f.transport.objectHandles(0x10001, Codec::rootParent, none), (QList<quint32>{11, 12}));
    EXPECT_EQ(f.command(1), (std::pair<quint16, QList<quint32>>{0x1007, {0x10001, 0, 0xFFFFFFFF}}));

    const Codec::ObjectInfo info = Codec::ObjectInfo::folder(u"DCIM"_qs, 0x10001, Codec::rootParent);
    f.sender->answer(okReply(*Codec::encodeObjectInfo(info)));
    EXPECT_EQ(f.transport.objectInfo(11, none), info);

    // Undecodable datasets are `unknown`, without a log line.
    const qv::test::LogCapture capture;
    struct Case {
        const char* what;
        std::function<std::optional<PhoneError>()> call;
    };
    const auto errorOf = [](const auto& r) { return r ? std::nullopt : std::optional<PhoneError>(r.error()); };
    const Case cases[] = {
        {"deviceInfo", [&] { return errorOf(f.transport.deviceInfo(none)); }},
        {"storageIDs", [&] { return errorOf(f.transport.storageIDs(none)); }},
        {"storageInfo", [&] { return errorOf(f.transport.storageInfo(1, none)); }},
        {"objectHandles", [&] { return errorOf(f.transport.objectHandles(1, 2, none)); }},
        {"objectInfo", [&] { return errorOf(f.transport.objectInfo(1, none)); }},
        {"objectSize", [&] { return errorOf(f.transport.objectSize(1, none)); }},
    };
    for (const Case& c : cases) {
        f.sender->answer(okReply(QByteArray::fromHex("05000000")));
        EXPECT_EQ(c.call(), PhoneError::unknown) << c.what;
    }
    EXPECT_TRUE(capture.messages().isEmpty());
}

TEST(PTPTransportTest, ObjectSizeBounds)
{
    TransportFixture f;
    struct Case {
        QByteArray data;
        std::optional<qint64> size;
    };
    const Case cases[] = {
        {QByteArray(7, '\x01'), std::nullopt},
        {QByteArray::fromHex("0000000000000080"), std::nullopt},
        {QByteArray::fromHex("ffffffffffffffff"), std::nullopt},
        {QByteArray::fromHex("ffffffffffffff7f"), std::numeric_limits<qint64>::max()},
        {QByteArray::fromHex("0000000001000000ff"), qint64(1) << 32},
        {QByteArray(8, '\0'), 0},
    };
    for (const Case& c : cases) {
        f.sender->answer(okReply(c.data));
        const auto size = f.transport.objectSize(3, {});
        EXPECT_EQ(size ? std::optional<qint64>(*size) : std::nullopt, c.size) << c.data.toHex().toStdString();
    }
    EXPECT_EQ(f.command(0), (std::pair<quint16, QList<quint32>>{0x9803, {3, 0xDC04}}));
}

TEST(PTPTransportTest, FailedResponsesAreLoggedOnceAndMapped)
{
    struct Case {
        QByteArray response;
        PhoneError error;
        const char* line;
    };
    const Case cases[] = {
        {responseBytes(0x2019), PhoneError::busy, "PTP 0x1008: resposta 0x2019"},
        {responseBytes(0x2009, {1, 2}), PhoneError::notFound, "PTP 0x1008: resposta 0x2009"},
        {responseBytes(0x2002), PhoneError::unknown, "PTP 0x1008: resposta 0x2002"},
        {responseBytes(0x0005), PhoneError::unknown, "PTP 0x1008: resposta 0x5"},
        {QByteArray::fromHex("01200000"), PhoneError::unknown, "PTP 0x1008: resposta ilegível (4 bytes)"},
        {QByteArray(), PhoneError::unknown, "PTP 0x1008: resposta ilegível (0 bytes)"},
    };
    for (const Case& c : cases) {
        TransportFixture f;
        f.sender->answer(PTPReply{*Codec::encodeObjectInfo(Codec::ObjectInfo::folder(u"x"_qs, 1, 2)), c.response});
        const qv::test::LogCapture capture;
        const auto info = f.transport.objectInfo(5, {});
        ASSERT_FALSE(info) << c.line;
        EXPECT_EQ(info.error(), c.error) << c.line;
        EXPECT_EQ(capture.messages(u"app.quorvelle.phones"_qs), QStringList{QString::fromUtf8(c.line)});
        EXPECT_EQ(capture.records().size(), 1);
        EXPECT_EQ(capture.records().first().type, QtCriticalMsg);
    }
    // A failure of the sender itself passes through unchanged and unlogged.
    TransportFixture f;
    f.sender->fail(PhoneError::disconnected);
    const qv::test::LogCapture capture;
    EXPECT_EQ(f.transport.deviceInfo({}).error(), PhoneError::disconnected);
    EXPECT_TRUE(capture.messages().isEmpty());
    // A lower-case code of four digits: the deletion's.
    f.sender->answer(PTPReply{{}, responseBytes(0x200C)});
    EXPECT_EQ(f.transport.partialObject64(1, 2, 3, {}).error(), PhoneError::noSpace);
    EXPECT_EQ(capture.messages(), QStringList{u"PTP 0x95c1: resposta 0x200c"_qs});
}

TEST(PTPTransportTest, SendObjectInfoNeedsThreeParameters)
{
    const Codec::ObjectInfo info = Codec::ObjectInfo::file(u"f"_qs, 1, 1, 2);
    struct Case {
        QList<quint32> params;
        std::optional<quint32> handle;
    };
    const Case cases[] = {
        {{}, std::nullopt}, {{1, 2}, std::nullopt}, {{1, 2, 3}, 3u}, {{1, 2, 0xFFFFFFFF, 4, 5}, 0xFFFFFFFFu}};
    for (const Case& c : cases) {
        TransportFixture f;
        f.sender->answer(okReply({}, c.params));
        const auto handle = f.transport.sendObjectInfo(info, 1, 2, {});
        EXPECT_EQ(handle ? std::optional<quint32>(*handle) : std::nullopt, c.handle) << c.params.size();
        if (!handle) {
            EXPECT_EQ(handle.error(), PhoneError::unknown);
        }
    }
}

TEST(PTPTransportTest, NamesThatDoNotFitSendNothing)
{
    TransportFixture f;
    const QString tooLong(255, u'n');
    EXPECT_EQ(f.transport.sendObjectInfo(Codec::ObjectInfo::file(tooLong, 1, 1, 2), 1, 2, {}).error(),
              PhoneError::invalidName);
    EXPECT_EQ(f.transport.setFileName(3, tooLong, {}).error(), PhoneError::invalidName);
    Codec::ObjectInfo dated = Codec::ObjectInfo::file(u"ok"_qs, 1, 1, 2);
    dated.modificationDate = tooLong;
    EXPECT_EQ(f.transport.sendObjectInfo(dated, 1, 2, {}).error(), PhoneError::invalidName);
    EXPECT_TRUE(f.sender->sent().isEmpty());
    EXPECT_TRUE(f.transport.setFileName(3, QString(254, u'n'), {}));
    EXPECT_EQ(f.sender->sent().size(), 1);
}

TEST(PTPTransportTest, ReadsReturnWhatCameEvenWhenShort)
{
    TransportFixture f;
    f.sender->answer(okReply("abc"));
    EXPECT_EQ(f.transport.partialObject(1, 0, 100, {}), QByteArray("abc"));
    f.sender->answer(okReply({}));
    EXPECT_EQ(f.transport.partialObject64(1, 0, 100, {}), QByteArray());
    f.sender->answer(okReply("whole"));
    EXPECT_EQ(f.transport.object(1, {}), QByteArray("whole"));
}

TEST(PTPTransportTest, ChildrenAskOncePerHandleInTheDevicesOrder)
{
    const Codec::ObjectInfo a = Codec::ObjectInfo::file(u"a"_qs, 1, 1, 9);
    const Codec::ObjectInfo b = Codec::ObjectInfo::folder(u"b"_qs, 1, 9);
    const Codec::ObjectInfo c = Codec::ObjectInfo::file(u"c"_qs, 3, 1, 9);
    {
        TransportFixture f;
        f.sender->answer(okReply(transportLe32(0)));
        EXPECT_EQ(f.transport.children(1, 9, {}), QList<PTPTransport::Child>());
        EXPECT_EQ(f.sender->sent().size(), 1);
    }
    {
        TransportFixture f;
        f.sender->answer(okReply(transportLe32(3) + transportLe32(30) + transportLe32(10) + transportLe32(20)));
        for (const auto& info : {c, a, b})
            f.sender->answer(okReply(*Codec::encodeObjectInfo(info)));
        EXPECT_EQ(f.transport.children(1, 9, {}), (QList<PTPTransport::Child>{{30, c}, {10, a}, {20, b}}));
        ASSERT_EQ(f.sender->sent().size(), 4);
        EXPECT_EQ(f.command(0), (std::pair<quint16, QList<quint32>>{0x1007, {1, 0, 9}}));
        EXPECT_EQ(f.command(1), (std::pair<quint16, QList<quint32>>{0x1008, {30}}));
        EXPECT_EQ(f.command(2), (std::pair<quint16, QList<quint32>>{0x1008, {10}}));
        EXPECT_EQ(f.command(3), (std::pair<quint16, QList<quint32>>{0x1008, {20}}));
    }
    {
        // One failed object ends the call: no partial list.
        TransportFixture f;
        f.sender->answer(okReply(transportLe32(3) + transportLe32(30) + transportLe32(10) + transportLe32(20)));
        f.sender->answer(okReply(*Codec::encodeObjectInfo(c)));
        f.sender->answer(okReply("short"));
        EXPECT_EQ(f.transport.children(1, 9, {}).error(), PhoneError::unknown);
        EXPECT_EQ(f.sender->sent().size(), 3);
    }
}

}  // namespace
}  // namespace qv::phones
