#include <limits>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "QuorvelleCore/Foundation/Json.h"
#include "Snap/Zone.h"
#include "SnapPrinters.h"

using namespace qv;
using namespace qv::snap;

TEST(ZoneTest, FrameInAnAreaWithMargin)
{
    struct Case {
        const char* name;
        Zone zone;
        QRectF area;
        double margin;
        QRectF expected;
    };
    const Case cases[] = {
        {"left half of a visible frame", {0, 0, 0.5, 1}, {0, 25, 1440, 875}, 8, {8, 33, 704, 859}},
        {"margin 0", {0.5, 0, 0.5, 1}, {0, 0, 1440, 900}, 0, {720, 0, 720, 900}},
        // A margin beyond half a side collapses the zone to its centre, never to a negative size.
        {"margin above half of both sides", {0, 0, 0.5, 0.5}, {0, 0, 1200, 600}, 500, {300, 150, 0, 0}},
        {"margin above half of the height only", {0, 0, 1, 0.1}, {0, 0, 1000, 100}, 8, {8, 5, 984, 0}},
        {"negative margin enlarges", {0.5, 0.5, 0.5, 0.5}, {0, 0, 1000, 800}, -10, {490, 390, 520, 420}},
        {"zone of negative width counts from its far edge", {0.5, 0, -0.5, 1}, {0, 0, 1000, 800}, 0, {0, 0, 500, 800}},
        {"area given right to left", {0, 0, 0.5, 1}, {1000, 0, -1000, 800}, 0, {0, 0, 500, 800}},
        {"zero-size zone", {0.25, 0.25, 0, 0}, {0, 0, 1000, 800}, 8, {250, 200, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(sameRect(c.zone.rect(c.area, c.margin), c.expected));
    }
}

TEST(ZoneTest, OverlapNeedsInteriorsToMeet)
{
    struct Case {
        const char* name;
        Zone a;
        Zone b;
        bool overlaps;
    };
    const Case cases[] = {
        {"halves share an edge", {0, 0, 0.5, 1}, {0.5, 0, 0.5, 1}, false},
        {"shifted half", {0, 0, 0.5, 1}, {0.25, 0, 0.5, 1}, true},
        {"quarters share a corner", {0, 0, 0.5, 0.5}, {0.5, 0.5, 0.5, 0.5}, false},
        {"stacked halves share an edge", {0, 0, 1, 0.5}, {0, 0.5, 1, 0.5}, false},
        {"one inside the other", {0, 0, 1, 1}, {0.25, 0.25, 0.1, 0.1}, true},
        {"zero-width zone on an edge", {0.5, 0, 0, 1}, {0, 0, 0.5, 1}, false},
        {"apart", {0, 0, 0.2, 1}, {0.5, 0, 0.2, 1}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.a.overlaps(c.b), c.overlaps);
        EXPECT_EQ(c.b.overlaps(c.a), c.overlaps);
    }
}

TEST(ZoneTest, HitTestIsHalfOpenAndEarlierZonesWin)
{
    const std::vector<Zone> halves{{0, 0, 0.5, 1}, {0.5, 0, 0.5, 1}};
    const std::vector<Zone> overlapping{{0, 0, 1, 1}, {0, 0, 0.5, 1}};
    const QRectF area(0, 0, 1440, 900);
    struct Case {
        const char* name;
        const std::vector<Zone>& zones;
        QPointF point;
        std::optional<qsizetype> index;
    };
    const std::vector<Zone> none;
    const Case cases[] = {
        {"shared edge belongs to the right half", halves, {720, 450}, 1},
        {"left edge is in", halves, {0, 0}, 0},
        {"just left of the shared edge", halves, {719.999, 450}, 0},
        {"right edge is out", halves, {1440, 450}, std::nullopt},
        {"bottom edge is out", halves, {100, 900}, std::nullopt},
        {"bottom-right corner is out", halves, {1440, 900}, std::nullopt},
        {"above the area", halves, {100, -1}, std::nullopt},
        {"no zones", none, {100, 100}, std::nullopt},
        {"earlier zone wins", overlapping, {100, 100}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(hitTest(c.zones, c.point, area), c.index);
    }
}

TEST(ZoneTest, StoredFormKeepsKeyOrderAndRequiresEveryKey)
{
    const Zone zone{0, 0.5, 0.25, 0.5};
    EXPECT_EQ(json::encodeBytes(zone), QByteArray(R"({"x":0,"y":0.5,"width":0.25,"height":0.5})"));
    EXPECT_EQ(json::decodeBytes<Zone>(json::encodeBytes(zone)), zone);
    EXPECT_EQ(json::decodeBytes<Zone>(R"({"height":1,"width":2,"y":3,"x":4})"), (Zone{4, 3, 2, 1}));

    const char* failing[] = {
        R"({"x":0,"y":0,"width":1})",
        R"({"x":0,"y":0,"width":1,"height":"1"})",
        R"({"x":null,"y":0,"width":1,"height":1})",
        R"([0,0,1,1])",
        R"(0.5)",
    };
    for (const char* text : failing) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(json::decodeBytes<Zone>(QByteArray(text)));
    }
}

TEST(ZoneTest, EqualityAndHashAreExact)
{
    const Zone a{0, 0, 0.5, 1};
    EXPECT_EQ(a, (Zone{0, 0, 0.5, 1}));
    EXPECT_NE(a, (Zone{0, 0, 0.5000001, 1}));
    EXPECT_EQ(qHash(a), qHash(Zone{0, 0, 0.5, 1}));
}
