#include <chrono>

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

#include <gtest/gtest.h>

#include "Common/LogCapture.h"

#include "QuorvelleUI/OwnPresses.h"

using namespace qv;
using namespace qv::ui;
using namespace std::chrono_literals;

namespace {

void sendPress(QWidget& widget, const QPointF& global)
{
    QMouseEvent event(QEvent::MouseButtonPress, global - QPointF(widget.geometry().topLeft()), global, Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&widget, &event);
}

TEST(OwnPressesTest, APressIsOwnWhereAWindowStandsOrWhereQtDeliveredItThen)
{
    // The offscreen platform says it cannot raise or shape a window; the widget keeps its mask all the same.
    test::LogCapture platformNotes;
    OwnPresses judge;
    QWidget panel(nullptr, Qt::Tool | Qt::FramelessWindowHint);
    panel.setGeometry(100, 100, 200, 100);
    panel.show();
    const QPointF inside(150, 150);
    const auto now = SteadyClock::now();
    EXPECT_TRUE(judge.isOwn(inside, now));
    EXPECT_FALSE(judge.isOwn({50, 50}, now));

    // Outside its shape a press goes to the window below.
    panel.setMask(QRegion(0, 0, 40, 40));
    EXPECT_FALSE(judge.isOwn(inside, now));
    EXPECT_TRUE(judge.isOwn({110, 110}, now));
    panel.clearMask();

    // The press Qt delivered moved the panel away before the listener's copy was judged.
    sendPress(panel, inside);
    panel.move(600, 600);
    struct Case {
        const char* name;
        QPointF at;
        SteadyClock::duration readBefore;
        bool own;
    };
    const Case cases[] = {
        {"the same press, read a moment before", inside, 5ms, true},
        {"a pixel apart", inside + QPointF(1, 1), 0ms, true},
        {"elsewhere", inside + QPointF(10, 0), 0ms, false},
        {"at that point, long before", inside, 5s, false},
    };
    const auto delivered = SteadyClock::now();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(judge.isOwn(c.at, delivered - c.readBefore), c.own);
    }
    panel.hide();
    EXPECT_FALSE(judge.isOwn({650, 650}, delivered + 5s)) << "a hidden window takes no press";
}

}  // namespace
