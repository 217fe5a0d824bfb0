#include <chrono>
#include <functional>
#include <limits>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "ReentrantWindowService.h"
#include "Snap/GroupManager.h"
#include "SnapPrinters.h"
#include "WindowKit/FakeWindowService.h"

using namespace qv;
using namespace qv::snap;
using namespace std::chrono_literals;
using qv::snap::fakes::ReentrantService;
using windowkit::FakeWindowService;
using windowkit::WindowHandle;

namespace {

const QRectF screenA{0, 0, 1000, 800};
const Zone leftHalf{0, 0, 0.5, 1}, rightHalf{0.5, 0, 0.5, 1};

struct GroupFixture {
    FakeWindowService fake;
    ManualSteadyClock clock;
    QList<WindowHandle> w;
    GroupManager manager{fake, 4, {}, 0, clock.function(), 1.0};

    explicit GroupFixture(int windows = 6, qint32 pid = 0)
    {
        for (int i = 0; i < windows; ++i)
            w.append(fake.addWindow({.frame = {0, 0, 300, 200}, .ownerPID = pid ? pid : 100 + i}));
    }
    std::vector<int> ids() const
    {
        std::vector<int> result;
        for (const SnapGroup& g : manager.groups())
            result.push_back(g.id);
        return result;
    }
};

}  // namespace

TEST(GroupManagerTest, FormingReusesIdsUpToTheLimit)
{
    struct Case {
        const char* name;
        std::function<void(GroupFixture&)> before;
        std::vector<int> formMembers;
        std::optional<int> id;
        std::vector<int> idsAfter;
    };
    const auto formPair = [](int a, int b) {
        return [=](GroupFixture& f) { ASSERT_TRUE(f.manager.form("half-h", screenA, QList{f.w[a], f.w[b]})); };
    };
    const Case cases[] = {
        {"one member", {}, {0}, std::nullopt, {}},
        {"first group", {}, {0, 1}, 1, {1}},
        {"at the limit nothing changes, even a member's old group",
         [&](GroupFixture& f) {
             for (int i = 0; i < 4; ++i)
                 ASSERT_TRUE(f.manager.form("half-h", screenA, QList{f.fake.addWindow({}), f.fake.addWindow({})}));
         },
         {0, 1},
         std::nullopt,
         {1, 2, 3, 4}},
        {"at the limit, a group losing its member frees its id",
         [&](GroupFixture& f) {
             formPair(0, 1)(f);
             formPair(2, 3)(f);
             ASSERT_TRUE(f.manager.form("half-h", screenA, QList{f.fake.addWindow({}), f.fake.addWindow({})}));
             ASSERT_TRUE(f.manager.form("half-h", screenA, QList{f.fake.addWindow({}), f.fake.addWindow({})}));
         },
         {2, 4},
         2,
         {1, 3, 4, 2}},
        {"groups 1, 2 and 4 standing give 3",
         [&](GroupFixture& f) {
             formPair(0, 1)(f);
             formPair(2, 3)(f);
             ASSERT_TRUE(f.manager.form("half-h", screenA, QList{f.fake.addWindow({}), f.fake.addWindow({})}));
             ASSERT_TRUE(f.manager.form("half-h", screenA, QList{f.fake.addWindow({}), f.fake.addWindow({})}));
             f.manager.apply(GroupEvent::Closed{f.manager.groups()[2].members[0].window}, true);
         },
         {4, 5},
         3,
         {1, 2, 4, 3}},
        {"smallest free id",
         [&](GroupFixture& f) {
             formPair(0, 1)(f);
             formPair(2, 3)(f);
             f.manager.apply(GroupEvent::Closed{f.w[0]}, true);
         },
         {4, 5},
         1,
         {2, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GroupFixture f;
        if (c.before)
            c.before(f);
        QList<WindowHandle> members;
        for (int i : c.formMembers)
            members.append(f.w[i]);
        EXPECT_EQ(f.manager.form("half-h", screenA, members), c.id);
        EXPECT_EQ(f.ids(), c.idsAfter);
    }
}

TEST(GroupManagerTest, FormingByHandlesTakesTheLayoutsZones)
{
    GroupFixture f;
    ASSERT_EQ(f.manager.form("half-h", screenA, QList{f.w[0], f.w[1], f.w[2]}), 1);
    ASSERT_EQ(f.manager.form("no-such-layout", screenA, QList{f.w[3], f.w[4]}), 2);
    const Zone whole{0, 0, 1, 1};
    EXPECT_EQ(f.manager.groups()[0].members,
              (std::vector<SnapMember>{{f.w[0], leftHalf}, {f.w[1], rightHalf}, {f.w[2], whole}}));
    EXPECT_EQ(f.manager.groups()[1].members, (std::vector<SnapMember>{{f.w[3], whole}, {f.w[4], whole}}));
}

TEST(GroupManagerTest, OwnFrameChangesWithinTheGraceAreNotTheUsers)
{
    struct Case {
        const char* name;
        std::chrono::milliseconds after;
        QPointF movedBy;
        bool groupStands;
    };
    const Case cases[] = {
        {"at once", 0ms, {}, true},
        {"at the grace boundary", 1000ms, {}, true},
        {"past the grace", 1001ms, {}, false},
        {"1 point off", 500ms, {1, 0}, true},
        {"more than 1 point off", 500ms, {1.5, 0}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GroupFixture f;
        ASSERT_EQ(f.manager.form("half-h", screenA, QList{f.w[0], f.w[1]}), 1);
        ASSERT_EQ(f.manager.updateZones(1, {leftHalf, rightHalf}).size(), 2u);
        f.clock.advance(c.after);
        f.fake.moveWindow(f.w[0], c.movedBy);
        const auto effect = f.manager.apply(GroupEvent::MovedByUser{f.w[0]}, false);
        EXPECT_EQ(f.manager.groups().size(), c.groupStands ? 1u : 0u);
        EXPECT_EQ(effect,
                  c.groupStands ? GroupEffect::Any{GroupEffect::None{}} : GroupEffect::Any{GroupEffect::Dissolve{}});
        if (c.groupStands) {
            // The expectation is kept: the resize notification of the same change is absorbed too.
            EXPECT_EQ(f.manager.apply(GroupEvent::ResizedByUser{f.w[0]}, false), GroupEffect::Any{GroupEffect::None{}});
            EXPECT_EQ(f.manager.groups().size(), 1u);
        }
    }
    GroupFixture f;
    ASSERT_EQ(f.manager.form("half-h", screenA, QList{f.w[0], f.w[1]}), 1);
    EXPECT_EQ(f.manager.apply(GroupEvent::MovedByUser{f.w[1]}, false), GroupEffect::Any{GroupEffect::Dissolve{}})
        << "a move without an expectation is the user's";
}

// A group's moves may end after the call that asked for them. Until a move ends, what the window reports is the
// window manager carrying it out; once it ended, the frame it took is the one the manager expects, and a move past it
// is the user's. Unconfirmed past the grace interval, the window is the user's again.
TEST(GroupManagerTest, AMoveUnderWayIsTheManagersOwnUntilItEnds)
{
    GroupFixture f;
    windowkit::ManualDelayScheduler wm;
    // Its deadline lies past the grace interval: a window manager that never answers is left to the grace.
    f.fake.holdRequestedMoves(wm, 5s);
    ASSERT_EQ(f.manager.form("half-h", screenA, QList{f.w[0], f.w[1]}), 1);
    std::optional<std::vector<GroupManager::FrameApplication>> ended;
    const auto asked =
        f.manager.updateZones(1, {leftHalf, rightHalf}, [&](const auto& applications) { ended = applications; });
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(f.fake.pendingMoveCount(), 2) << "returned before the window manager answered";
    EXPECT_EQ(asked[0].applied, QRectF());

    // Half way there: the window manager's doing, not the user's.
    f.fake.moveWindow(f.w[0], {40, 0});
    EXPECT_EQ(f.manager.apply(GroupEvent::MovedByUser{f.w[0]}, false), GroupEffect::Any{GroupEffect::None{}});
    ASSERT_TRUE(f.fake.confirmMove(f.w[0]));
    EXPECT_FALSE(ended) << "one move is still under way";
    ASSERT_TRUE(f.fake.confirmMove(f.w[1]));
    ASSERT_TRUE(ended);
    ASSERT_EQ(ended->size(), 2u);
    EXPECT_EQ((*ended)[0].applied, (*ended)[0].requested);
    EXPECT_EQ((*ended)[1].applied, (*ended)[1].requested);
    EXPECT_EQ(f.manager.apply(GroupEvent::MovedByUser{f.w[0]}, false), GroupEffect::Any{GroupEffect::None{}});
    f.fake.moveWindow(f.w[0], {40, 0});
    EXPECT_EQ(f.manager.apply(GroupEvent::MovedByUser{f.w[0]}, false), GroupEffect::Any{GroupEffect::Dissolve{}});

    ASSERT_EQ(f.manager.form("half-h", screenA, QList{f.w[2], f.w[3]}), 1);
    (void)f.manager.updateZones(1, {leftHalf, rightHalf});
    f.clock.advance(1001ms);
    f.fake.moveWindow(f.w[2], {40, 0});
    EXPECT_EQ(f.manager.apply(GroupEvent::MovedByUser{f.w[2]}, false), GroupEffect::Any{GroupEffect::Dissolve{}});
}

TEST(GroupManagerTest, EventsChangeGroupsAndGiveEffects)
{
    struct Case {
        const char* name;
        int members;
        std::function<GroupEffect::Any(GroupFixture&)> run;
        std::function<GroupEffect::Any(GroupFixture&)> expected;
        size_t groupsAfter;
    };
    const Case cases[] = {
        {"closed, two members, not chained", 2,
         [](GroupFixture& f) { return f.manager.apply(GroupEvent::Closed{f.w[0]}, false); },
         [](GroupFixture&) { return GroupEffect::Any{GroupEffect::Dissolve{}}; }, 0},
        {"closed, three members, not chained", 3,
         [](GroupFixture& f) { return f.manager.apply(GroupEvent::Closed{f.w[0]}, false); },
         [](GroupFixture&) { return GroupEffect::Any{GroupEffect::None{}}; }, 1},
        {"closed, three members, chained", 3,
         [](GroupFixture& f) { return f.manager.apply(GroupEvent::Closed{f.w[0]}, true); },
         [](GroupFixture&) { return GroupEffect::Any{GroupEffect::Dissolve{}}; }, 0},
        {"closed, not grouped", 2, [](GroupFixture& f) { return f.manager.apply(GroupEvent::Closed{f.w[5]}, true); },
         [](GroupFixture&) { return GroupEffect::Any{GroupEffect::None{}}; }, 1},
        {"app terminated, not chained, two stay", 3,
         [](GroupFixture& f) { return f.manager.apply(GroupEvent::AppTerminated{100}, false); },
         [](GroupFixture&) { return GroupEffect::Any{GroupEffect::None{}}; }, 1},
        {"app terminated, chained", 3,
         [](GroupFixture& f) { return f.manager.apply(GroupEvent::AppTerminated{100}, true); },
         [](GroupFixture&) { return GroupEffect::Any{GroupEffect::Dissolve{}}; }, 0},
        {"minimized gives the others", 3,
         [](GroupFixture& f) { return f.manager.apply(GroupEvent::Minimized{f.w[1]}, false); },
         [](GroupFixture& f) {
             return GroupEffect::Any{GroupEffect::MinimizeAll{{f.w[0], f.w[2]}}};
         },
         1},
        {"second minimized gives none", 3,
         [](GroupFixture& f) {
             f.manager.apply(GroupEvent::Minimized{f.w[1]}, false);
             return f.manager.apply(GroupEvent::Minimized{f.w[0]}, false);
         },
         [](GroupFixture&) { return GroupEffect::Any{GroupEffect::None{}}; }, 1},
        {"deminimized restores every member", 2,
         [](GroupFixture& f) {
             f.manager.apply(GroupEvent::Minimized{f.w[1]}, false);
             return f.manager.apply(GroupEvent::Deminimized{f.w[0]}, false);
         },
         [](GroupFixture& f) {
             return GroupEffect::Any{GroupEffect::RestoreAll{{{f.w[0], leftHalf}, {f.w[1], rightHalf}}}};
         },
         1},
        {"deminimized of a standing group", 2,
         [](GroupFixture& f) { return f.manager.apply(GroupEvent::Deminimized{f.w[0]}, false); },
         [](GroupFixture&) { return GroupEffect::Any{GroupEffect::None{}}; }, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GroupFixture f(6);
        QList<WindowHandle> members{f.w[0], f.w[1]};
        if (c.members == 3)
            members.append(f.w[2]);
        ASSERT_TRUE(f.manager.form(c.members == 3 ? "thirds" : "half-h", screenA, members));
        const auto effect = c.run(f);
        EXPECT_EQ(effect, c.expected(f));
        EXPECT_EQ(f.manager.groups().size(), c.groupsAfter);
    }
}

// The window manager carries out the manager's own minimise and restore later, and the observer reads the state later
// still: those reports arrive after the manager's call returned and must not act on the group as the user's would.
TEST(GroupManagerTest, ReportsOfItsOwnMinimiseAndRestoreArriveLateAndAreNotTheUsers)
{
    struct Report {
        int window;
        bool minimized;
    };
    struct Case {
        const char* name;
        std::chrono::milliseconds after;
        QList<Report> reports;
        bool minimizedAfter;
        int minimizeCalls;
    };
    // The user minimised window 0; the manager minimised window 1 and then "group.1" restored both.
    const Case cases[] = {
        {"a minimise read after the restore", 100ms, {{1, true}, {1, false}, {0, false}}, false, 1},
        {"the reports in order", 100ms, {{1, true}, {0, false}, {1, false}}, false, 1},
        // Past the grace a report is the user's again.
        {"a minimise long after", 1001ms, {{1, true}}, true, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GroupFixture f;
        ASSERT_EQ(f.manager.form("half-h", screenA, QList{f.w[0], f.w[1]}), 1);
        f.manager.perform(f.manager.apply(GroupEvent::Minimized{f.w[0]}, true));
        ASSERT_EQ(f.fake.minimized(), QList{f.w[1]});
        f.manager.restore(1);
        f.clock.advance(c.after);
        for (const Report& report : c.reports) {
            const auto effect = report.minimized ? f.manager.apply(GroupEvent::Minimized{f.w[report.window]}, true)
                                                 : f.manager.apply(GroupEvent::Deminimized{f.w[report.window]}, true);
            f.manager.perform(effect);
        }
        ASSERT_EQ(f.manager.groups().size(), 1u);
        EXPECT_EQ(f.manager.groups()[0].isMinimized, c.minimizedAfter);
        EXPECT_EQ(f.fake.minimized().size(), c.minimizeCalls);
    }

    // Once the window manager's report of the restore arrived, the user's next minimise counts at once.
    GroupFixture f;
    ASSERT_EQ(f.manager.form("half-h", screenA, QList{f.w[0], f.w[1]}), 1);
    f.manager.perform(f.manager.apply(GroupEvent::Minimized{f.w[0]}, true));
    f.manager.perform(f.manager.apply(GroupEvent::Deminimized{f.w[0]}, true));
    EXPECT_EQ(f.manager.apply(GroupEvent::Deminimized{f.w[1]}, true), GroupEffect::Any{GroupEffect::None{}});
    EXPECT_EQ(f.manager.apply(GroupEvent::Minimized{f.w[1]}, true),
              GroupEffect::Any{GroupEffect::MinimizeAll{{f.w[0]}}});
}

TEST(GroupManagerTest, ScreensChanged)
{
    const QRectF left{0, 0, 1000, 800}, right{1000, 0, 1000, 800}, wide{0, 0, 2000, 800};
    struct Case {
        const char* name;
        QList<QRectF> available;
        bool minimizeSecond;
        std::function<GroupEffect::Any(GroupFixture&)> expected;
        std::vector<QRectF> screensAfter;
    };
    const Case cases[] = {
        {"no screens", {}, false, [](GroupFixture&) { return GroupEffect::Any{GroupEffect::Dissolve{}}; }, {}},
        {"same screens",
         {left, right},
         false,
         [](GroupFixture&) { return GroupEffect::Any{GroupEffect::None{}}; },
         {left, right}},
        {"tie: the earlier wins",
         {wide, QRectF(0, 0, 2000, 800)},
         false,
         [](GroupFixture& f) {
             // Walked from the last group to the first.
             return GroupEffect::Any{GroupEffect::RestoreAll{
                 {{f.w[2], leftHalf}, {f.w[3], rightHalf}, {f.w[0], leftHalf}, {f.w[1], rightHalf}}}};
         },
         {wide, wide}},
        {"a minimised group moves silently",
         {wide},
         true,
         [](GroupFixture& f) {
             return GroupEffect::Any{GroupEffect::RestoreAll{{{f.w[0], leftHalf}, {f.w[1], rightHalf}}}};
         },
         {wide, wide}},
        {"one moves, one removed: the restore is reported",
         {QRectF(500, 0, 400, 800)},
         false,
         [](GroupFixture& f) {
             return GroupEffect::Any{GroupEffect::RestoreAll{{{f.w[0], leftHalf}, {f.w[1], rightHalf}}}};
         },
         {QRectF(500, 0, 400, 800)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GroupFixture f;
        ASSERT_EQ(f.manager.form("half-h", left, QList{f.w[0], f.w[1]}), 1);
        ASSERT_EQ(f.manager.form("half-h", right, QList{f.w[2], f.w[3]}), 2);
        if (c.minimizeSecond)
            f.manager.apply(GroupEvent::Minimized{f.w[2]}, false);
        EXPECT_EQ(f.manager.apply(GroupEvent::ScreensChanged{c.available}, false), c.expected(f));
        std::vector<QRectF> screens;
        for (const SnapGroup& g : f.manager.groups())
            screens.push_back(g.screen);
        EXPECT_EQ(screens, c.screensAfter);
    }
}

TEST(GroupManagerTest, OwnCallsRunUnderSuppressionThatSwallowsEveryEvent)
{
    FakeWindowService fake;
    ReentrantService service(fake);
    ManualSteadyClock clock;
    GroupManager manager(service, 4, {}, 0, clock.function(), 1.0);
    const WindowHandle a = fake.addWindow({.frame = {0, 0, 300, 200}, .ownerPID = 1});
    const WindowHandle b = fake.addWindow({.frame = {0, 0, 300, 200}, .ownerPID = 2});
    ASSERT_EQ(manager.form("half-h", screenA, QList{a, b}), 1);

    const GroupEvent::Any events[] = {GroupEvent::Closed{a},         GroupEvent::AppTerminated{1},
                                      GroupEvent::Minimized{a},      GroupEvent::Deminimized{a},
                                      GroupEvent::MovedByUser{b},    GroupEvent::ResizedByUser{b},
                                      GroupEvent::ScreensChanged{{}}};
    int calls = 0;
    service.duringCall = [&] {
        ++calls;
        EXPECT_TRUE(manager.suppression().isSuppressing());
        for (const auto& e : events)
            for (bool chained : {false, true})
                EXPECT_EQ(manager.apply(e, chained), GroupEffect::Any{GroupEffect::None{}});
    };
    manager.perform(GroupEffect::MinimizeAll{{a, b}});
    manager.perform(GroupEffect::RestoreAll{{{a, leftHalf}, {b, rightHalf}}});
    manager.restore(1);
    EXPECT_FALSE(manager.updateZones(1, {leftHalf, rightHalf}).empty());
    // minimize 2; deminimize and setFrame 2 each; deminimize, raise and setFrame 2 each; setFrame 2.
    EXPECT_EQ(calls, 2 + 4 + 6 + 2);
    EXPECT_FALSE(manager.suppression().isSuppressing());
    ASSERT_EQ(manager.groups().size(), 1u);
    EXPECT_EQ(fake.frame(a), QRectF(0, 0, 500, 800));
    EXPECT_EQ(fake.frame(b), QRectF(500, 0, 500, 800));
}

TEST(GroupManagerTest, UpdatesRestoresAndSnapshots)
{
    GroupFixture f;
    ASSERT_EQ(f.manager.form("half-h", screenA, QList{f.w[0], f.w[1]}), 1);
    EXPECT_TRUE(f.manager.updateZones(1, {leftHalf}).empty());
    EXPECT_TRUE(f.manager.updateZones(7, {leftHalf, rightHalf}).empty());
    EXPECT_EQ(f.fake.frame(f.w[0]), QRectF(0, 0, 300, 200)) << "a wrong zone count moves nothing";

    const Zone wideLeft{0, 0, 0.6, 1}, narrowRight{0.6, 0, 0.4, 1};
    const auto applied = f.manager.updateZones(1, {wideLeft, narrowRight});
    ASSERT_EQ(applied.size(), 2u);
    EXPECT_EQ(applied[1], (GroupManager::FrameApplication{f.w[1], {600, 0, 400, 800}, {600, 0, 400, 800}}));

    f.manager.apply(GroupEvent::Minimized{f.w[0]}, false);
    f.manager.restoreGroup(1);
    EXPECT_FALSE(f.manager.groups()[0].isMinimized);
    EXPECT_EQ(f.fake.raised(), (QList{f.w[0], f.w[1]}));

    const WindowHandle numberless(std::nullopt, 9, 42);
    f.manager.add(numberless, {0, 0, 1, 0.5}, 1);
    const auto snapshots = f.manager.groupSnapshots();
    ASSERT_EQ(snapshots.size(), 1);
    EXPECT_EQ(snapshots[0].id, 1);
    EXPECT_EQ(snapshots[0].layoutID, "half-h");
    EXPECT_EQ(snapshots[0].screen, screenA);
    EXPECT_EQ(snapshots[0].windowIDs, (QList<quint32>{*f.w[0].id, *f.w[1].id}));
}

TEST(GroupManagerTest, WindowEventsThatConcernGroups)
{
    using E = windowkit::WindowEvent;
    const WindowHandle w(7, 70, 3);
    struct Case {
        const char* name;
        E event;
        std::optional<GroupEvent::Any> expected;
    };
    const Case cases[] = {
        {"destroyed", E::Destroyed{w}, GroupEvent::Closed{w}},
        {"minimized", E::Minimized{w}, GroupEvent::Minimized{w}},
        {"deminimized", E::Deminimized{w}, GroupEvent::Deminimized{w}},
        {"moved", E::Moved{w}, GroupEvent::MovedByUser{w}},
        {"resized", E::Resized{w}, GroupEvent::ResizedByUser{w}},
        {"app terminated", E::AppTerminated{70}, GroupEvent::AppTerminated{70}},
        {"title", E::TitleChanged{w, "t"}, std::nullopt},
        {"focused", E::Focused{w}, std::nullopt},
        {"launched", E::AppLaunched{70, std::nullopt}, std::nullopt},
        {"hidden", E::AppHidden{70}, std::nullopt},
        {"space", E::SpaceChanged{}, std::nullopt},
        {"screens", E::ScreensChanged{}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(GroupEvent::from(c.event), c.expected);
    }
}

TEST(GroupManagerTest, FramesMatchWithinTheTolerance)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        QRectF a;
        bool matches;
    };
    const Case cases[] = {
        {{0, 0, 100, 100}, true},    {{1, 0, 99, 100}, true},     {{-1, -1, 102, 102}, true},
        {{1.5, 0, 100, 100}, false}, {{0, 0, 100, 101.5}, false}, {{nan, 0, 100, 100}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a.x() << "," << c.a.y() << "," << c.a.width() << "," << c.a.height());
        EXPECT_EQ(frameMatches(c.a, {0, 0, 100, 100}, 1.0), c.matches);
    }
}
