// Forming snap groups from consecutive snaps: which windows stay, which layout an edge snap continues, and what the
// group manager is asked to do.
#include <functional>
#include <optional>

#include <gtest/gtest.h>

#include "Snap/GroupManager.h"
#include "Snap/Layout.h"
#include "Snap/SnapForming.h"
#include "SnapPrinters.h"
#include "WindowKit/FakeWindowService.h"
#include "WindowKit/WindowRegistry.h"

namespace qv::snap {
namespace {

using windowkit::FakeWindowService;
using windowkit::WindowHandle;

const QRectF kScreen{0, 0, 1000, 800};
const QRectF kOtherScreen{1000, 0, 1000, 800};
const Zone kLeft{0, 0, 0.5, 1}, kRight{0.5, 0, 0.5, 1};
const Zone kTopRight{0.5, 0, 0.5, 0.5}, kBottomRight{0.5, 0.5, 0.5, 0.5};

Layout catalogued(const char* id)
{
    for (const Layout& layout : Layout::factoryCatalog())
        if (layout.id == QLatin1String(id))
            return layout;
    return {};
}

struct Fixture {
    FakeWindowService fake;
    windowkit::WindowRegistry registry;
    ManualSteadyClock clock;
    GroupManager manager{fake, 4, {}, 0, clock.function(), 1.0};
    SnapForming forming{fake, registry};
    QList<WindowHandle> w;
    bool groupActions = true;

    Fixture()
    {
        for (int i = 0; i < 4; ++i)
            w.append(fake.addWindow({.frame = {10, 10, 300, 200}, .ownerPID = 100 + i}));
        registry.seed(fake.windows(), std::nullopt, std::nullopt);
    }
    /// Snaps window `i` as the engine would: the frame applied, then the forming update.
    void snap(int i, const Zone& zone, const Layout& layout, bool fromEdge = false, QRectF screen = kScreen)
    {
        const auto applied = fake.setFrame(zone.rect(screen, 0), w[i]);
        forming.update(&manager, groupActions, w[i], zone, layout, screen, applied, fromEdge);
    }
    /// Snaps by edge target zone, the layout chosen as the module chooses it.
    void edgeSnap(int i, const Zone& zone)
    {
        const auto layout = forming.edgeLayout(&manager, w[i], zone, kScreen);
        ASSERT_TRUE(layout);
        snap(i, zone, *layout, true);
    }
    QList<WindowHandle> formingWindows() const
    {
        QList<WindowHandle> result;
        if (forming.forming())
            for (const auto& m : forming.forming()->members)
                result.append(m.handle);
        return result;
    }
    /// Each standing group as its layout and windows.
    QList<std::pair<QString, QList<WindowHandle>>> groups() const
    {
        QList<std::pair<QString, QList<WindowHandle>>> result;
        for (const SnapGroup& g : manager.groups()) {
            QList<WindowHandle> windows;
            for (const SnapMember& m : g.members)
                windows.append(m.window);
            result.append({g.layoutID, windows});
        }
        return result;
    }
};

using Groups = QList<std::pair<QString, QList<WindowHandle>>>;

TEST(SnapFormingTest, ConsecutiveSnapsFormExtendAndRestartGroups)
{
    const Layout thirds = catalogued("thirds");
    struct Case {
        const char* name;
        std::function<void(Fixture&)> snaps;
        std::function<QList<int>()> forming;
        std::function<Groups(const Fixture&)> groups;
    };
    const Case cases[] = {
        {"one snap forms nothing", [&](Fixture& f) { f.snap(0, thirds.zones[1], thirds); },
         [] { return QList<int>{0}; }, [](const Fixture&) { return Groups{}; }},
        {"two snaps form a group in zone order",
         [&](Fixture& f) {
             f.snap(0, thirds.zones[2], thirds);
             f.snap(1, thirds.zones[0], thirds);
         },
         [] {
             return QList<int>{0, 1};
         },
         [](const Fixture& f) {
             return Groups{{QStringLiteral("thirds"), {f.w[1], f.w[0]}}};
         }},
        {"a third extends it",
         [&](Fixture& f) {
             f.snap(0, thirds.zones[2], thirds);
             f.snap(1, thirds.zones[0], thirds);
             f.snap(2, thirds.zones[1], thirds);
         },
         [] {
             return QList<int>{0, 1, 2};
         },
         [](const Fixture& f) {
             return Groups{{QStringLiteral("thirds"), {f.w[1], f.w[0], f.w[2]}}};
         }},
        {"a snap into an occupied zone displaces its window",
         [&](Fixture& f) {
             f.snap(0, thirds.zones[0], thirds);
             f.snap(1, thirds.zones[1], thirds);
             f.snap(2, thirds.zones[0], thirds);
         },
         [] {
             return QList<int>{1, 2};
         },
         [](const Fixture& f) {
             return Groups{{QStringLiteral("thirds"), {f.w[1], f.w[2]}}};
         }},
        {"a member snapped again is held once",
         [&](Fixture& f) {
             f.snap(0, thirds.zones[0], thirds);
             f.snap(0, thirds.zones[2], thirds);
         },
         [] { return QList<int>{0}; }, [](const Fixture&) { return Groups{}; }},
        {"another layout restarts and the old group stands",
         [&](Fixture& f) {
             f.snap(0, thirds.zones[0], thirds);
             f.snap(1, thirds.zones[1], thirds);
             f.snap(2, kLeft, catalogued("half-h"));
         },
         [] { return QList<int>{2}; },
         [](const Fixture& f) {
             return Groups{{QStringLiteral("thirds"), {f.w[0], f.w[1]}}};
         }},
        {"another screen restarts",
         [&](Fixture& f) {
             f.snap(0, thirds.zones[0], thirds);
             f.snap(1, thirds.zones[1], thirds, false, kOtherScreen);
         },
         [] { return QList<int>{1}; }, [](const Fixture&) { return Groups{}; }},
        {"a member moved by hand no longer counts",
         [&](Fixture& f) {
             f.snap(0, thirds.zones[0], thirds);
             f.fake.moveWindow(f.w[0], {200, 0});
             f.snap(1, thirds.zones[1], thirds);
         },
         [] { return QList<int>{1}; }, [](const Fixture&) { return Groups{}; }},
        {"a member on another desktop no longer counts",
         [&](Fixture& f) {
             f.snap(0, thirds.zones[0], thirds);
             f.fake.setOnCurrentSpace(false, f.w[0]);
             f.registry.seed(f.fake.windows(), std::nullopt, std::nullopt);
             f.snap(1, thirds.zones[1], thirds);
         },
         [] { return QList<int>{1}; }, [](const Fixture&) { return Groups{}; }},
        {"once its group stands a moved member still counts",
         [&](Fixture& f) {
             f.snap(0, thirds.zones[0], thirds);
             f.snap(1, thirds.zones[1], thirds);
             f.fake.moveWindow(f.w[0], {200, 0});
             f.snap(2, thirds.zones[2], thirds);
         },
         [] {
             return QList<int>{0, 1, 2};
         },
         [](const Fixture& f) {
             return Groups{{QStringLiteral("thirds"), {f.w[0], f.w[1], f.w[2]}}};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        c.snaps(f);
        QList<WindowHandle> expected;
        for (int i : c.forming())
            expected.append(f.w[i]);
        EXPECT_EQ(f.formingWindows(), expected);
        EXPECT_EQ(f.groups(), c.groups(f));
    }
}

TEST(SnapFormingTest, EdgeSnapsChooseTheirLayoutAndReshapeTheGroup)
{
    {
        SCOPED_TRACE("left, right, then a corner: the right half's window is displaced");
        Fixture f;
        f.edgeSnap(0, kLeft);
        f.edgeSnap(1, kRight);
        EXPECT_EQ(f.groups(), (Groups{{QStringLiteral("half-h"), {f.w[0], f.w[1]}}}));
        f.edgeSnap(2, kTopRight);
        EXPECT_EQ(f.forming.forming()->layout.id, QStringLiteral("half-left-two-right"));
        EXPECT_EQ(f.formingWindows(), (QList<WindowHandle>{f.w[0], f.w[2]}));
        EXPECT_EQ(f.groups(), (Groups{{QStringLiteral("half-left-two-right"), {f.w[0], f.w[2]}}}));
        f.edgeSnap(3, kBottomRight);
        EXPECT_EQ(f.groups(), (Groups{{QStringLiteral("half-left-two-right"), {f.w[0], f.w[2], f.w[3]}}}));
    }
    {
        SCOPED_TRACE("an edge snap into a zone of a layout being filled continues it");
        Fixture f;
        const Layout quarters = catalogued("25-25-50");
        f.snap(0, quarters.zones[0], quarters);
        const auto layout = f.forming.edgeLayout(&f.manager, f.w[1], quarters.zones[2], kScreen);
        ASSERT_TRUE(layout);
        EXPECT_EQ(layout->id, QStringLiteral("25-25-50"));
    }
    {
        SCOPED_TRACE("an edge snap alone");
        Fixture f;
        const auto layout = f.forming.edgeLayout(&f.manager, f.w[0], kTopRight, kScreen);
        ASSERT_TRUE(layout);
        EXPECT_EQ(layout->id, QStringLiteral("quadrants"));
    }
}

TEST(SnapFormingTest, AnEdgeSnapOutOfAnotherGroupDissolvesItOnlyWithGroupActions)
{
    for (const bool actions : {true, false}) {
        SCOPED_TRACE(actions);
        Fixture f;
        f.groupActions = actions;
        const Layout thirds = catalogued("thirds");
        f.snap(0, thirds.zones[0], thirds);
        f.snap(1, thirds.zones[1], thirds);
        f.snap(2, thirds.zones[2], thirds);
        f.edgeSnap(3, kLeft);  // a new forming group in half-h
        f.edgeSnap(2, kRight);
        const std::pair<QString, QList<WindowHandle>> halves{QStringLiteral("half-h"), {f.w[3], f.w[2]}};
        if (actions)
            EXPECT_EQ(f.groups(), Groups{halves});
        else
            EXPECT_EQ(f.groups(), (Groups{{QStringLiteral("thirds"), {f.w[0], f.w[1]}}, halves}));
    }
}

TEST(SnapFormingTest, ForgettingMembers)
{
    Fixture f;
    const Layout thirds = catalogued("thirds");
    f.forming.forget(f.w[0]);
    EXPECT_FALSE(f.forming.forming()) << "nothing to forget";
    f.snap(0, thirds.zones[0], thirds);
    f.forming.forget(f.w[3]);
    EXPECT_EQ(f.formingWindows(), QList<WindowHandle>{f.w[0]});
    f.snap(1, thirds.zones[1], thirds);
    f.snap(2, thirds.zones[2], thirds);
    f.forming.forget([](const WindowHandle& h) { return h.ownerPID == 100 || h.ownerPID == 102; });
    EXPECT_EQ(f.formingWindows(), QList<WindowHandle>{f.w[1]}) << "an application's windows leave at once";
    EXPECT_EQ(f.manager.groups().size(), 1u) << "the manager is not told";
    f.forming.forget(f.w[1]);
    EXPECT_FALSE(f.forming.forming()) << "the last member ends it";
}

}  // namespace
}  // namespace qv::snap
