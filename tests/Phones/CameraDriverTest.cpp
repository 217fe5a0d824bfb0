#include <gtest/gtest.h>

#include "Phones/CameraDriver.h"

namespace qv::phones {
namespace {

// Snapshots compare field by field; absent dates equal only absent ones.
TEST(CameraItemSnapshotTest, EqualityTakesEveryField)
{
    const auto when = WallClock::time_point(std::chrono::seconds(1'700'000'000));
    const CameraItemSnapshot a{7, {u"DCIM"_qs, u"IMG_0001.JPG"_qs}, false, 5'000'000'000, when, std::nullopt, 0x42};
    EXPECT_EQ(a, a);
    const auto changed = [&a](auto change) {
        CameraItemSnapshot c = a;
        change(c);
        return c;
    };
    EXPECT_NE(a, changed([](CameraItemSnapshot& s) { s.id = 8; }));
    EXPECT_NE(a, changed([](CameraItemSnapshot& s) { s.components.last() = u"IMG_0001.jpg"_qs; }));
    EXPECT_NE(a, changed([](CameraItemSnapshot& s) { s.isFolder = true; }));
    EXPECT_NE(a, changed([](CameraItemSnapshot& s) { s.size.reset(); }));
    EXPECT_NE(a, changed([](CameraItemSnapshot& s) { s.modified.reset(); }));
    EXPECT_NE(a, changed([&when](CameraItemSnapshot& s) { s.created = when; }));
    EXPECT_NE(a, changed([](CameraItemSnapshot& s) { s.ptpHandle = 0; }));
    const CameraItemSnapshot folder{1, {u"DCIM"_qs}, true, std::nullopt, std::nullopt, std::nullopt, 0};
    EXPECT_EQ(folder, (CameraItemSnapshot{1, {u"DCIM"_qs}, true, {}, {}, {}, 0}));
}

}  // namespace
}  // namespace qv::phones
