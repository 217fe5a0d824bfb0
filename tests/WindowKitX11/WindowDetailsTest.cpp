// The client size a window manager grants from a window's WM_NORMAL_HINTS.
#include <gtest/gtest.h>

#include "WindowKitX11/WindowDetails.h"

namespace qv::windowkit::test {

TEST(WindowDetailsTest, GrantedClientSizeKeepsToBoundsAndIncrements)
{
    struct GrantCase {
        const char* name;
        std::optional<QSize> minSize;
        std::optional<QSize> maxSize;
        std::optional<QSize> baseSize;
        QSize increment;
        QSize requested;
        QSize granted;
    };
    const GrantCase cases[] = {
        {"no hints", std::nullopt, std::nullopt, std::nullopt, {1, 1}, {418, 236}, {418, 236}},
        {"bounded", QSize(250, 180), QSize(500, 0), std::nullopt, {1, 1}, {600, 100}, {500, 180}},
        {"cells from the base", QSize(25, 30), std::nullopt, QSize(4, 6), {7, 13}, {418, 236}, {417, 227}},
        {"cells from the minimum without a base",
         QSize(20, 20),
         std::nullopt,
         std::nullopt,
         {10, 10},
         {418, 236},
         {418 - 8, 236 - 6}},
        {"already on a cell", std::nullopt, std::nullopt, QSize(4, 6), {7, 13}, {417, 227}, {417, 227}},
        {"below the base", std::nullopt, std::nullopt, QSize(40, 40), {7, 13}, {30, 30}, {30, 30}},
        {"never empty", std::nullopt, std::nullopt, std::nullopt, {7, 13}, {0, -5}, {1, 1}},
    };
    for (const GrantCase& c : cases) {
        SCOPED_TRACE(c.name);
        WindowDetails details;
        details.minSize = c.minSize;
        details.maxSize = c.maxSize;
        details.baseSize = c.baseSize;
        details.resizeIncrement = c.increment;
        EXPECT_EQ(details.grantedClientSize(c.requested), c.granted);
    }
}

}  // namespace qv::windowkit::test
