#include <gtest/gtest.h>

#include <array>
#include <limits>

#include "PaintCore/PaintRules.h"

using namespace qv::paint;

namespace {

using R = PaintRules;
using T = PaintToolKind;

TEST(PaintRulesTest, CloseAndQuitDecisions)
{
    struct Case {
        bool dirty, busy, answered;
        R::CloseDecision expected;
    };
    const std::array<Case, 6> cases{{
        {true, true, true, R::CloseDecision::now},
        {false, false, true, R::CloseDecision::now},
        {false, true, false, R::CloseDecision::askBusy},
        {true, true, false, R::CloseDecision::askBusy},
        {true, false, false, R::CloseDecision::ask},
        {false, false, false, R::CloseDecision::now},
    }};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.dirty << c.busy << c.answered);
        EXPECT_EQ(R::termination(c.dirty, c.busy, c.answered), c.expected);
        EXPECT_EQ(R::windowClose(c.dirty, c.busy, c.answered), c.expected);
    }
    EXPECT_EQ(R::busyCloseQuestion(false, false), R::BusyCloseQuestion::saveOrDiscard);
    EXPECT_EQ(R::busyCloseQuestion(true, true), R::BusyCloseQuestion::stopOpening);
    EXPECT_EQ(R::busySaveStep(true, false), R::BusySaveStep::stay);
    EXPECT_EQ(R::busySaveStep(false, true), R::BusySaveStep::save);
    EXPECT_EQ(R::busySaveStep(false, false), R::BusySaveStep::close);
    EXPECT_TRUE(R::saveLeavesClean(4, 4));
    EXPECT_FALSE(R::saveLeavesClean(4, 5));
    EXPECT_TRUE(R::canvasAcceptsInput(false));
    EXPECT_FALSE(R::canvasAcceptsInput(true));
}

TEST(PaintRulesTest, RedoAndLargeTransforms)
{
    EXPECT_TRUE(R::canRedo(true, false, true, true));
    EXPECT_FALSE(R::canRedo(true, false, true, false));
    EXPECT_FALSE(R::canRedo(true, true, false, false));
    EXPECT_TRUE(R::canRedo(true, false, false, false));
    EXPECT_FALSE(R::canRedo(false, false, false, true));

    EXPECT_FALSE(R::isLargeTransform({2000, 2000}, std::nullopt));
    EXPECT_TRUE(R::isLargeTransform({2000, 2001}, std::nullopt));
    EXPECT_TRUE(R::isLargeTransform({100, 100}, PixelSize{4000, 1001}));
    EXPECT_FALSE(R::isLargeTransform({100, 100}, PixelSize{2000, 2000}));
    // Sides whose product overflows 64 bits are still large.
    constexpr qint64 huge = std::numeric_limits<qint64>::max() / 2;
    EXPECT_TRUE(R::isLargeTransform({huge, huge}, std::nullopt));
    EXPECT_FALSE(R::isLargeTransform({-5000, -5000}, std::nullopt));
}

TEST(PaintRulesTest, DropAndPaste)
{
    EXPECT_EQ(R::dropAction(ImageFormat::png, false, false, false), R::DropAction::open);
    EXPECT_EQ(R::dropAction(ImageFormat::png, false, true, false), R::DropAction::paste);
    EXPECT_EQ(R::dropAction(ImageFormat::png, true, false, false), R::DropAction::paste);
    EXPECT_EQ(R::dropAction(std::nullopt, false, false, false), R::DropAction::reject);
    EXPECT_EQ(R::dropAction(ImageFormat::png, false, false, true), R::DropAction::reject);

    struct Case {
        const char* name;
        QStringList types, extensions;
        R::PasteSource expected;
    };
    const QString file = QStringLiteral("public.file-url");
    const std::array<Case, 7> cases{{
        {"file of no image beside a bitmap",
         {file, QStringLiteral("public.png")},
         {QStringLiteral("txt")},
         R::PasteSource::none},
        {"second file is an image", {file}, {QStringLiteral("txt"), QStringLiteral("jpg")}, R::PasteSource::file},
        {"extension in capitals", {file}, {QStringLiteral("HEIF")}, R::PasteSource::file},
        {"tiff bitmap", {QStringLiteral("public.tiff")}, {}, R::PasteSource::bitmap},
        {"png bitmap", {QStringLiteral("public.png")}, {}, R::PasteSource::bitmap},
        {"type compared exactly", {QStringLiteral("public.PNG")}, {}, R::PasteSource::none},
        {"nothing", {}, {}, R::PasteSource::none},
    }};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(R::pasteSource(c.types, c.extensions), c.expected);
    }

    EXPECT_EQ(R::canvasSizeForPaste({100, 80}, {90, 0, 20, 10}), (PixelSize{110, 80}));
    EXPECT_EQ(R::canvasSizeForPaste({100, 80}, {0, 0, 100, 80}), std::nullopt);
    EXPECT_EQ(R::canvasSizeForPaste({100, 80}, {-30, -30, 50, 50}), std::nullopt);
    EXPECT_EQ(R::canvasSizeForPaste({100, 80}, {0, 70, 10, 30}), (PixelSize{100, 100}));
}

TEST(PaintRulesTest, TextEditorAndWindowlessCommands)
{
    using C = PaintCommand;
    for (PaintCommand c : qv::allCases<PaintCommand>()) {
        SCOPED_TRACE(qv::rawString(c).toStdString());
        const bool editing = c == C::undo || c == C::redo || c == C::cut || c == C::copy || c == C::selectAll;
        EXPECT_FALSE(R::textEditorHandles(c, false, true));
        EXPECT_EQ(R::textEditorHandles(c, true, false), editing);
        EXPECT_EQ(R::textEditorHandles(c, true, true), editing || c == C::paste);
        EXPECT_EQ(R::windowlessAction(c, true), R::WindowlessAction::forwardToWindow);
        EXPECT_EQ(R::windowlessAction(c, false), (c == C::newDocument || c == C::open) ? R::WindowlessAction::openWindow
                                                                                       : R::WindowlessAction::ignore);
    }
}

TEST(PaintRulesTest, ToolDecisions)
{
    EXPECT_EQ(R::toolAfterPick(T::brush), T::brush);
    EXPECT_EQ(R::toolAfterPick(std::nullopt), T::pencil);
    EXPECT_EQ(R::toolAfterPick(T::eyedropper), T::pencil);
    for (T tool : qv::allCases<T>()) {
        SCOPED_TRACE(qv::rawString(tool).toStdString());
        EXPECT_EQ(R::clickOutsideCanvasSamplesScreen(tool), tool == T::eyedropper);
        const bool snaps = tool == T::rectSelect || tool == T::text || tool == T::line || tool == T::curve
                           || tool == T::rectangle || tool == T::ellipse || tool == T::polygon || tool == T::shape;
        EXPECT_EQ(R::snapsToGrid(tool), snaps);
        const bool everyDrag = tool == T::eraser || tool == T::pencil || tool == T::brush || tool == T::texturedBrush;
        EXPECT_EQ(R::wantsEveryDragEvent(tool), everyDrag);
    }
}

TEST(PaintRulesTest, ShiftConstraint)
{
    struct Case {
        const char* name;
        T tool;
        PixelPoint point, anchor, expected;
    };
    const std::array<Case, 11> cases{{
        {"line mostly horizontal", T::line, {10, 4}, {0, 0}, {10, 0}},
        {"line on the boundary goes diagonal", T::line, {10, 5}, {0, 0}, {10, 10}},
        {"line mostly vertical", T::line, {-3, 9}, {0, 0}, {0, 9}},
        {"line diagonal up left", T::line, {-6, -4}, {1, 1}, {-6, -6}},
        {"line without a drag", T::line, {7, 7}, {7, 7}, {7, 7}},
        {"rectangle square in its quadrant", T::rectangle, {-5, 3}, {0, 0}, {-5, 5}},
        {"ellipse from an offset anchor", T::ellipse, {12, 11}, {10, 10}, {12, 12}},
        {"zero delta counts as positive", T::shape, {10, 4}, {10, 10}, {16, 4}},
        {"selection square", T::rectSelect, {3, -8}, {0, 0}, {8, -8}},
        {"pencil untouched", T::pencil, {10, 4}, {0, 0}, {10, 4}},
        {"polygon untouched", T::polygon, {10, 4}, {0, 0}, {10, 4}},
    }};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(R::constrained(c.point, c.anchor, c.tool), c.expected);
    }
}

TEST(PaintRulesTest, GridSnappingAndSelectionPoints)
{
    EXPECT_EQ(R::snappedToGrid({14, 15}, 10), (PixelPoint{10, 20}));
    EXPECT_EQ(R::snappedToGrid({-15, -14}, 10), (PixelPoint{-20, -10}));
    EXPECT_EQ(R::snappedToGrid({14, 15}, 1), (PixelPoint{14, 15}));
    EXPECT_EQ(R::snappedToGrid({14, 15}, -10), (PixelPoint{14, 15}));

    using P = R::SelectionGesturePhase;
    const PixelRect selection{10, 10, 20, 20};
    EXPECT_EQ(R::selectionPoint({13, 13}, 10, P::press, selection, false), (PixelPoint{13, 13}));
    EXPECT_EQ(R::selectionPoint({13, 13}, 10, P::press, std::nullopt, false), (PixelPoint{10, 10}));
    EXPECT_EQ(R::selectionPoint({30, 13}, 10, P::press, selection, false),
              (PixelPoint{30, 10}));  // right edge is outside
    EXPECT_EQ(R::selectionPoint({13, 13}, 10, P::press, PixelRect{10, 10, 0, 20}, false), (PixelPoint{10, 10}));
    EXPECT_EQ(R::selectionPoint({13, 13}, 10, P::drag, std::nullopt, false), (PixelPoint{13, 13}));
    EXPECT_EQ(R::selectionPoint({13, 17}, 10, P::drag, std::nullopt, true), (PixelPoint{10, 20}));
    EXPECT_EQ(R::selectionPoint({13, 17}, 1, P::press, std::nullopt, true), (PixelPoint{13, 17}));
}

TEST(PaintRulesTest, RibbonTabClicks)
{
    using RT = RibbonTab;
    using G = R::RibbonTabGesture;
    using K = G::Kind;
    constexpr double never = std::numeric_limits<double>::infinity();

    struct Case {
        const char* name;
        RT clicked, active;
        bool collapsed, doubleClick;
        std::optional<RT> peeked, justClosed;
        double sinceClose;
        bool expandedIn;
        R::TabClickResult expected;
    };
    const std::array<Case, 14> cases{{
        {"file keeps the flag", RT::file, RT::home, false, true, {}, {}, never, true, {G::of(K::fileMenu), true}},
        {"file on collapsed", RT::file, RT::view, true, false, {}, {}, never, false, {G::of(K::fileMenu), false}},
        {"other tab selects", RT::view, RT::home, false, false, {}, {}, never, true, {G::select(RT::view), false}},
        {"active tab single click", RT::home, RT::home, false, false, {}, {}, never, false, {G::of(K::none), false}},
        {"active tab double click collapses",
         RT::home,
         RT::home,
         false,
         true,
         {},
         {},
         never,
         false,
         {G::of(K::collapse), false}},
        {"double click right after expanding",
         RT::home,
         RT::home,
         false,
         true,
         {},
         {},
         never,
         true,
         {G::of(K::none), false}},
        {"collapsed double click on active",
         RT::home,
         RT::home,
         true,
         true,
         {},
         {},
         never,
         false,
         {G::expand(std::nullopt), true}},
        {"collapsed double click on other",
         RT::view,
         RT::home,
         true,
         true,
         {},
         {},
         never,
         false,
         {G::expand(RT::view), true}},
        {"collapsed single click opens a peek",
         RT::view,
         RT::home,
         true,
         false,
         {},
         {},
         never,
         true,
         {G::of(K::openPeek), true}},
        {"click on the peeked tab closes it",
         RT::view,
         RT::home,
         true,
         false,
         RT::view,
         {},
         never,
         false,
         {G::of(K::closePeek), false}},
        {"click on another tab while peeking",
         RT::home,
         RT::home,
         true,
         false,
         RT::view,
         {},
         never,
         false,
         {G::of(K::openPeek), false}},
        {"just closed itself", RT::view, RT::home, true, false, {}, RT::view, 0.3, false, {G::of(K::closePeek), false}},
        {"closed half a second ago",
         RT::view,
         RT::home,
         true,
         false,
         {},
         RT::view,
         0.5,
         false,
         {G::of(K::openPeek), false}},
        {"interval not a number",
         RT::view,
         RT::home,
         true,
         false,
         {},
         RT::view,
         std::numeric_limits<double>::quiet_NaN(),
         false,
         {G::of(K::openPeek), false}},
    }};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(R::ribbonTabClick(c.clicked, c.active, c.collapsed, c.doubleClick, c.peeked, c.justClosed,
                                    c.sinceClose, c.expandedIn),
                  c.expected);
    }
    EXPECT_NE(G::expand(std::nullopt), G::expand(RT::home));
    EXPECT_EQ(R::collapsedTabClick(RT::home, std::nullopt, RT::view, 0.1), R::CollapsedTabClick::openPeek);
}

}  // namespace
