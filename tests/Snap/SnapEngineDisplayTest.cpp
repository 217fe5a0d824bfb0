// The snap engine over the X11 window service: a release asks the window manager for the snap and returns; the snap
// is reported once the window manager confirmed it.

#include <algorithm>

#include <optional>

#include <QList>

#include <gtest/gtest.h>

#include "Snap/MissionControlDetector.h"
#include "Snap/RecordingSnapDoubles.h"
#include "Snap/SnapEngine.h"
#include "WindowKit/ManualDelayScheduler.h"
#include "WindowKitX11/ScreenFrames.h"
#include "WindowKitX11/X11TestSupport.h"
#include "WindowKitX11/X11WindowService.h"

using namespace qv::snap;
using namespace qv::windowkit::test;
using qv::windowkit::WindowHandle;

namespace {

class SnapEngineDisplayTest : public X11Test {
protected:
    void SetUp() override
    {
        X11Test::SetUp();
        // The deadline never passes: only the window manager's answer ends a move.
        if (m_service)
            m_service->setDelayScheduler(m_deadlines);
    }

    qv::windowkit::ManualDelayScheduler m_deadlines;
};

TEST_F(SnapEngineDisplayTest, AReleaseAtTheLeftEdgeReturnsAtOnceAndTheSnapIsReportedOnTheWindowManagersAnswer)
{
    TestClient client({QStringLiteral("--title"), QStringLiteral("engine"), QStringLiteral("--geometry"),
                       QStringLiteral("400x300+500+300")});
    ASSERT_TRUE(client.waitUntilManaged());
    const auto info = find(service().windows(), client.window());
    ASSERT_TRUE(info);
    const WindowHandle window = info->handle;
    const QRectF screen = qv::windowkit::ScreenFrames::usable(service()).value(0);
    ASSERT_FALSE(screen.isEmpty());

    QStringList calls;
    RecordingPanel panel(calls);
    MissionControlDetector missionControl;
    ScriptedTitleBar titleBar(calls);
    SnapEngine engine(service(), SnapSettings(), panel, nullptr, missionControl, titleBar);
    struct Report {
        WindowHandle window;
        EdgeTarget target;
        bool holds;
    };
    QList<Report> edgeSnapped;
    QObject::connect(&engine, &SnapEngine::edgeSnapped, &engine,
                     [&](const WindowHandle& w, EdgeTarget target, const QRectF&, bool holds) {
                         edgeSnapped.append({w, target, holds});
                     });

    // The drag, with the window carried by the window manager as the pointer goes.
    const auto start = service().frame(window);
    ASSERT_TRUE(start);
    QPointF p(start->center().x(), start->top() + 10);
    double t = 1;
    engine.handle(pointerevent::MouseDown{p, t}, screen);
    for (int i = 0; i < 8; ++i) {
        const QPointF next(std::max(p.x() - 100, screen.left() + 2), p.y());
        const auto frame = service().frame(window);
        ASSERT_TRUE(frame);
        (void)service().setFrame(frame->translated(next - p), window);
        p = next;
        t += 0.01;
        engine.handle(pointerevent::Drag{p, t, false}, screen);
    }
    engine.handle(pointerevent::MouseUp{p, t + 0.01}, screen);

    EXPECT_TRUE(edgeSnapped.isEmpty()) << "the release returned before the window manager answered";
    EXPECT_EQ(service().pendingMoveCount(), 1);
    EXPECT_FALSE(engine.lastSnappedFrame());
    ASSERT_TRUE(waitUntil([&] { return !edgeSnapped.isEmpty(); }));
    ASSERT_EQ(edgeSnapped.size(), 1);
    EXPECT_EQ(edgeSnapped[0].window, window);
    EXPECT_EQ(edgeSnapped[0].target, EdgeTarget::left);
    EXPECT_TRUE(edgeSnapped[0].holds) << "the window took the left half";
    const auto taken = xwininfoFrame(client.window());
    ASSERT_TRUE(taken);
    EXPECT_EQ(engine.lastSnappedFrame(), QRectF(*taken)) << "the frame the window manager granted";
    EXPECT_EQ(service().pendingMoveCount(), 0);
}

}  // namespace
