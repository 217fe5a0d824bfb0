#include <gtest/gtest.h>

#include "QvTestPaths.h"
#include "Snap/TitleBarProbe.h"
#include "WindowKitX11/X11TestSupport.h"
#include "WindowKitX11/X11WindowService.h"

using namespace qv::snap;
using namespace qv::windowkit::test;

namespace {

using TitleBarProbeDisplayTest = X11Test;

TEST_F(TitleBarProbeDisplayTest, MeasuresTheBandFromTheOuterFrame)
{
    TestClient client({QStringLiteral("--title"), QStringLiteral("probe"), QStringLiteral("--geometry"),
                       QStringLiteral("400x300+300+300")});
    ASSERT_TRUE(client.waitUntilManaged());
    const auto frame = xwininfoFrame(client.window());
    ASSERT_TRUE(frame);
    TitleBarProbe probe(service());
    struct Case {
        const char* name;
        QPoint offset;
        bool titleBar;
    };
    const int w = frame->width(), h = frame->height();
    const Case cases[] = {
        {"the frame's top row", {w / 2, 0}, true},
        {"the title bar", {w / 2, 8}, true},
        {"the band's lower edge, in the client area", {w / 2, 56}, true},
        {"just below the band", {w / 2, 57}, false},
        {"the window's body", {w / 2, h / 2}, false},
        {"the frame's left column", {0, 10}, true},
        {"left of the outer frame", {-3, 10}, false},
        {"right of the outer frame", {w + 2, 10}, false},
        {"above the outer frame", {w / 2, -3}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(probe.isTitleBar(QPointF(frame->topLeft() + c.offset)), c.titleBar);
    }
    // The same probe from outside.
    auto qvctl = [](const QPoint& p) {
        return run(QVCTL_PATH, {QStringLiteral("snap"), QStringLiteral("title-bar"), QString::number(p.x()),
                                QString::number(p.y())});
    };
    EXPECT_EQ(qvctl(frame->topLeft() + QPoint(w / 2, 8)), QStringLiteral("true\n"));
    EXPECT_EQ(qvctl(frame->topLeft() + QPoint(w / 2, h / 2)), QStringLiteral("false\n"));
}

}  // namespace
