#include <gtest/gtest.h>

#include <array>

#include "PaintCore/RGBA.h"
#include "QuorvelleCore/Foundation/Json.h"
#include "TestColors.h"

using namespace qv::paint;

namespace {

struct CompositeCase {
    const char* name;
    RGBA source;
    RGBA destination;
    int coverage;
    RGBA expected;
};

using qv::test::blue;
using qv::test::red;

TEST(RGBATest, CompositesInIntegerArithmetic)
{
    const std::array cases{
        CompositeCase{"red over blue at half", red, blue, 128, {128, 0, 127, 255}},
        CompositeCase{"red over blue at quarter", red, blue, 64, {64, 0, 191, 255}},
        CompositeCase{"transparent destination lends no colour", red, RGBA::clear, 128, {255, 0, 0, 128}},
        CompositeCase{"white at coverage 1 over half-transparent white",
                      RGBA::white,
                      {255, 255, 255, 128},
                      1,
                      {255, 255, 255, 128}},
        CompositeCase{"alpha 1 at 127 rounds to nothing", {9, 9, 9, 1}, {1, 2, 3, 4}, 127, {1, 2, 3, 4}},
        CompositeCase{"coverage 0 keeps the destination", red, {7, 8, 9, 10}, 0, {7, 8, 9, 10}},
        CompositeCase{"full coverage replaces and is opaque", {10, 20, 30, 255}, {1, 2, 3, 4}, 255, {10, 20, 30, 255}},
        // The quotient of this one is 256 in every channel; it is held at 255.
        CompositeCase{"quotient of 256 is clamped", RGBA::white, {255, 255, 255, 3}, 63, {255, 255, 255, 65}},
        CompositeCase{
            "half-transparent source over opaque", {200, 100, 0, 128}, {0, 0, 0, 255}, 255, {100, 50, 0, 255}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.source.composited(c.destination, c.coverage), c.expected);
    }
}

TEST(RGBATest, WhiteOverWhiteNeverWrapsAround)
{
    // Rounding lets white over white come out a little off white (down to 250) or one above the byte (256);
    // the latter must be held at 255, never wrap to 0. The alpha never drops below the destination's.
    for (int sa = 0; sa < 256; ++sa)
        for (int da = 0; da < 256; da += 3)
            for (int coverage = 1; coverage < 256; coverage += 2) {
                const RGBA r =
                    RGBA{255, 255, 255, std::uint8_t(sa)}.composited({255, 255, 255, std::uint8_t(da)}, coverage);
                ASSERT_GE(r.a, da);
                if (r.a > 0) {
                    ASSERT_GE(r.r, 250) << sa << " " << da << " " << coverage;
                }
            }
}

TEST(RGBATest, ReadsAndWritesJson)
{
    const auto decoded = qv::json::decodeBytes<RGBA>(R"({"r":1,"g":2,"b":3,"a":4,"extra":true})");
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(*decoded, (RGBA{1, 2, 3, 4}));

    for (const char* bad : {R"({"r":1,"g":2,"b":3})", R"({"r":1,"g":2,"b":3,"a":256})", R"({"r":1,"g":2,"b":3,"a":-1})",
                            R"({"r":1,"g":2,"b":3,"a":"4"})", R"({"r":1,"g":2,"b":3,"a":1.5})", R"([1,2,3,4])"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(qv::json::decodeBytes<RGBA>(bad).has_value());
    }

    const RGBA colour{250, 0, 17, 128};
    EXPECT_EQ(qv::json::decodeBytes<RGBA>(qv::json::encodeBytes(colour)), colour);
}

}  // namespace
