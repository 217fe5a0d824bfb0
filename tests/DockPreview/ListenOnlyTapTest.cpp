// The listen-only tap over the global input listener; the pointer is moved and clicked with xdotool.
#include <limits>
#include <memory>

#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

#include "Common/LogCapture.h"
#include "Common/TypedKeys.h"
#include "DockPreview/ClickCounter.h"
#include "DockPreview/ListenOnlyTap.h"
#include "DockPreview/ModuleClock.h"
#include "PlatformX11/Input/GlobalInputListener.h"

namespace qv::dockpreview {
namespace {

constexpr int kTapWaitMs = 10'000;

ClickCounter::Settings clicks(double interval, qreal distance = 5)
{
    return {[interval] { return interval; }, [distance] { return distance; }};
}

TEST(ClickCounterTest, Runs)
{
    struct Press {
        double time;
        QPointF at;
        int count;
    };
    struct Case {
        const char* name;
        double interval;
        QList<Press> presses;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {"double and triple", 0.5, {{1, {10, 10}, 1}, {1.2, {10, 10}, 2}, {1.4, {12, 8}, 3}, {1.6, {9, 12}, 4}}},
        {"too late starts again", 0.5, {{1, {10, 10}, 1}, {1.5, {10, 10}, 1}, {1.9, {10, 10}, 2}}},
        {"too far starts again", 0.5, {{1, {10, 10}, 1}, {1.1, {16, 10}, 1}, {1.2, {16, 16}, 1}, {1.3, {16, 16}, 2}}},
        {"zero interval: every press is single", 0, {{1, {10, 10}, 1}, {1, {10, 10}, 1}, {1.1, {10, 10}, 1}}},
        {"a clock going backwards starts again", 0.5, {{2, {10, 10}, 1}, {1.9, {10, 10}, 1}}},
        {"a time that is not a number starts again", 0.5, {{1, {10, 10}, 1}, {nan, {10, 10}, 1}, {1.1, {10, 10}, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClickCounter counter(clicks(c.interval));
        for (const Press& p : c.presses)
            EXPECT_EQ(counter.press(p.time, p.at), p.count) << p.time;
    }
}

using qv::test::xdotoolOrFail;

class ListenOnlyTapTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            GTEST_SKIP() << "runs inside scripts/test-session";
        m_listener = std::make_unique<platform::GlobalInputListener>(windowkit::PixelScale(1.0));
        ASSERT_TRUE(m_listener->isAvailable());
    }

    std::unique_ptr<ListenOnlyTap> tap(QList<InputEvent>& into, ClickCounter::Settings settings,
                                       quint64 mask = EventMask::leftMouseDown | EventMask::mouseMoved)
    {
        return ListenOnlyTap::create(
            mask, [&into](const InputEvent& e) { into.append(e); }, *m_listener, std::move(settings));
    }

    static QList<InputEvent> presses(const QList<InputEvent>& events)
    {
        QList<InputEvent> result;
        for (const InputEvent& e : events)
            if (e.type == InputEvent::Type::leftMouseDown)
                result.append(e);
        return result;
    }

    static bool waitForPresses(const QList<InputEvent>& events, qsizetype count)
    {
        return QTest::qWaitFor([&] { return presses(events).size() >= count; }, kTapWaitMs);
    }

    std::unique_ptr<platform::GlobalInputListener> m_listener;
};

TEST_F(ListenOnlyTapTest, MotionAndLeftClicksArriveInOrderWithTheirPositions)
{
    QList<InputEvent> events;
    const double before = ModuleClock::now();
    auto t = tap(events, clicks(0));
    ASSERT_TRUE(t);
    // A warp places the pointer without raising input; a relative move is input (perhaps accelerated, so its end
    // is read from the press that follows).
    xdotoolOrFail({QStringLiteral("mousemove"), QStringLiteral("100"), QStringLiteral("200"), QStringLiteral("click"),
                   QStringLiteral("1"), QStringLiteral("mousemove_relative"), QStringLiteral("--"),
                   QStringLiteral("50"), QStringLiteral("30"), QStringLiteral("click"), QStringLiteral("1")});
    ASSERT_TRUE(waitForPresses(events, 2));
    const QList<InputEvent> clicked = presses(events);
    EXPECT_EQ(clicked[0].position, QPointF(100, 200));
    EXPECT_GT(clicked[1].position.x(), 100);
    EXPECT_GT(clicked[1].position.y(), 200);
    // The motion to the second place lies between the two presses, and every time stamp follows the one before.
    const qsizetype first = events.indexOf(clicked[0]);
    const qsizetype second = events.indexOf(clicked[1]);
    const bool movedBetween = std::any_of(events.cbegin() + first, events.cbegin() + second, [&](const InputEvent& e) {
        return e.type == InputEvent::Type::mouseMoved && e.position == clicked[1].position;
    });
    QStringList seen;
    for (const InputEvent& e : std::as_const(events))
        seen << QStringLiteral("%1@%2,%3").arg(int(e.type)).arg(e.position.x()).arg(e.position.y());
    EXPECT_TRUE(movedBetween) << seen.join(u' ').toStdString();
    double last = before;
    for (const InputEvent& e : std::as_const(events)) {
        EXPECT_GE(e.timestamp, last);
        last = e.timestamp;
    }
    EXPECT_LE(last, ModuleClock::now());
}

TEST_F(ListenOnlyTapTest, CountsClicksFromTheIntervalAndDistance)
{
    struct Case {
        const char* name;
        double interval;
        QStringList actions;
        QList<int> counts;
    };
    const Case cases[] = {
        {"a double click", 3600, {"mousemove", "400", "400", "click", "--repeat", "2", "1"}, {1, 2}},
        {"a triple click", 3600, {"mousemove", "400", "400", "click", "--repeat", "3", "1"}, {1, 2, 3}},
        {"the second click farther away",
         3600,
         {"mousemove", "400", "400", "click", "1", "mousemove", "460", "400", "click", "1"},
         {1, 1}},
        {"a zero interval", 0, {"mousemove", "400", "400", "click", "--repeat", "3", "1"}, {1, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QList<InputEvent> events;
        auto t = tap(events, clicks(c.interval, 5), EventMask::leftMouseDown);
        ASSERT_TRUE(t);
        xdotoolOrFail(c.actions);
        ASSERT_TRUE(waitForPresses(events, c.counts.size()));
        QList<int> counts;
        for (const InputEvent& e : presses(events))
            counts.append(e.clickCount);
        EXPECT_EQ(counts, c.counts);
        EXPECT_EQ(events.size(), c.counts.size()) << "motion was not asked for";
    }
}

TEST_F(ListenOnlyTapTest, OtherButtonsAreNotDelivered)
{
    QList<InputEvent> events;
    auto t = tap(events, clicks(0), EventMask::leftMouseDown);
    ASSERT_TRUE(t);
    // The left click last: once it is in, the others would have been too.
    xdotoolOrFail({QStringLiteral("mousemove"), QStringLiteral("500"), QStringLiteral("500"), QStringLiteral("click"),
                   QStringLiteral("3"), QStringLiteral("click"), QStringLiteral("2"), QStringLiteral("click"),
                   QStringLiteral("1")});
    ASSERT_TRUE(waitForPresses(events, 1));
    EXPECT_EQ(events.size(), 1);
}

TEST_F(ListenOnlyTapTest, InvalidatedTwiceAndReleasedIsHarmless)
{
    QList<InputEvent> events;
    QList<InputEvent> witness;
    auto t = tap(events, clicks(0), EventMask::leftMouseDown);
    auto w = tap(witness, clicks(0), EventMask::leftMouseDown);
    ASSERT_TRUE(t && w);
    t->invalidate();
    EXPECT_FALSE(t->isValid());
    t->invalidate();
    xdotoolOrFail({QStringLiteral("mousemove"), QStringLiteral("600"), QStringLiteral("300"), QStringLiteral("click"),
                   QStringLiteral("1")});
    ASSERT_TRUE(waitForPresses(witness, 1));
    EXPECT_TRUE(events.isEmpty());
    t.reset();
    EXPECT_TRUE(w->isValid());
}

TEST(ListenOnlyTapCreationTest, AListenerThatCannotStartMakesCreationFail)
{
    qv::test::LogCapture capture;
    platform::GlobalInputListener listener(windowkit::PixelScale(1.0), QByteArrayLiteral(":987654"));
    ASSERT_FALSE(listener.isAvailable());
    bool called = false;
    EXPECT_FALSE(ListenOnlyTap::create(
        EventMask::leftMouseDown | EventMask::mouseMoved | EventMask::keyDown,
        [&](const InputEvent&) { called = true; }, listener));
    EXPECT_FALSE(called);
}

}  // namespace
}  // namespace qv::dockpreview
