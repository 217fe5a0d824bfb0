#include <gtest/gtest.h>

#include <array>

#include <QTemporaryDir>

#include "PaintCore/Canvas.h"
#include "QvctlPaintRunner.h"

using namespace qv::paint;

namespace {

using Outcome = qv::paint::test::QvctlOutcome;

class QvctlSelectionReplayTest : public testing::Test {
protected:
    QTemporaryDir dir;

    Outcome replay(const QByteArray& steps, const QString& size = QStringLiteral("10x10"))
    {
        return qv::paint::test::replayScript(dir, "{\"steps\": [" + steps + "]}", size);
    }

    static QString sha(const Canvas& c) { return qv::paint::test::canvasShaLine(c); }
};

constexpr RGBA kGreen{0, 255, 0, 255};

TEST_F(QvctlSelectionReplayTest, MovesAFreeformSelectionAndStampsIt)
{
    const Outcome r = replay(R"({"options": {"secondary": "00ff00ff"}},
        {"select": "freeform", "points": [[1, 1], [5, 1], [1, 5]]},
        {"selection": "move", "by": [3, 2]},
        {"selection": "stamp"})");
    ASSERT_EQ(r.exitCode, 0) << qPrintable(r.err);

    // The hole takes the secondary colour; the moved triangle is white again, its corners left out.
    Canvas expected(10, 10, RGBA::white);
    for (const auto& [x, y] : std::array<std::pair<int, int>, 6>{{{1, 1}, {2, 1}, {3, 1}, {1, 2}, {2, 2}, {1, 3}}})
        expected.setPixel(x, y, kGreen);
    EXPECT_EQ(r.out, (QStringList{QStringLiteral("size 10x10"), sha(expected), QStringLiteral("undo Selection"),
                                  QStringLiteral("undo Selection"), QStringLiteral("selection 4 3 4 4 marked")}));
}

TEST_F(QvctlSelectionReplayTest, CutAndPasteGoThroughPng)
{
    const Outcome r = replay(R"({"options": {"primary": "ff0000ff", "secondary": "00ff00ff"}},
        {"tool": "pencil", "press": [0, 0]},
        {"select": "rect", "rect": [0, 0, 2, 2]},
        {"selection": "cut"},
        {"selection": "paste", "at": [6, 6]},
        {"selection": "stamp"},
        {"select": "rect", "rect": [8, 8, 5, 5]})");
    ASSERT_EQ(r.exitCode, 0) << qPrintable(r.err);

    Canvas expected(10, 10, RGBA::white);
    expected.fill({0, 0, 2, 2}, kGreen);
    expected.setPixel(6, 6, RGBA{255, 0, 0, 255});
    EXPECT_EQ(r.out, (QStringList{QStringLiteral("size 10x10"), sha(expected), QStringLiteral("undo Pencil"),
                                  QStringLiteral("undo Selection"), QStringLiteral("undo Selection"),
                                  QStringLiteral("copied 2x2"), QStringLiteral("selection 8 8 2 2 marked")}));
}

TEST_F(QvctlSelectionReplayTest, TransparentStampLeavesOutTheSecondaryColourThenCrops)
{
    const Outcome r = replay(R"({"options": {"primary": "0000ffff"}},
        {"tool": "pencil", "press": [5, 4]},
        {"options": {"primary": "ff0000ff"}},
        {"tool": "pencil", "press": [0, 0]},
        {"select": "rect", "rect": [0, 0, 2, 2]},
        {"selection": "transparent", "on": true},
        {"selection": "move", "by": [4, 4]},
        {"select": "rect", "rect": [3, 3, 3, 3]},
        {"selection": "crop"})");
    ASSERT_EQ(r.exitCode, 0) << qPrintable(r.err);

    // Only the red pixel was stamped: the white one beside it was left out and the blue dot under it stays.
    Canvas expected(3, 3, RGBA::white);
    expected.setPixel(1, 1, RGBA{255, 0, 0, 255});
    expected.setPixel(2, 1, RGBA{0, 0, 255, 255});
    EXPECT_EQ(r.out, (QStringList{QStringLiteral("size 3x3"), sha(expected), QStringLiteral("undo Pencil"),
                                  QStringLiteral("undo Pencil"), QStringLiteral("undo Selection"),
                                  QStringLiteral("undo Selection"), QStringLiteral("undo Crop")}));
}

TEST_F(QvctlSelectionReplayTest, BadStepsSayWhatIsWrong)
{
    struct Case {
        const char* name;
        QByteArray step;
        const char* message;
    };
    const std::array cases{
        Case{"unknown verb", R"({"selection": "spin"})", "step 1: unknown selection step 'spin'"},
        Case{"paste first", R"({"selection": "paste", "at": [0, 0]})", "step 1: 'paste' needs an earlier copy"},
        Case{"nothing to lift", R"({"selection": "lift"})", "step 1: 'lift' needs a selection that lies inside"},
        Case{"empty rect", R"({"select": "rect", "rect": [0, 0, 0, 2]})", "step 1: 'rect' must be an integer"},
        Case{"bad point", R"({"select": "freeform", "points": [[0, 0], [1]]})",
             "step 1: 'points' must be a point [x, y]"},
        Case{"stray key", R"({"text": "a", "rect": [0, 0, 4, 4], "colour": 1})", "step 1: unknown key 'colour'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome r = replay(c.step);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.message))) << qPrintable(r.err);
        EXPECT_TRUE(r.out.isEmpty());
    }
}

// Choosing a tool, a shape or a whole-canvas transform in the program stamps a floating selection and clears
// the selection: each such step gives what the same script gives with the stamp and the clearing spelt out.
TEST_F(QvctlSelectionReplayTest, ToolShapeAndTransformStepsStampTheFloatingSelection)
{
    const QByteArray lifted = R"({"options": {"primary": "ff0000ff", "secondary": "00ff00ff"}},
        {"tool": "pencil", "press": [0, 0]},
        {"select": "rect", "rect": [0, 0, 3, 2]},
        {"selection": "move", "by": [4, 5]},)";
    const QByteArray spelt = R"({"selection": "stamp"}, {"select": "none"},)";
    struct Case {
        const char* name;
        QByteArray step;
    };
    const std::array cases{
        Case{"pencil", R"({"tool": "pencil", "press": [9, 0], "drag": [[9, 9]]})"},
        Case{"fill", R"({"tool": "fill", "press": [5, 6], "primary": "0000ffff"})"},
        Case{"eyedropper", R"({"tool": "eyedropper", "press": [4, 5]})"},
        Case{"line", R"({"tool": "line", "press": [0, 9], "release": [9, 0]})"},
        Case{"textured brush", R"({"tool": "texturedBrush", "brush": "oil", "seed": 3, "press": [1, 8]})"},
        Case{"flip", R"({"transform": "flip", "horizontal": true})"},
        Case{"crop", R"({"transform": "crop", "rect": [2, 2, 6, 6]})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome implicit = replay(lifted + c.step);
        ASSERT_EQ(implicit.exitCode, 0) << qPrintable(implicit.err);
        const Outcome explicitly = replay(lifted + spelt + c.step);
        ASSERT_EQ(explicitly.exitCode, 0) << qPrintable(explicitly.err);
        EXPECT_EQ(implicit.out, explicitly.out);
        EXPECT_FALSE(implicit.out.join(u' ').contains(u"selection ")) << qPrintable(implicit.out.join(u'\n'));
    }
}

// An undo while a selection floats drops it. A lifted one goes with its lift, the hole restored; a pasted one
// has no step of its own, so that undo takes nothing else back. Later steps never stamp what was dropped.
TEST_F(QvctlSelectionReplayTest, UndoDropsTheFloatingSelection)
{
    const QByteArray drawn = R"({"options": {"primary": "ff0000ff", "secondary": "00ff00ff"}},
        {"tool": "pencil", "press": [0, 0]},
        {"select": "rect", "rect": [0, 0, 2, 2]},)";
    Canvas red(10, 10, RGBA::white);
    red.setPixel(0, 0, RGBA{255, 0, 0, 255});
    Canvas twoRed = red.clone();
    twoRed.setPixel(9, 9, RGBA{255, 0, 0, 255});
    const Canvas white(10, 10, RGBA::white);

    const Outcome lifted = replay(drawn + R"({"selection": "move", "by": [4, 4]}, {"undo": 1},
        {"tool": "pencil", "press": [9, 9]})");
    ASSERT_EQ(lifted.exitCode, 0) << qPrintable(lifted.err);
    EXPECT_EQ(lifted.out, (QStringList{QStringLiteral("size 10x10"), sha(twoRed), QStringLiteral("undo Pencil"),
                                       QStringLiteral("undo Pencil")}));

    const Outcome liftedOnly = replay(drawn + R"({"selection": "lift"}, {"undo": 1}, {"selection": "stamp"})");
    ASSERT_EQ(liftedOnly.exitCode, 0) << qPrintable(liftedOnly.err);
    EXPECT_EQ(liftedOnly.out, (QStringList{QStringLiteral("size 10x10"), sha(red), QStringLiteral("undo Pencil"),
                                           QStringLiteral("redo Selection")}));

    const Outcome pasted = replay(drawn + R"({"selection": "copy"}, {"selection": "paste", "at": [6, 6]},
        {"undo": 2}, {"selection": "stamp"})");
    ASSERT_EQ(pasted.exitCode, 0) << qPrintable(pasted.err);
    EXPECT_EQ(pasted.out, (QStringList{QStringLiteral("size 10x10"), sha(white), QStringLiteral("redo Pencil"),
                                       QStringLiteral("copied 2x2")}));
}

}  // namespace
