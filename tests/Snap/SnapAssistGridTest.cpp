#include <gtest/gtest.h>

#include "Snap/SnapAssistGrid.h"

using namespace qv::snap;

namespace {

TEST(SnapAssist, FittingCandidates)
{
    struct Case {
        const char* name;
        qsizetype count;
        QSizeF available;
        qsizetype fitting;
    };
    // Cells of 100 × 80 with 10 between them: three to a row in 330 points.
    const Case cases[] = {
        {"all five in two rows", 5, {330, 170}, 5},
        {"one row: five and four are too high, three fit", 5, {330, 80}, 3},
        {"two fit beside each other", 2, {210, 80}, 2},
        {"not even two fit", 4, {100, 80}, 1},
        {"one is never measured", 1, {1, 1}, 1},
        {"none", 0, {330, 170}, 0},
        {"a negative count", -3, {330, 170}, 0},
        {"one point short of the second row", 6, {330, 169}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SnapAssist::fittingCandidates(c.count, {100, 80}, 10, c.available), c.fitting);
    }
}

TEST(SnapAssist, EveryInputButAPickEndsTheOffer)
{
    EXPECT_FALSE(SnapAssist::dismissal(AssistInput::pick(3)));
    for (const AssistInput& input :
         {AssistInput::escape(), AssistInput::clickOutside(), AssistInput::anotherDragStarted()})
        EXPECT_TRUE(SnapAssist::dismissal(input));
    EXPECT_EQ(AssistInput::pick(2), AssistInput::pick(2));
    EXPECT_FALSE(AssistInput::pick(2) == AssistInput::pick(1));
    EXPECT_FALSE(AssistInput::escape() == AssistInput::clickOutside());
}

}  // namespace
