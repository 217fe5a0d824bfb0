#include <gtest/gtest.h>

#include "WindowKitX11/X11SpaceProbe.h"

namespace qv::windowkit {

TEST(X11SpaceProbeTest, DesktopsAreSpaces)
{
    const SpaceProbe probe =
        X11SpaceProbe::fromDesktops({{1, 0u}, {2, 1u}, {3, X11SpaceProbe::allDesktops}, {4, std::nullopt}}, 2, 0);
    ASSERT_TRUE(probe.usesPrivateAPI());
    EXPECT_EQ(probe.activeSpaces(), QSet<quint64>{0});
    EXPECT_EQ(probe.spaces(1), QList<quint64>{0});
    EXPECT_EQ(probe.spaces(3), (QList<quint64>{0, 1})) << "on every desktop";
    EXPECT_TRUE(probe.spaces(4).isEmpty());
    EXPECT_TRUE(probe.spaces(99).isEmpty()) << "a window not read has no desktop";

    const auto noFallback = [] {
        ADD_FAILURE() << "the desktops decide";
        return SpaceProbe::PublicSignals{};
    };
    const QSet<quint64> active = probe.activeSpaces();
    EXPECT_EQ(probe.membership(1, active, noFallback), SpaceMembership::current);
    EXPECT_EQ(probe.membership(2, active, noFallback), SpaceMembership::other);
    EXPECT_EQ(probe.membership(3, active, noFallback), SpaceMembership::current);
    EXPECT_EQ(probe.membership(4, active, noFallback), SpaceMembership::none);
}

}  // namespace qv::windowkit
