#include <algorithm>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "Snap/EdgeLayout.h"
#include "Snap/EdgeSnap.h"
#include "SnapPrinters.h"

using namespace qv::snap;

TEST(EdgeSnapTest, TargetOfAPointerPosition)
{
    struct Case {
        const char* name;
        QPointF point;
        QRectF screen;
        std::optional<EdgeTarget> target;
    };
    const QRectF screen(0, 0, 1440, 900);
    const QRectF flat(0, 0, 1440, 10);
    const Case cases[] = {
        {"top-left corner", {3, 4}, screen, EdgeTarget::topLeft},
        {"top-right corner", {1436, 4}, screen, EdgeTarget::topRight},
        {"bottom-left corner", {3, 896}, screen, EdgeTarget::bottomLeft},
        {"bottom-right corner", {1436, 896}, screen, EdgeTarget::bottomRight},
        {"left side", {3, 450}, screen, EdgeTarget::left},
        {"exactly one band from the right", {1432, 450}, screen, std::nullopt},
        {"just inside the right band", {1432.5, 450}, screen, EdgeTarget::right},
        {"top edge", {720, 4}, screen, EdgeTarget::top},
        {"bottom edge", {720, 895}, screen, EdgeTarget::bottom},
        {"middle", {720, 450}, screen, std::nullopt},
        {"near top and bottom of a flat area", {720, 5}, flat, EdgeTarget::top},
        {"top corner on a flat area", {3, 5}, flat, EdgeTarget::topLeft},
        {"left of the screen", {-50, 450}, screen, EdgeTarget::left},
        {"below the screen", {720, 950}, screen, EdgeTarget::bottom},
        {"not a number", {qQNaN(), 450}, screen, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(EdgeSnap::target(c.point, c.screen, 8), c.target);
    }
}

TEST(EdgeSnapTest, TargetsFillTheirZoneAndSomeFormGroups)
{
    struct Case {
        EdgeTarget target;
        Zone zone;
        bool formsGroup;
    };
    const Case cases[] = {
        {EdgeTarget::left, {0, 0, 0.5, 1}, true},
        {EdgeTarget::right, {0.5, 0, 0.5, 1}, true},
        {EdgeTarget::top, {0, 0, 1, 1}, false},
        {EdgeTarget::bottom, {0, 0.5, 1, 0.5}, false},
        {EdgeTarget::topLeft, {0, 0, 0.5, 0.5}, true},
        {EdgeTarget::topRight, {0.5, 0, 0.5, 0.5}, true},
        {EdgeTarget::bottomLeft, {0, 0.5, 0.5, 0.5}, true},
        {EdgeTarget::bottomRight, {0.5, 0.5, 0.5, 0.5}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.target));
        EXPECT_EQ(zone(c.target), c.zone);
        EXPECT_EQ(formsGroup(c.target), c.formsGroup);
    }
}

TEST(EdgeSnapTest, LayoutOfEdgeSnappedZones)
{
    struct Case {
        const char* name;
        std::vector<Zone> zones;
        std::optional<const char*> layout;
    };
    const Case cases[] = {
        {"nothing snapped", {}, "half-h"},
        {"left half alone", {zone(EdgeTarget::left)}, "half-h"},
        {"a quarter alone", {zone(EdgeTarget::bottomRight)}, "quadrants"},
        {"left half and right quarter", {zone(EdgeTarget::left), zone(EdgeTarget::topRight)}, "half-left-two-right"},
        {"right half and left quarter", {zone(EdgeTarget::right), zone(EdgeTarget::topLeft)}, "half-right-two-left"},
        {"whole area", {zone(EdgeTarget::top)}, std::nullopt},
        {"lower half", {zone(EdgeTarget::bottom)}, std::nullopt},
        {"almost a half", {Zone{0, 0, 0.5000001, 1}}, std::nullopt},
        {"both halves and a quarter",
         {zone(EdgeTarget::left), zone(EdgeTarget::right), zone(EdgeTarget::topLeft)},
         std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto layout = EdgeLayout::layout(c.zones);
        ASSERT_EQ(layout.has_value(), c.layout.has_value());
        if (layout) {
            EXPECT_EQ(layout->id, QLatin1String(*c.layout));
        }
    }
}

TEST(EdgeSnapTest, EdgeLayoutsAreKnownByIdentifierOnly)
{
    const auto& catalog = Layout::factoryCatalog();
    const auto byId = [&](const char* id) {
        return *std::find_if(catalog.begin(), catalog.end(),
                             [id](const Layout& l) { return l.id == QLatin1String(id); });
    };
    EXPECT_TRUE(EdgeLayout::isEdgeLayout(byId("quadrants")));
    EXPECT_TRUE(EdgeLayout::isEdgeLayout(byId("half-right-two-left")));
    EXPECT_FALSE(EdgeLayout::isEdgeLayout(byId("thirds")));
    EXPECT_TRUE(EdgeLayout::isEdgeLayout(Layout{QStringLiteral("half-h"), QStringLiteral("mine"), {5, 5}, {}, false}));
    EXPECT_FALSE(EdgeLayout::isEdgeLayout(Layout{QStringLiteral("Half-H"), {}, {2, 1}, byId("half-h").zones, true}));
}
