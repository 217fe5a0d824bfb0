#include <gtest/gtest.h>

#include "WindowKitX11/WindowTokens.h"

namespace qv::windowkit {

TEST(WindowTokensTest, IssuesOneTokenPerWindowAndNeverReusesOne)
{
    WindowTokens tokens;
    const qint64 a = tokens.token({100, 7});
    const qint64 b = tokens.token({100, 8});
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 1);
    EXPECT_EQ(tokens.token({100, 7}), a) << "the same window keeps its token";
    EXPECT_EQ(tokens.element(a), 7u);
    EXPECT_EQ(tokens.knownHandle(7, 100), WindowHandle(7, 100, a));

    tokens.discard({100, 7});
    EXPECT_FALSE(tokens.element(a));
    EXPECT_FALSE(tokens.knownHandle(7, 100));
    EXPECT_EQ(tokens.token({100, 7}), 2) << "a window that comes back gets a new token";
    EXPECT_FALSE(tokens.element(WindowHandle::noAXElement));
}

TEST(WindowTokensTest, ANumberGivenToAnotherClientDropsTheOldOwnersToken)
{
    WindowTokens tokens;
    const qint64 old = tokens.token({100, 7});
    const qint64 reused = tokens.token({200, 7});
    EXPECT_NE(old, reused);
    EXPECT_FALSE(tokens.element(old)) << "the old token must not reach the new owner's window";
    EXPECT_FALSE(tokens.knownHandle(7, 100));
    EXPECT_EQ(tokens.knownHandle(7, 200), WindowHandle(7, 200, reused));
    EXPECT_EQ(tokens.count(), 1);
}

TEST(WindowTokensTest, ForgetsWindowsProcessesAndWhatAListingNoLongerHolds)
{
    WindowTokens tokens;
    const qint64 a = tokens.token({100, 1});
    const qint64 b = tokens.token({100, 2});
    const qint64 c = tokens.token({300, 3});
    const qint64 d = tokens.token({300, 4});

    tokens.forget(WindowHandle(1, 100));  // no token: nothing
    EXPECT_TRUE(tokens.element(a));
    tokens.forget(WindowHandle(1, 100, a));
    EXPECT_FALSE(tokens.element(a));
    EXPECT_TRUE(tokens.element(b));

    tokens.forgetAll(100);
    EXPECT_FALSE(tokens.element(b));
    EXPECT_TRUE(tokens.element(c));

    tokens.prune({{300, 4}});
    EXPECT_FALSE(tokens.element(c));
    EXPECT_EQ(tokens.element(d), 4u);
    EXPECT_EQ(tokens.count(), 1);
}

}  // namespace qv::windowkit
