#include <chrono>
#include <functional>
#include <optional>

#include <gtest/gtest.h>

#include "Snap/PointerMonitor.h"
#include "Snap/SnapLog.h"
#include "SnapPrinters.h"

using namespace qv;
using namespace qv::snap;
using namespace std::chrono_literals;
using Type = PointerMonitor::ButtonEvent::Type;

namespace {

const QRectF kPrimary{0, 25, 1000, 775};
const QRectF kRight{1000, 0, 800, 600};

// Sources a test drives by hand: the button and key handlers, the ticker and the clock.
struct Desk {
    PointerMonitor::ButtonHandler buttons;
    std::function<void()> escape;
    std::function<void()> onTick;
    bool refuseButtons = false;
    bool refuseEscape = false;
    int escapeInstalls = 0;
    int screenReads = 0;
    QPointF pointer;
    QList<QRectF> screens{kPrimary, kRight};
    ManualSteadyClock clock;
    /// Input the system has read and not yet handed over.
    std::function<void()> queued;

    PointerMonitor::Sources sources()
    {
        PointerMonitor::Sources s;
        s.buttons = [this](PointerMonitor::ButtonHandler h) -> std::optional<Subscription> {
            if (refuseButtons)
                return std::nullopt;
            buttons = std::move(h);
            return Subscription([this] { buttons = {}; });
        };
        s.escape = [this](std::function<void()> h) -> std::optional<Subscription> {
            ++escapeInstalls;
            if (refuseEscape)
                return std::nullopt;
            escape = std::move(h);
            return Subscription([this] { escape = {}; });
        };
        s.ticker = [this](std::function<void()> h) {
            onTick = std::move(h);
            return Subscription([this] { onTick = {}; });
        };
        s.pointer = [this] { return pointer; };
        s.screens = [this] {
            ++screenReads;
            return screens;
        };
        s.primaryHeight = [] { return qreal(800); };
        s.clock = clock.function();
        s.queued = [this] {
            if (queued)
                std::exchange(queued, {})();
        };
        return s;
    }

    void send(Type type, const QPointF& p, bool command = false)
    {
        pointer = p;
        if (buttons)
            buttons({type, p, command});
    }
    void tick()
    {
        clock.advance(50ms);
        if (onTick)
            onTick();
    }
};

double seconds(const ManualSteadyClock& clock)
{
    return std::chrono::duration<double>(clock.now().time_since_epoch()).count();
}

struct Monitored {
    Desk desk;
    bool polls = false;
    PointerMonitor monitor{desk.sources(), [this] { return polls; }};
    QStringList events;

    Monitored()
    {
        QObject::connect(&monitor, &PointerMonitor::input, &monitor,
                         [this](const PointerEvent& e, const QRectF& screen) {
                             const QString where = SnapLog::describe(screen);
                             std::visit(
                                 [&](const auto& v) {
                                     using V = std::decay_t<decltype(v)>;
                                     if constexpr (std::is_same_v<V, pointerevent::MouseDown>)
                                         events.append(QStringLiteral("down %1 %2").arg(v.point.x()).arg(where));
                                     else if constexpr (std::is_same_v<V, pointerevent::Drag>)
                                         events.append(QStringLiteral("drag %1%2 %3")
                                                           .arg(v.point.x())
                                                           .arg(v.suppressed ? QStringLiteral(" super") : QString())
                                                           .arg(where));
                                     else if constexpr (std::is_same_v<V, pointerevent::MouseUp>)
                                         events.append(QStringLiteral("up %1 %2").arg(v.point.x()).arg(where));
                                     else if constexpr (std::is_same_v<V, pointerevent::Tick>)
                                         events.append(QStringLiteral("tick %1").arg(where));
                                     else if constexpr (std::is_same_v<V, pointerevent::Hover>)
                                         events.append(QStringLiteral("hover %1 %2").arg(v.point.x()).arg(where));
                                     else
                                         events.append(QStringLiteral("cancel %1").arg(where));
                                 },
                                 e);
                         });
        monitor.start();
    }
};

TEST(PointerMonitor, APressDragAndReleaseComeWithTicksAndNoHoverWhileHeld)
{
    Monitored m;
    m.desk.tick();  // no ticker before a press
    m.desk.send(Type::leftDown, {100, 100});
    m.desk.tick();
    m.desk.send(Type::leftDragged, {110, 100});
    m.desk.send(Type::leftDragged, {1200, 100}, true);
    m.desk.tick();
    m.desk.send(Type::leftUp, {1200, 100});
    m.desk.tick();
    EXPECT_EQ(m.events,
              QStringList({"down 100 (0,25 1000x775)", "tick (0,25 1000x775)", "drag 110 (0,25 1000x775)",
                           "drag 1200 super (1000,0 800x600)", "tick (1000,0 800x600)", "up 1200 (1000,0 800x600)"}));
    EXPECT_FALSE(m.desk.onTick) << "the ticker stops at a release nobody polls after";
}

// Input read but still queued when a tick comes goes first: a drag right after the press, read late on a loaded
// machine, is never taken for a press held still.
TEST(PointerMonitor, QueuedInputGoesBeforeTheTick)
{
    Monitored m;
    m.desk.send(Type::leftDown, {100, 100});
    m.desk.queued = [&] { m.desk.send(Type::leftDragged, {120, 100}); };
    m.desk.tick();
    EXPECT_TRUE(m.events.contains(QStringLiteral("drag 120 (0,25 1000x775)")));
    EXPECT_EQ(m.events.indexOf(QStringLiteral("drag 120 (0,25 1000x775)")) + 1,
              m.events.indexOf(QStringLiteral("tick (0,25 1000x775)")))
        << m.events.join(u", ").toStdString();
}

TEST(PointerMonitor, EventsAreStampedWithTheClockWhenTheyArrive)
{
    Monitored m;
    std::vector<double> stamps;
    QObject::connect(&m.monitor, &PointerMonitor::input, &m.monitor, [&stamps](const PointerEvent& e) {
        std::visit(
            [&](const auto& v) {
                using V = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<V, pointerevent::Tick>)
                    stamps.push_back(v.now);
                else if constexpr (!std::is_same_v<V, pointerevent::Cancel>)
                    stamps.push_back(v.at);
            },
            e);
    });
    const double start = seconds(m.desk.clock);
    m.desk.send(Type::leftDown, {100, 100});
    m.desk.tick();
    m.desk.clock.advance(10ms);
    m.desk.send(Type::leftDragged, {110, 100});
    ASSERT_EQ(stamps.size(), 3u);
    EXPECT_DOUBLE_EQ(stamps[0], start);
    EXPECT_DOUBLE_EQ(stamps[1], start + 0.05);
    EXPECT_DOUBLE_EQ(stamps[2], start + 0.06);
}

TEST(PointerMonitor, EscapeCountsOnlyFromTheFirstDragToTheRelease)
{
    Monitored m;
    m.desk.send(Type::leftDown, {100, 100});
    EXPECT_EQ(m.desk.escapeInstalls, 0) << "installed lazily";
    m.desk.send(Type::leftDragged, {110, 100});
    m.desk.send(Type::leftDragged, {120, 100});
    EXPECT_EQ(m.desk.escapeInstalls, 1);
    ASSERT_TRUE(m.desk.escape);
    m.desk.escape();
    m.desk.send(Type::leftUp, {120, 100});
    EXPECT_FALSE(m.desk.escape) << "removed at the release";
    EXPECT_EQ(m.events.filter(QStringLiteral("cancel")), QStringList{"cancel (0,25 1000x775)"});

    // Polled past the release: the ticker runs on, Escape does not.
    m.polls = true;
    m.desk.send(Type::leftDown, {100, 100});
    m.desk.send(Type::leftDragged, {110, 100});
    m.desk.send(Type::leftUp, {110, 100});
    EXPECT_FALSE(m.desk.escape);
    EXPECT_TRUE(m.desk.onTick);
}

TEST(PointerMonitor, ARefusedKeyMonitorIsTriedAgainAtTheNextDrag)
{
    Monitored m;
    m.desk.refuseEscape = true;
    m.desk.send(Type::leftDown, {100, 100});
    m.desk.send(Type::leftDragged, {110, 100});
    m.desk.refuseEscape = false;
    m.desk.send(Type::leftDragged, {120, 100});
    m.desk.send(Type::leftDragged, {130, 100});
    EXPECT_EQ(m.desk.escapeInstalls, 2);
    EXPECT_TRUE(m.desk.escape);
}

TEST(PointerMonitor, AfterAReleaseHoverAndTickPairsArriveUntilPollingEnds)
{
    Monitored m;
    m.polls = true;
    m.desk.send(Type::leftDown, {100, 100});
    m.desk.send(Type::leftUp, {100, 100});
    m.events.clear();
    m.desk.pointer = {300, 200};
    m.desk.tick();
    m.desk.pointer = {1300, 200};
    m.desk.tick();  // the screen stays the one of the last button event
    m.polls = false;
    m.desk.tick();
    m.desk.tick();
    EXPECT_EQ(m.events, QStringList({"hover 300 (0,25 1000x775)", "tick (0,25 1000x775)", "hover 1300 (0,25 1000x775)",
                                     "tick (0,25 1000x775)"}));
    EXPECT_FALSE(m.desk.onTick);
}

TEST(PointerMonitor, AMonitorTheSystemRefusedStaysInertUntilStartedAgain)
{
    Desk desk;
    desk.refuseButtons = true;
    PointerMonitor monitor(desk.sources(), [] { return false; });
    monitor.start();
    EXPECT_FALSE(monitor.isStarted());
    desk.refuseButtons = false;
    monitor.start();
    EXPECT_TRUE(monitor.isStarted());
    EXPECT_TRUE(desk.buttons);
}

TEST(PointerMonitor, StopAndReleaseRemoveEveryMonitorAndTheTicker)
{
    for (const bool release : {false, true}) {
        Desk desk;
        auto monitor = std::make_unique<PointerMonitor>(desk.sources(), [] { return true; });
        monitor->start();
        desk.send(Type::leftDown, {100, 100});
        desk.send(Type::leftDragged, {110, 100});
        ASSERT_TRUE(desk.buttons && desk.escape && desk.onTick);
        if (release)
            monitor.reset();
        else
            monitor->stop();
        EXPECT_FALSE(desk.buttons || desk.escape || desk.onTick) << release;
    }
}

TEST(PointerMonitor, TheScreenListIsReadAtEachPressOnly)
{
    Monitored m;
    m.desk.send(Type::leftDown, {100, 100});
    m.desk.send(Type::leftDragged, {110, 100});
    m.desk.send(Type::leftDragged, {1100, 100});
    m.desk.send(Type::leftUp, {1100, 100});
    m.desk.send(Type::leftDown, {100, 100});
    EXPECT_EQ(m.desk.screenReads, 2);
}

TEST(PointerMonitor, TheScreenUnderAPoint)
{
    struct Case {
        QPointF point;
        QRectF screen;
    };
    const QList<QRectF> screens{kPrimary, kRight};
    // Bottom-up, a frame holds its top edge and not its bottom one, and the shared vertical edge belongs to the
    // right frame; a point on no screen takes the nearest.
    for (const Case& c :
         {Case{{10, 30}, kPrimary}, Case{{999.5, 599}, kPrimary}, Case{{1000, 300}, kRight}, Case{{1799, 0}, kRight},
          Case{{1500, 700}, kRight}, Case{{-50, 300}, kPrimary}, Case{{500, 25}, kPrimary}, Case{{500, 800}, kPrimary}})
        EXPECT_TRUE(sameRect(PointerMonitor::screenUnder(c.point, screens, 800), c.screen))
            << c.point.x() << "," << c.point.y();
    EXPECT_TRUE(sameRect(PointerMonitor::screenUnder({5, 5}, {}, 800), QRectF()));
}

}  // namespace
