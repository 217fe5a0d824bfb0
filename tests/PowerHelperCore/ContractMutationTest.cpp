#include <random>

#include <gtest/gtest.h>

#include "Platform/XpcFrame.h"
#include "PowerHelperCore/PowerHelperInterface.h"
#include "Common/FrameMutation.h"

namespace qv::powerhelper {
namespace {

namespace PHI = PowerHelperInterface;
using qv::platform::XpcEnvelope;
using qv::platform::XpcFrameReader;

QByteArray seedFrame(int which)
{
    XpcEnvelope e;
    switch (which) {
    case 0:
        e.kind = XpcEnvelope::Kind::request;
        e.id = 7;
        e.op = QStringLiteral("hold:reply:");
        e.args = PHI::holdArguments(KeepAwakeRequest(true, 35, 60));
        break;
    case 1:
        e.kind = XpcEnvelope::Kind::reply;
        e.id = 7;
        e.args = PHI::statusArguments(
            HelperStatus(false, HelperReason::refused(-3), HelperMechanism::pmset, QStringLiteral("1.2")));
        break;
    default:
        e.kind = XpcEnvelope::Kind::reply;
        e.id = 8;
        e.args = PHI::versionArguments(1, QStringLiteral("1.2"));
        break;
    }
    return qv::platform::encodeXpcFrame(e, PHI::limits()).value();
}

// Whatever the bytes, the reader and the decoders end in a value or a refusal, and what they accept keeps its
// invariants.
TEST(ContractMutationTest, mutatedFramesNeverBreakTheReaderOrTheRecords)
{
    std::mt19937 random(20261214);
    int decoded = 0;
    for (int round = 0; round < 3000; ++round) {
        const QByteArray bytes = qv::test::mutatedFrame(seedFrame(round % 3) + seedFrame((round + 1) % 3), random);
        XpcFrameReader reader(PHI::limits());
        qsizetype offset = 0;
        bool failed = false;
        while (offset < bytes.size() && !failed) {
            const qsizetype chunk = std::min<qsizetype>(bytes.size() - offset, 1 + qsizetype(random() % 40));
            reader.append(bytes.constData() + offset, chunk);
            offset += chunk;
            for (;;) {
                auto next = reader.next();
                if (!next) {
                    failed = true;
                    break;
                }
                if (!*next)
                    break;
                ++decoded;
                const XpcEnvelope& e = **next;
                if (const auto request = PHI::readHoldArguments(e.args)) {
                    EXPECT_GE(request->batteryFloorPercent(), 15);
                    EXPECT_LE(request->batteryFloorPercent(), 95);
                    EXPECT_EQ(request->batteryFloorPercent() % 5, 0);
                    EXPECT_GE(request->leaseSeconds(), 30);
                    EXPECT_LE(request->leaseSeconds(), 120);
                }
                if (const auto status = PHI::readStatusArguments(e.args)) {
                    EXPECT_EQ(HelperStatus::fromCbor(status->toCbor()), status);
                }
                (void)PHI::readVersionArguments(e.args);
                (void)KeepAwakeRequest::fromCbor(e.args);
                (void)HelperStatus::fromCbor(e.args);
            }
        }
    }
    EXPECT_GT(decoded, 0);  // the mutations leave some frames whole, so the decoders were reached
}

}  // namespace
}  // namespace qv::powerhelper
