#include <array>

#include <QJsonValue>

#include <gtest/gtest.h>

#include "QuorvelleCore/Foundation/Json.h"
#include "QuorvelleUI/TerminateGesture.h"
#include "QuorvelleUI/ThumbnailActions.h"
#include "QuorvelleUI/ThumbnailCell.h"

namespace qv::ui {
namespace {

using A = ThumbnailAction;
using windowkit::WindowHandle;

const ThumbnailActionSet kAll{A::maximize, A::minimize, A::close, A::terminate};

TEST(ThumbnailActionsTest, RawValuesAreTheStoredNames)
{
    EXPECT_EQ(allCases<ThumbnailAction>(), (std::array{A::maximize, A::minimize, A::close, A::terminate}));
    EXPECT_EQ(allCases<GreenButtonMode>(), (std::array{GreenButtonMode::newSpace, GreenButtonMode::fillScreen}));
    const std::array names{"maximize", "minimize", "close", "terminate"};
    for (size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i]);
        const A action = allCases<ThumbnailAction>()[i];
        EXPECT_EQ(json::encode(action), QJsonValue(QString::fromLatin1(names[i])));
        EXPECT_EQ(*json::decode<ThumbnailAction>(QJsonValue(QString::fromLatin1(names[i]))), action);
        EXPECT_EQ(ThumbnailActions::labelKey(action),
                  QStringLiteral("thumbnail.action.") + QString::fromLatin1(names[i]));
    }
    EXPECT_EQ(json::encode(GreenButtonMode::fillScreen), QJsonValue(QStringLiteral("fillScreen")));
    EXPECT_EQ(*json::decode<GreenButtonMode>(QJsonValue(QStringLiteral("newSpace"))), GreenButtonMode::newSpace);
    EXPECT_FALSE(json::decode<GreenButtonMode>(QJsonValue(QStringLiteral("NewSpace"))));
    EXPECT_EQ(labelKey(GreenButtonMode::newSpace), QStringLiteral("thumbnail.green.newSpace"));
    EXPECT_EQ(labelKey(GreenButtonMode::fillScreen), QStringLiteral("thumbnail.green.fillScreen"));
    EXPECT_EQ(ThumbnailActions::alwaysOn(), ThumbnailActionSet{A::close});
    EXPECT_EQ(ThumbnailActions::defaultEnabled(), ThumbnailActions::alwaysOn());
}

TEST(ThumbnailActionsTest, AvailabilityFollowsTheDecisionTable)
{
    struct Case {
        const char* name;
        bool element, minimized, fullScreen;
        GreenButtonMode mode;
        bool fills;
        ThumbnailActionSet expected;
    };
    const auto N = GreenButtonMode::newSpace;
    const auto F = GreenButtonMode::fillScreen;
    const std::array cases{
        Case{"no element, minimised full screen", false, true, true, N, true, {A::terminate}},
        Case{"no element, plain", false, false, false, F, false, {A::terminate}},
        Case{"newSpace plain", true, false, false, N, true, kAll},
        Case{"newSpace full screen", true, false, true, N, false, {A::minimize, A::close, A::terminate}},
        Case{"newSpace minimised", true, true, false, N, false, {A::maximize, A::close, A::terminate}},
        Case{"newSpace minimised full screen", true, true, true, N, false, {A::close, A::terminate}},
        Case{"fillScreen plain", true, false, false, F, false, kAll},
        Case{"fillScreen filling", true, false, false, F, true, {A::minimize, A::close, A::terminate}},
        Case{"fillScreen full screen filling", true, false, true, F, true, kAll},
        Case{"fillScreen minimised filling", true, true, false, F, true, {A::maximize, A::close, A::terminate}},
        Case{"fillScreen minimised full screen", true, true, true, F, false, {A::maximize, A::close, A::terminate}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ThumbnailActions::available(c.minimized, c.fullScreen, c.element, c.mode, c.fills), c.expected);
        const ThumbnailCell cell{WindowHandle(1, 10, c.element ? 0 : WindowHandle::noAXElement),
                                 {},
                                 {},
                                 {},
                                 {},
                                 c.minimized,
                                 c.fullScreen,
                                 std::nullopt,
                                 true,
                                 c.mode,
                                 c.fills};
        EXPECT_EQ(cell.availableActions(), c.expected);
    }
}

TEST(ThumbnailActionsTest, ParseKeepsExactNamesOnly)
{
    struct Case {
        const char* name;
        QStringList names;
        ThumbnailActionSet expected;
    };
    const std::array cases{
        Case{"duplicates, capitals and strangers", {"close", "close", "Close", "shutdown"}, {A::close}},
        Case{"empty", {}, {}},
        Case{"all four", {"terminate", "maximize", "minimize", "close"}, kAll},
        Case{"surrounding space is no name", {" close", "minimize"}, {A::minimize}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ThumbnailActions::parse(c.names), c.expected);
    }
}

TEST(ThumbnailActionsTest, VisibleButtonsRunInDisplayOrderAndAlwaysHoldClose)
{
    EXPECT_EQ(ThumbnailActions::visible({}), QList<A>{A::close});
    EXPECT_EQ(ThumbnailActions::visible(kAll), (QList<A>{A::maximize, A::minimize, A::close, A::terminate}));
    EXPECT_EQ(ThumbnailActions::visible({A::terminate, A::maximize}), (QList<A>{A::maximize, A::close, A::terminate}));
}

TEST(TerminateGestureTest, SecondPressOnTheSameWindowWithinFiveSecondsOffersForce)
{
    using D = TerminateGesture::Decision;
    const WindowHandle a(1, 100, 5);
    const WindowHandle b(2, 100, 6);
    struct Press {
        WindowHandle handle;
        double time;
        D expected;
    };
    struct Case {
        const char* name;
        QList<Press> presses;
    };
    const std::array cases{
        Case{"bound included, then starts over",
             {{a, 10.0, D::terminate}, {a, 15.0, D::confirmForce}, {a, 15.5, D::terminate}}},
        Case{"just past the bound", {{a, 10.0, D::terminate}, {a, 15.01, D::terminate}, {a, 16.0, D::confirmForce}}},
        Case{"another window replaces the last", {{a, 0, D::terminate}, {b, 1, D::terminate}, {a, 2, D::terminate}}},
        Case{"an earlier time replaces the last",
             {{a, 10, D::terminate}, {a, 9, D::terminate}, {a, 12, D::confirmForce}}},
        Case{"same time confirms", {{a, 3, D::terminate}, {a, 3, D::confirmForce}}},
        Case{"token alone differs", {{a, 0, D::terminate}, {WindowHandle(1, 100, 7), 1, D::terminate}}},
        Case{"one lacks a number", {{a, 0, D::terminate}, {WindowHandle(std::nullopt, 100, 5), 1, D::terminate}}},
        Case{"both lack a number",
             {{WindowHandle(std::nullopt, 100, 5), 0, D::terminate},
              {WindowHandle(std::nullopt, 100, 5), 1, D::confirmForce}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TerminateGesture gesture;
        for (const Press& p : c.presses)
            EXPECT_EQ(gesture.registerPress(p.handle, p.time), p.expected) << p.time;
    }
}

TEST(TerminateGestureTest, ConfirmationClearsTheStoredPress)
{
    TerminateGesture gesture;
    const TerminateGesture fresh;
    gesture.registerPress(WindowHandle(1, 2, 3), 0);
    EXPECT_NE(gesture, fresh);
    gesture.registerPress(WindowHandle(1, 2, 3), 1);
    EXPECT_EQ(gesture, fresh);
}

}  // namespace
}  // namespace qv::ui
