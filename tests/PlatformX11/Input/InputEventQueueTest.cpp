#include <gtest/gtest.h>

#include "PlatformX11/Input/InputEventQueue.h"

using namespace qv::platform;

namespace {

GlobalPointerEvent motion(qreal x)
{
    return {GlobalPointerEvent::Kind::motion, 0, QPointF(x, 0), 0};
}

GlobalPointerEvent press(qreal x)
{
    return {GlobalPointerEvent::Kind::press, 1, QPointF(x, 0), 0};
}

GlobalPointerEvent release(qreal x)
{
    return {GlobalPointerEvent::Kind::release, 1, QPointF(x, 0), 0x100};
}

TEST(InputEventQueueTest, CoalescesOnlyUnsentMotionAtTheTail)
{
    struct Case {
        const char* name;
        std::vector<InputItem> pushed;
        std::deque<InputItem> taken;
    };
    const Case cases[] = {
        {"a run of motion keeps its latest sample", {motion(1), motion(2), motion(3)}, {motion(3)}},
        {"a press ends a run", {motion(1), press(2), motion(3), motion(4)}, {motion(1), press(2), motion(4)}},
        {"a press and release keep their order around motion",
         {press(1), motion(2), release(3), motion(4)},
         {press(1), motion(2), release(3), motion(4)}},
        {"presses never merge", {press(1), press(2)}, {press(1), press(2)}},
        {"Escape between motion keeps both samples",
         {motion(1), EscapePress{}, motion(2)},
         {motion(1), EscapePress{}, motion(2)}},
        {"a key selection answer is kept in order",
         {RawKeySelection{true}, motion(1), RawKeySelection{false}},
         {RawKeySelection{true}, motion(1), RawKeySelection{false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InputEventQueue queue;
        for (const InputItem& item : c.pushed)
            queue.push(item);
        EXPECT_EQ(queue.take(), c.taken);
        EXPECT_TRUE(queue.take().empty());
    }
}

TEST(InputEventQueueTest, AsksForATakeOnlyWhenItStopsBeingEmpty)
{
    InputEventQueue queue;
    EXPECT_TRUE(queue.push(motion(1)));
    EXPECT_FALSE(queue.push(motion(2)));
    EXPECT_FALSE(queue.push(press(2)));
    (void)queue.take();
    // A motion after a take is a new sample, never merged into one already handed out.
    EXPECT_TRUE(queue.push(motion(3)));
    EXPECT_EQ(queue.take(), std::deque<InputItem>{motion(3)});
}

}  // namespace
