#include <gtest/gtest.h>

#include "PhonesCore/PTPCodec.h"
#include "PhonesCore/UploadPlan.h"

namespace qv::phonescore {
namespace {

using Op = PTPCodec::Operation;

// A device announcing these codes; every question is recorded.
struct PlanDevice {
    QSet<quint16> codes;
    mutable QList<quint16> asked;
    SupportsOperation supports() const
    {
        return [this](quint16 code) {
            asked.append(code);
            return codes.contains(code);
        };
    }
};

const QSet<quint16> kEditCodes{Op::beginEditObject, Op::sendPartialObject, Op::endEditObject};

TEST(UploadPlanTest, WholeUpToTheLimitThenPieces)
{
    const PlanDevice editing{kEditCodes};
    const UploadLimits standard = UploadLimits::standard();
    EXPECT_EQ(standard.wholeMax, 4'294'967'283);
    EXPECT_EQ(standard.pieceSize, 33'554'432u);

    for (const qint64 size : {qint64(0), qint64(-1), qint64(4'294'967'283), std::numeric_limits<qint64>::min()})
        EXPECT_EQ(UploadPlan::make(size, standard, editing.supports()), UploadPlan::Whole{}) << size;

    const auto justOver = UploadPlan::make(4'294'967'284, standard, editing.supports());
    const auto* pieces = std::get_if<UploadPlan::InPieces>(&justOver.value());
    ASSERT_NE(pieces, nullptr);
    EXPECT_EQ(pieces->first, 33'554'432u);
    ASSERT_EQ(pieces->rest.size(), 127);
    EXPECT_EQ(pieces->rest.first(), (UploadPiece{33'554'432, 33'554'432}));
    EXPECT_EQ(pieces->rest.last(), (UploadPiece{4'261'412'864, 33'554'420}));

    const qint64 fiveGiB = qint64(5) << 30;
    const auto big = UploadPlan::make(fiveGiB, standard, editing.supports());
    const auto* bigPieces = std::get_if<UploadPlan::InPieces>(&big.value());
    ASSERT_NE(bigPieces, nullptr);
    EXPECT_EQ(bigPieces->first, 33'554'432u);
    ASSERT_EQ(bigPieces->rest.size(), 159);
    EXPECT_EQ(bigPieces->rest.last(), (UploadPiece{5'335'154'688, 33'554'432}));
    // Ascending, adjacent, each at most one piece, ending at the size.
    quint64 next = bigPieces->first;
    for (const UploadPiece& p : bigPieces->rest) {
        EXPECT_EQ(p.offset, next);
        EXPECT_GT(p.length, 0u);
        EXPECT_LE(p.length, standard.pieceSize);
        next += p.length;
    }
    EXPECT_EQ(next, quint64(fiveGiB));
}

TEST(UploadPlanTest, RefusedWithoutAnyOfTheEditOperations)
{
    struct Case {
        QSet<quint16> codes;
        QList<quint16> asked;
    };
    const Case cases[] = {
        {{}, {Op::beginEditObject}},
        {{Op::sendPartialObject, Op::endEditObject}, {Op::beginEditObject}},
        {{Op::beginEditObject, Op::endEditObject}, {Op::beginEditObject, Op::sendPartialObject}},
        {{Op::beginEditObject, Op::sendPartialObject}, {Op::beginEditObject, Op::sendPartialObject, Op::endEditObject}},
    };
    for (const Case& c : cases) {
        const PlanDevice device{c.codes};
        EXPECT_EQ(UploadPlan::make(4'294'967'284, UploadLimits::standard(), device.supports()), UploadPlan::Refused{});
        EXPECT_EQ(device.asked, c.asked);
        device.asked.clear();
        EXPECT_EQ(UploadPlan::make(4'294'967'283, UploadLimits::standard(), device.supports()), UploadPlan::Whole{});
        EXPECT_TRUE(device.asked.isEmpty()) << "a whole send asks nothing";
    }
}

TEST(UploadPlanTest, SmallLimits)
{
    const PlanDevice editing{kEditCodes};
    struct Case {
        qint64 size;
        UploadLimits limits;
        UploadPlan plan;
    };
    const Case cases[] = {
        {10, {4, 3}, UploadPlan::InPieces{3, {{3, 3}, {6, 3}, {9, 1}}}},
        {9, {4, 3}, UploadPlan::InPieces{3, {{3, 3}, {6, 3}}}},
        {5, {4, 1}, UploadPlan::InPieces{1, {{1, 1}, {2, 1}, {3, 1}, {4, 1}}}},
        // Needing pieces but no longer than one: the file is its own first part, never more than it holds.
        {5, {2, 8}, UploadPlan::InPieces{5, {}}},
        {8, {2, 8}, UploadPlan::InPieces{8, {}}},
        {9, {2, 8}, UploadPlan::InPieces{8, {{8, 1}}}},
        // A piece size of 0 would never end: one byte is the least.
        {3, {0, 0}, UploadPlan::InPieces{1, {{1, 1}, {2, 1}}}},
        {1, {-1, 0}, UploadPlan::InPieces{1, {}}},
        // A size from outside that would need more pieces than memory holds is refused, at the bound exactly.
        {qint64(UploadPlan::maxPieces) + 2, {0, 1}, UploadPlan::Refused{}},
        {std::numeric_limits<qint64>::max(), UploadLimits::standard(), UploadPlan::Refused{}},
        {(qint64(UploadPlan::maxPieces) + 1) * 0x2000000 + 1, UploadLimits::standard(), UploadPlan::Refused{}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UploadPlan::make(c.size, c.limits, editing.supports()), c.plan) << c.size;
    const auto atBound = UploadPlan::make(qint64(UploadPlan::maxPieces) + 1, {0, 1}, editing.supports());
    EXPECT_NE(atBound, UploadPlan::Refused{});
    const auto largest =
        UploadPlan::make((qint64(UploadPlan::maxPieces) + 1) * 0x2000000, UploadLimits::standard(), editing.supports());
    ASSERT_NE(std::get_if<UploadPlan::InPieces>(&largest.value()), nullptr);
    EXPECT_EQ(std::get<UploadPlan::InPieces>(largest.value()).rest.size(), qsizetype(UploadPlan::maxPieces));
}

TEST(PartialReadTest, OperationAtThe32BitBoundary)
{
    struct Case {
        QSet<quint16> codes;
        quint64 offset;
        quint32 length;
        std::optional<quint16> op;
    };
    const QSet<quint16> both{Op::getPartialObject, Op::getPartialObject64};
    const Case cases[] = {
        {both, 4'294'967'279, 16, Op::getPartialObject},
        {both, 4'294'967'280, 16, Op::getPartialObject64},
        {both, 0, 0, Op::getPartialObject},
        {both, 0xFFFFFFFF, 0, Op::getPartialObject},
        {both, 0, 0xFFFFFFFF, Op::getPartialObject},
        {both, 1, 0xFFFFFFFF, Op::getPartialObject64},
        {{Op::getPartialObject}, 4'294'967'280, 16, std::nullopt},
        {{Op::getPartialObject64}, 0, 16, Op::getPartialObject64},
        {{}, 0, 16, std::nullopt},
        {both, ~quint64(0) - 16, 16, Op::getPartialObject64},
        {both, ~quint64(0) - 15, 16, std::nullopt},  // would end at 2^64, past every offset
    };
    for (const Case& c : cases) {
        const PlanDevice device{c.codes};
        EXPECT_EQ(PartialRead::operation(c.offset, c.length, device.supports()), c.op) << c.offset << "+" << c.length;
    }
}

TEST(PartialReadTest, Reach)
{
    struct Case {
        QSet<quint16> codes;
        quint64 size;
        bool reaches;
    };
    const Case cases[] = {
        {{Op::getPartialObject}, 4'294'967'295, true},
        {{Op::getPartialObject}, 4'294'967'296, false},
        {{Op::getPartialObject64}, ~quint64(0), true},
        {{Op::getPartialObject64}, 0, true},
        {{}, 0, false},
        {{}, 1, false},
    };
    for (const Case& c : cases) {
        const PlanDevice device{c.codes};
        EXPECT_EQ(PartialRead::reaches(c.size, device.supports()), c.reaches) << c.size;
    }
}

}  // namespace
}  // namespace qv::phonescore
