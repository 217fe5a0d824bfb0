#include <array>

#include <gtest/gtest.h>

#include "WindowKit/SpaceProbe.h"
#include "WindowKitPrinters.h"

namespace qv::windowkit {
namespace {

TEST(SpaceProbeTest, DecidesMembershipByTheTable)
{
    const QHash<quint32, QList<quint64>> spacesByWindow{{1, {}}, {2, {7}}, {3, {4, 7}}};
    const SpaceProbe::PrivateAPI api{
        .spaces = [spacesByWindow](quint32 id) { return spacesByWindow.value(id); },
        .activeSpaces = [] { return QSet<quint64>{4}; },
    };
    struct Case {
        const char* name;
        bool withAPI;
        quint32 window;
        SpaceProbe::PublicSignals observed;
        SpaceMembership expected;
    };
    const SpaceProbe::PublicSignals onscreen{true, QString()};
    const std::array cases{
        Case{"api: no Spaces is none, even when the fallback says on screen", true, 1, onscreen, SpaceMembership::none},
        Case{"api: only inactive Spaces", true, 2, onscreen, SpaceMembership::other},
        Case{"api: one of two Spaces active", true, 3, {false, QString()}, SpaceMembership::current},
        Case{"public: on screen whatever the title", false, 1, onscreen, SpaceMembership::current},
        Case{"public: off screen with a title", false, 1, {false, QStringLiteral(" Doc ")}, SpaceMembership::other},
        Case{"public: off screen with blanks only", false, 1, {false, QStringLiteral(" \t\n")}, SpaceMembership::none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SpaceProbe probe(c.withAPI ? std::optional(api) : std::nullopt);
        int fallbackCalls = 0;
        const auto membership = probe.membership(c.window, probe.activeSpaces(), [&] {
            ++fallbackCalls;
            return c.observed;
        });
        EXPECT_EQ(membership, c.expected);
        EXPECT_EQ(fallbackCalls, c.withAPI ? 0 : 1);
    }
}

TEST(SpaceProbeTest, WithoutTheInterfaceReportsNothing)
{
    const SpaceProbe probe;
    EXPECT_FALSE(probe.usesPrivateAPI());
    EXPECT_TRUE(probe.spaces(3).isEmpty());
    EXPECT_TRUE(probe.activeSpaces().isEmpty());
}

TEST(SpaceProbeTest, ForwardsToTheInterface)
{
    int calls = 0;
    const SpaceProbe probe(SpaceProbe::PrivateAPI{
        .spaces =
            [&calls](quint32 id) {
                ++calls;
                return QList<quint64>{id, 9};
            },
        .activeSpaces =
            [&calls] {
                ++calls;
                return QSet<quint64>{4, 9};
            },
    });
    EXPECT_TRUE(probe.usesPrivateAPI());
    EXPECT_EQ(probe.spaces(3), (QList<quint64>{3, 9}));
    EXPECT_EQ(probe.activeSpaces(), (QSet<quint64>{4, 9}));
    EXPECT_EQ(calls, 2);
}

}  // namespace
}  // namespace qv::windowkit
