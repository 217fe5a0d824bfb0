#include <random>

#include <gtest/gtest.h>

#include <QCborArray>
#include <QCborValue>

#include "PhonesXPC/ErrorRecord.h"
#include "PhonesXPC/PhoneItemDTO.h"
#include "PhonesXPC/PhonesXPCInterface.h"
#include "Platform/XpcFrame.h"
#include "Common/FrameMutation.h"

namespace qv::phonesxpc {
namespace {

namespace PXI = PhonesXPCInterface;
using qv::platform::XpcEnvelope;
using qv::platform::XpcFrameReader;

PhoneItemDTO mutationRecord(int i)
{
    return PhoneItemDTO(QStringLiteral("o%1").arg(i), QStringLiteral("o1"), QStringLiteral("Fé\n%1").arg(i), i % 2,
                        i % 3 ? std::optional<qint64>(i * 1000) : std::nullopt, qv::fromReferenceSeconds(1e8 + i),
                        i % 4 ? qv::fromReferenceSeconds(-5.5) : std::nullopt, 127);
}

/// One frame of every operation's request and of every reply kind.
std::vector<QByteArray> mutationSeeds()
{
    std::vector<QByteArray> seeds;
    qint64 id = 1;
    for (const PXI::OpSpec& spec : PXI::operations()) {
        XpcEnvelope e;
        e.kind = spec.reply == PXI::ReplyKind::oneWay ? XpcEnvelope::Kind::message : XpcEnvelope::Kind::request;
        e.id = id++;
        e.op = QString::fromLatin1(spec.selector.data(), qsizetype(spec.selector.size()));
        for (const PXI::ArgSpec& arg : spec.args) {
            const QString key = QString::fromLatin1(arg.key.data(), qsizetype(arg.key.size()));
            if (arg.kind == PXI::ArgKind::text)
                e.args.insert(key, QString(QStringLiteral("SERIAL-") + key));
            else
                e.args.insert(key, 512);
        }
        // Descriptors cannot travel in a byte string; the frame's count of them is mutated like the rest.
        seeds.push_back(qv::platform::encodeXpcFrame(e, PXI::limits()).value());
    }
    const qv::SuiteError error{QStringLiteral("app.quorvelle.phones"), 5, QStringLiteral("existe")};
    PXI::ReplyContents contents;
    contents.item = mutationRecord(3);
    contents.items = std::vector<PhoneItemDTO>{mutationRecord(1), mutationRecord(2), mutationRecord(4)};
    contents.anchor = QStringLiteral("ABCDEF12-9");
    contents.data = QByteArray("\x89PNG\r\n", 6);
    contents.error = error;
    for (const auto kind : {PXI::ReplyKind::record, PXI::ReplyKind::records, PXI::ReplyKind::anchor,
                            PXI::ReplyKind::error, PXI::ReplyKind::data}) {
        XpcEnvelope e;
        e.kind = XpcEnvelope::Kind::reply;
        e.id = id++;
        e.args = PXI::replyArguments(kind, contents);
        seeds.push_back(qv::platform::encodeXpcFrame(e, PXI::limits()).value());
    }
    return seeds;
}

void checkDecodedRecord(const PhoneItemDTO& record)
{
    if (record.size()) {
        EXPECT_GE(*record.size(), 0);
    }
    const auto again = PhoneItemDTO::fromCbor(record.toCbor());
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(again->id(), record.id());
    EXPECT_EQ(again->size(), record.size());
    EXPECT_EQ(again->modified().has_value(), record.modified().has_value());
}

// Whatever the bytes, the reader, the schemas and the records end in a value or a refusal, and what they accept
// keeps its invariants.
TEST(PhonesContractMutationTest, mutatedMessagesNeverBreakTheSchemasOrTheRecords)
{
    const std::vector<QByteArray> seeds = mutationSeeds();
    std::mt19937 random(20261215);
    int decoded = 0;
    int accepted = 0;
    for (int round = 0; round < 4000; ++round) {
        const QByteArray bytes = qv::test::mutatedFrame(seeds[size_t(round) % seeds.size()], random);
        XpcFrameReader reader(PXI::limits());
        reader.append(bytes.constData(), bytes.size());
        for (;;) {
            auto next = reader.next();
            if (!next || !*next)
                break;
            ++decoded;
            const XpcEnvelope& e = **next;
            for (const PXI::Protocol protocol : {PXI::Protocol::agent, PXI::Protocol::extensionSide}) {
                if (const auto spec = PXI::specFor(protocol, e.op)) {
                    if (PXI::checkArguments(*spec, e.args, qsizetype(e.fds.size())))
                        ++accepted;
                }
            }
            for (const auto kind : {PXI::ReplyKind::record, PXI::ReplyKind::records, PXI::ReplyKind::anchor,
                                    PXI::ReplyKind::error, PXI::ReplyKind::data}) {
                const auto reply = PXI::readReply(kind, e.args, 0);
                if (!reply)
                    continue;
                ++accepted;
                if (reply->item)
                    checkDecodedRecord(*reply->item);
                if (reply->items) {
                    for (const PhoneItemDTO& item : *reply->items)
                        checkDecodedRecord(item);
                }
            }
            for (auto it = e.args.cbegin(); it != e.args.cend(); ++it) {
                const QCborValue value = it.value();
                if (value.isMap()) {
                    if (const auto record = PhoneItemDTO::fromCbor(value.toMap()))
                        checkDecodedRecord(*record);
                    (void)errorFromCbor(value.toMap());
                }
            }
        }
        // The record codec on its own bytes, cut and flipped.
        const QByteArray record = qv::test::mutatedFrame(mutationRecord(round).toCbor().toCborValue().toCbor(), random);
        if (const auto decodedRecord = PhoneItemDTO::fromCborBytes(record))
            checkDecodedRecord(*decodedRecord);
    }
    // The mutations leave some messages whole, so the schemas were reached.
    EXPECT_GT(decoded, 0);
    EXPECT_GT(accepted, 0);
}

}  // namespace
}  // namespace qv::phonesxpc
