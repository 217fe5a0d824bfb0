#include <chrono>
#include <optional>

#include <gtest/gtest.h>

#include "Snap/ZoomButtonWatcher.h"
#include "WindowKit/FakeWindowService.h"
#include "WindowKit/ManualDelayScheduler.h"

using namespace qv::snap;
using namespace std::chrono_literals;
using qv::windowkit::FakeWindowService;
using qv::windowkit::ManualDelayScheduler;
using qv::windowkit::WindowHandle;

namespace {

// A window whose top third runs from y 100 to 200, with its zoom button near the top-left corner.
const QRectF kWatchedFrame{100, 100, 600, 300};
const QRectF kButton{160, 106, 14, 14};
const QPointF kOnButton{165, 110};
const QPointF kElsewhereOnButton{170, 115};
const QPointF kTopThird{400, 150};
const QPointF kLowerTwoThirds{400, 250};
const QPointF kOutside{50, 50};

class ZoomButtonWatcherTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_window = m_windows.addWindow({.frame = kWatchedFrame});
        m_windows.setZoomButtonFrame(kButton, m_window);
        QObject::connect(&m_watcher, &ZoomButtonWatcher::hovered, &m_watcher,
                         [this](const WindowHandle& window, const QRectF& frame) {
                             m_reports.append({window, frame});
                         });
        m_watcher.start();
    }

    /// The pointer as the installed monitor sees it.
    void move(const QPointF& point)
    {
        ASSERT_TRUE(m_handler) << "no monitor installed";
        m_handler(point);
    }

    ZoomButtonWatcher::Installer installer()
    {
        return [this](ZoomButtonWatcher::MoveHandler handler) -> std::optional<qv::Subscription> {
            ++m_installs;
            m_handler = std::move(handler);
            return qv::Subscription([this] { m_handler = nullptr; });
        };
    }

    FakeWindowService m_windows;
    ManualDelayScheduler m_scheduler;
    ZoomButtonWatcher::MoveHandler m_handler;
    int m_installs = 0;
    ZoomButtonWatcher m_watcher{m_windows, m_scheduler, ZoomButtonWatcher::defaultDwell, installer()};
    WindowHandle m_window;
    QList<std::pair<WindowHandle, QRectF>> m_reports;
};

TEST_F(ZoomButtonWatcherTest, ReportsAButtonOnceTheDwellHasPassedAndOnlyOncePerVisit)
{
    struct Step {
        std::optional<QPointF> move;
        std::chrono::milliseconds wait{0};
    };
    struct Case {
        const char* name;
        QList<Step> steps;
        qsizetype reports;
    };
    QList<Step> continuous;
    for (int i = 0; i < 10; ++i)
        continuous.append({QPointF(162 + i, 110), 100ms});
    const Case cases[] = {
        {"moving continuously over the top third never fires", continuous, 0},
        {"resting on the button for the dwell reports it", {{kOnButton, 150ms}}, 1},
        {"resting just short of the dwell reports nothing", {{kOnButton, 149ms}}, 0},
        {"resting again on the same button reports nothing more",
         {{kOnButton, 150ms}, {kElsewhereOnButton, 150ms}, {kOnButton, 1000ms}},
         1},
        {"leaving the button and resting on it again reports it again",
         {{kOnButton, 150ms}, {kTopThird, 150ms}, {kOnButton, 150ms}},
         2},
        {"resting in the top third off the button reports nothing", {{kTopThird, 1000ms}}, 0},
        {"the lower two thirds cancel a pending dwell", {{kOnButton, 100ms}, {kLowerTwoThirds, 1000ms}}, 0},
        {"leaving every window cancels a pending dwell", {{kOnButton, 100ms}, {kOutside, 1000ms}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_watcher.stop();
        m_watcher.start();
        m_reports.clear();
        for (const Step& step : c.steps) {
            if (step.move)
                move(*step.move);
            m_scheduler.advance(step.wait);
        }
        EXPECT_EQ(m_reports.size(), c.reports);
    }
}

TEST_F(ZoomButtonWatcherTest, ReportsTheWindowAndItsFrame)
{
    move(kOnButton);
    m_scheduler.advance(ZoomButtonWatcher::defaultDwell);
    ASSERT_EQ(m_reports.size(), 1);
    EXPECT_EQ(m_reports[0].first, m_window);
    EXPECT_EQ(m_reports[0].second, kWatchedFrame);
}

TEST_F(ZoomButtonWatcherTest, WaitsOnlyInTheTopThirdWithBothEdgesIncluded)
{
    struct Case {
        const char* name;
        QPointF point;
        bool waits;
    };
    const Case cases[] = {
        {"the window's top edge", {400, 100}, true},
        {"the top third's lower edge", {400, 200}, true},
        {"just below the top third", {400, 200.5}, false},
        {"above the window", {400, 99.5}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        move(c.point);
        EXPECT_EQ(m_scheduler.pendingCount(), c.waits ? 1 : 0);
    }
}

TEST_F(ZoomButtonWatcherTest, AWindowInFrontHidesTheButtonBehindIt)
{
    // The front window has no zoom button; its top third covers the back window's button.
    m_windows.addWindow({.frame = QRectF(150, 90, 300, 300)});
    move(kOnButton);
    m_scheduler.advance(1000ms);
    EXPECT_TRUE(m_reports.isEmpty());
}

TEST_F(ZoomButtonWatcherTest, StoppingEndsTheMonitorAndThePendingDwell)
{
    move(kOnButton);
    ASSERT_EQ(m_scheduler.pendingCount(), 1);
    m_watcher.stop();
    EXPECT_FALSE(m_handler) << "the monitor is still installed";
    EXPECT_EQ(m_scheduler.pendingCount(), 0);
    m_watcher.start();
    m_watcher.start();
    EXPECT_EQ(m_installs, 2) << "a running watcher installed a second monitor";
}

TEST(ZoomButtonWatcherStartTest, ARefusedMonitorLeavesTheWatcherIdle)
{
    FakeWindowService windows;
    ManualDelayScheduler scheduler;
    int installs = 0;
    ZoomButtonWatcher watcher(windows, scheduler, ZoomButtonWatcher::defaultDwell,
                              [&installs](ZoomButtonWatcher::MoveHandler) -> std::optional<qv::Subscription> {
                                  ++installs;
                                  return std::nullopt;
                              });
    watcher.start();
    // Nothing was installed, so the next start asks again.
    watcher.start();
    EXPECT_EQ(installs, 2);
}

TEST(ZoomButtonWatcherStartTest, HoveredWindowIsTheFirstCandidateHoldingThePoint)
{
    const WindowHandle a(1, 10, 1), b(2, 20, 2);
    const QList<ZoomButtonWatcher::Candidate> candidates{{a, QRectF(0, 0, 10, 10)}, {b, QRectF(5, 5, 10, 10)}};
    EXPECT_EQ(ZoomButtonWatcher::hoveredWindow({7, 7}, candidates), a);
    EXPECT_EQ(ZoomButtonWatcher::hoveredWindow({12, 12}, candidates), b);
    EXPECT_FALSE(ZoomButtonWatcher::hoveredWindow({10, 2}, candidates));
}

}  // namespace
