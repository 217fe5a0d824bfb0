#include <array>

#include <gtest/gtest.h>

#include "WindowKit/WindowActionPlan.h"
#include "WindowKitPrinters.h"

namespace qv::windowkit {
namespace {

using Action = WindowActionPlan::Action;
using enum WindowActionPlan::Step;

TEST(WindowActionPlanTest, PlansFollowTheStateTable)
{
    struct Case {
        const char* name;
        Action action;
        bool fullScreen;
        bool minimized;
        QList<WindowActionPlan::Step> expected;
    };
    const std::array cases{
        Case{"close, full screen", Action::close, true, false, {exitFullScreen, awaitFullScreenExit, settle, close}},
        Case{"close, both flags: full screen wins",
             Action::close,
             true,
             true,
             {exitFullScreen, awaitFullScreenExit, settle, close}},
        Case{"close, minimised: no raise", Action::close, false, true, {deminimize, awaitDeminimize, close}},
        Case{"close, normal", Action::close, false, false, {close}},
        Case{"minimize, full screen",
             Action::minimize,
             true,
             false,
             {exitFullScreen, awaitFullScreenExit, settle, minimize}},
        Case{"minimize, already minimised", Action::minimize, false, true, {minimize}},
        Case{"minimize, normal", Action::minimize, false, false, {minimize}},
        Case{"maximize, full screen: nothing", Action::maximize, true, false, {}},
        Case{"maximize, full screen and minimised: nothing", Action::maximize, true, true, {}},
        Case{"maximize, minimised",
             Action::maximize,
             false,
             true,
             {deminimize, awaitDeminimize, raise, enterFullScreen}},
        Case{"maximize, normal", Action::maximize, false, false, {raise, enterFullScreen}},
        Case{"fill, full screen",
             Action::fill,
             true,
             false,
             {exitFullScreen, awaitFullScreenExit, settle, raise, fillUsableArea}},
        Case{"fill, minimised", Action::fill, false, true, {deminimize, awaitDeminimize, raise, fillUsableArea}},
        Case{"fill, normal", Action::fill, false, false, {raise, fillUsableArea}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(WindowActionPlan::steps(c.action, c.fullScreen, c.minimized), c.expected);
    }
}

TEST(WindowActionPlanTest, FullScreenExitCompletesWhenTheSpacesNoLongerOverlap)
{
    struct Case {
        const char* name;
        bool fullScreen;
        QList<quint64> before;
        QList<quint64> now;
        bool expected;
    };
    const std::array cases{
        Case{"still full screen", true, {3}, {4}, false},
        Case{"lookup empty", false, {3}, {}, false},
        Case{"lookup empty, nothing before", false, {}, {}, false},
        Case{"nothing before, a Space now", false, {}, {4}, true},
        Case{"moved to another Space", false, {3}, {4}, true},
        Case{"one shared Space among others", false, {3, 8}, {4, 3, 9}, false},
        Case{"duplicates do not matter", false, {3, 3}, {4, 4}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(WindowActionPlan::fullScreenExitCompleted(c.fullScreen, c.before, c.now), c.expected);
    }
}

TEST(WindowActionPlanTest, FillTestAllowsTwoPointsPerEdge)
{
    const QRectF usable(0, 25, 1000, 775);
    struct Case {
        const char* name;
        std::optional<QRectF> frame;
        std::optional<QRectF> usable;
        bool expected;
    };
    const std::array cases{
        Case{"exact", usable, usable, true},
        Case{"every edge exactly 2 off", usable.adjusted(-2, 2, 2, -2), usable, true},
        Case{"one edge 2.01 off", usable.adjusted(0, 0, 2.01, 0), usable, false},
        Case{"no frame", std::nullopt, usable, false},
        Case{"no usable area", usable, std::nullopt, false},
        Case{"neither", std::nullopt, std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(WindowActionPlan::fillsUsableArea(c.frame, c.usable), c.expected);
    }
}

}  // namespace
}  // namespace qv::windowkit
