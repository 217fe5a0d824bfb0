#include <optional>

#include <gtest/gtest.h>

#include "Snap/TitleBarClassifier.h"
#include "Snap/TitleBarProbe.h"
#include "WindowKit/FakeWindowService.h"

using namespace qv::snap;
using qv::windowkit::FakeWindowService;

namespace {

const QRectF kFrame{100, 200, 400, 300};

TEST(TitleBarClassifierTest, AcceptsAnAcceptedRoleInsideTheBand)
{
    struct Case {
        const char* name;
        std::optional<QString> role;
        std::optional<QRectF> frame;
        QPointF point;
        bool accepted;
    };
    const QString toolbar = QStringLiteral("AXToolbar");
    const Case cases[] = {
        {"a toolbar 40 points below the top", toolbar, kFrame, {300, 240}, true},
        {"a toolbar 60 points below the top", toolbar, kFrame, {300, 260}, false},
        {"the band's lower edge", toolbar, kFrame, {300, 256}, true},
        {"just below the band", toolbar, kFrame, {300, 256.5}, false},
        {"the window's top edge", toolbar, kFrame, {300, 200}, true},
        {"a button inside the band", QStringLiteral("AXButton"), kFrame, {300, 210}, false},
        {"no role", std::nullopt, kFrame, {300, 210}, false},
        {"the window itself", QStringLiteral("AXWindow"), kFrame, {300, 210}, true},
        {"a group", QStringLiteral("AXGroup"), kFrame, {300, 210}, true},
        {"a static text", QStringLiteral("AXStaticText"), kFrame, {300, 210}, true},
        {"a hit left of the frame", toolbar, kFrame, {99, 210}, false},
        {"a hit on the right edge, which the frame leaves out", toolbar, kFrame, {500, 210}, false},
        {"a hit above the frame", toolbar, kFrame, {300, 199}, false},
        {"no frame", toolbar, std::nullopt, {300, 210}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TitleBarClassifier::accepts(c.role, c.frame, c.point), c.accepted);
    }
}

TEST(TitleBarProbeTest, AnswersForTheFrontmostWindowUnderThePoint)
{
    FakeWindowService windows;
    windows.addWindow({.frame = kFrame});
    // In front of the first window's body, 150 points below its top.
    windows.addWindow({.frame = QRectF(150, 350, 200, 100)});
    TitleBarProbe probe(windows);
    struct Case {
        const char* name;
        QPointF point;
        bool titleBar;
    };
    const Case cases[] = {
        {"inside the band", {300, 240}, true},
        {"below the band", {300, 300}, false},
        {"outside every window", {50, 210}, false},
        {"the front window's band, deep inside the back window", {200, 360}, true},
        {"the front window's body", {200, 420}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(probe.isTitleBar(c.point), c.titleBar);
    }
}

TEST(TitleBarProbeTest, AnUntrustedServiceIsNeverAsked)
{
    FakeWindowService windows;
    windows.addWindow({.frame = kFrame});
    windows.setTrusted(false);
    TitleBarProbe probe(windows);
    EXPECT_FALSE(probe.isTitleBar({300, 210}));
    EXPECT_EQ(windows.windowAtCallCount(), 0);
}

}  // namespace
