#include <gtest/gtest.h>

#include "WindowKitX11/ScreenFrames.h"

namespace qv::windowkit {

// This suite runs without a GUI application, hence without screens: the height must be 0, not a crash.
TEST(ScreenFramesTest, PrimaryHeightWithoutAScreenIsZero)
{
    EXPECT_EQ(ScreenFrames::primaryHeight(), 0);
}

}  // namespace qv::windowkit
