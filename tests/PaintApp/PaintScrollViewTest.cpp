#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

#include <QApplication>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPointingDevice>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include "PaintApp/PaintScrollView.h"
#include "PaintApp/RulerView.h"

using qv::ModifierCombo;
using qv::paintapp::PaintScrollView;
using qv::paintapp::RulerView;

namespace {

/// A scroll view over a large plain document, inside a holder at an odd offset of its window, driven by
/// synthesized events at the process's scale factor. No layout: size constraints of a window are not for the
/// offscreen platform.
class PaintScrollViewTest : public testing::Test {
protected:
    void SetUp() override
    {
        window.resize(420, 330);
        holder = new QWidget(&window);
        holder->setGeometry(3, 7, 410, 318);
        view = new PaintScrollView(holder);
        view->setGeometry(0, 11, 410, 307);
        document = new QWidget;
        document->resize(2000, 1500);
        view->setWidget(document);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    struct Wheel {
        Qt::KeyboardModifiers modifiers;
        QPoint pixels;
        QPoint angle;
        Qt::ScrollPhase phase = Qt::NoScrollPhase;
    };
    /// Sends a wheel event at a point of the viewport. Qt passes only the system's wheel events on from a child,
    /// so a synthesized one goes to the viewport itself.
    void wheel(const Wheel& w, QPoint at = QPoint(40, 30))
    {
        const QPointF global = view->viewport()->mapToGlobal(QPointF(at));
        QWheelEvent event(QPointF(at), global, w.pixels, w.angle, Qt::NoButton, w.modifiers, w.phase, false);
        QApplication::sendEvent(view->viewport(), &event);
    }
    void pinch(Qt::NativeGestureType type, double value, QPoint at = QPoint(40, 30))
    {
        const QPointF global = view->viewport()->mapToGlobal(QPointF(at));
        QNativeGestureEvent event(type, QPointingDevice::primaryPointingDevice(), 2, document->mapFromGlobal(global),
                                  global, global, value, QPointF(), 1);
        QApplication::sendEvent(document, &event);
    }
    QPoint scrolled() const { return {view->horizontalScrollBar()->value(), view->verticalScrollBar()->value()}; }

    QWidget window;
    QWidget* holder = nullptr;
    PaintScrollView* view = nullptr;
    QWidget* document = nullptr;
};

// Zoom steps from the wheel: precise deltas add up in units of 12, a notched wheel gives one step per event,
// momentum is swallowed, and the remainder starts afresh with each gesture and with every scrolling event.
TEST_F(PaintScrollViewTest, WheelZoomsInWholeStepsWithTheModifier)
{
    const Qt::KeyboardModifiers meta = Qt::MetaModifier;
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    const Qt::KeyboardModifiers alt = Qt::AltModifier;
    const Qt::KeyboardModifiers shiftAlt = Qt::ShiftModifier | Qt::AltModifier;
    struct Case {
        const char* name;
        ModifierCombo zoomModifier;
        QList<Wheel> events;
        QList<int> steps;
        bool scrolls;
    };
    const Case cases[] = {
        {"remainder carries",
         ModifierCombo::command,
         {{meta, {0, 30}, {}, Qt::ScrollBegin}, {meta, {0, 6}, {}, Qt::ScrollUpdate}},
         {2, 1},
         false},
        {"zooming out", ModifierCombo::command, {{meta, {0, -25}, {}, Qt::ScrollUpdate}}, {-2}, false},
        {"scrolling clears the remainder",
         ModifierCombo::command,
         {{meta, {0, 18}, {}, Qt::ScrollUpdate},
          {alt, {-24, -24}, {-120, -120}, Qt::ScrollUpdate},
          {meta, {0, 6}, {}, Qt::ScrollUpdate}},
         {1},
         true},
        {"a new gesture clears the remainder",
         ModifierCombo::command,
         {{meta, {0, 18}, {}, Qt::ScrollUpdate}, {meta, {0, 6}, {}, Qt::ScrollBegin}},
         {1},
         false},
        {"the end clears the remainder",
         ModifierCombo::command,
         {{meta, {0, 18}, {}, Qt::ScrollEnd}, {meta, {0, 6}, {}, Qt::ScrollUpdate}},
         {1},
         false},
        {"momentum neither zooms nor scrolls",
         ModifierCombo::command,
         {{meta, {0, -60}, {}, Qt::ScrollMomentum}, {meta, {0, 30}, {}, Qt::ScrollMomentum}},
         {},
         false},
        {"notched wheel",
         ModifierCombo::command,
         {{meta, {}, {0, 120}}, {meta, {}, {0, -360}}, {meta, {}, {0, 0}}, {meta, {}, {0, 15}}},
         {1, -1, 1},
         false},
        {"control alone whatever the modifier",
         ModifierCombo{ModifierCombo::shift, ModifierCombo::option},
         {{ctrl, {0, 24}, {}, Qt::ScrollUpdate}},
         {2},
         false},
        {"command alone whatever the modifier",
         ModifierCombo{ModifierCombo::shift, ModifierCombo::option},
         {{meta, {}, {0, -120}}},
         {-1},
         false},
        {"the chosen modifier",
         ModifierCombo{ModifierCombo::shift, ModifierCombo::option},
         {{shiftAlt, {}, {0, 120}}},
         {1},
         false},
        {"part of the modifier scrolls",
         ModifierCombo{ModifierCombo::shift, ModifierCombo::option},
         {{Qt::ShiftModifier, {-24, -24}, {-120, -120}}},
         {},
         true},
        {"command and shift scroll",
         ModifierCombo::command,
         {{meta | Qt::ShiftModifier, {-24, -24}, {-120, -120}}},
         {},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        view->setZoomModifier(c.zoomModifier);
        view->horizontalScrollBar()->setValue(100);
        view->verticalScrollBar()->setValue(100);
        const QPoint before = scrolled();
        QList<int> steps;
        const auto connection =
            QObject::connect(view, &PaintScrollView::zoomStepsRequested, [&](int n, QPointF) { steps.append(n); });
        for (const Wheel& w : c.events)
            wheel(w);
        QObject::disconnect(connection);
        EXPECT_EQ(steps, c.steps);
        EXPECT_EQ(scrolled() != before, c.scrolls);
        // A zooming gesture that ended leaves nothing behind for the next one.
        wheel({Qt::MetaModifier, {0, 6}, {}, Qt::ScrollEnd});
    }
}

// The point goes out in the document's coordinates, wherever the view is scrolled.
TEST_F(PaintScrollViewTest, StepsComeWithThePointerInTheDocument)
{
    view->horizontalScrollBar()->setValue(301);
    view->verticalScrollBar()->setValue(157);
    QSignalSpy spy(view, &PaintScrollView::zoomStepsRequested);
    const QPoint at(25, 35);
    wheel({Qt::MetaModifier, {}, {0, 120}}, at);
    pinch(Qt::ZoomNativeGesture, 0.5, at);
    ASSERT_EQ(spy.size(), 2);
    const QPointF expected = document->mapFrom(view->viewport(), QPointF(at));
    for (const auto& call : spy)
        EXPECT_EQ(call.at(1).toPointF(), expected);
    // The document does not lie where the scroll bars alone would put it by more than the grid's rounding.
    EXPECT_LE((expected - QPointF(at) - QPointF(301, 157)).manhattanLength(), 8);
}

// Pinches zoom whatever modifiers are held, one step per 0.25, and each gesture starts from nothing.
TEST_F(PaintScrollViewTest, PinchAddsUpWithinAGesture)
{
    QList<int> steps;
    QObject::connect(view, &PaintScrollView::zoomStepsRequested, [&](int n, QPointF) { steps.append(n); });
    pinch(Qt::BeginNativeGesture, 0);
    pinch(Qt::ZoomNativeGesture, 0.2);
    EXPECT_TRUE(steps.isEmpty());
    pinch(Qt::ZoomNativeGesture, 0.1);
    EXPECT_EQ(steps, QList<int>{1});
    pinch(Qt::ZoomNativeGesture, -0.6);
    EXPECT_EQ(steps, (QList<int>{1, -2}));
    pinch(Qt::EndNativeGesture, 0);
    pinch(Qt::BeginNativeGesture, 0);
    pinch(Qt::ZoomNativeGesture, 0.2);
    EXPECT_EQ(steps, (QList<int>{1, -2}));
    pinch(Qt::ZoomNativeGesture, 0.3);
    EXPECT_EQ(steps, (QList<int>{1, -2, 2}));
}

// A press outside the document and the next release make one click, named by the press's button.
TEST_F(PaintScrollViewTest, BackgroundClicksPairPressAndRelease)
{
    document->resize(60, 40);
    QCoreApplication::processEvents();
    struct Step {
        QEvent::Type type;
        Qt::MouseButton button;
    };
    struct Case {
        const char* name;
        QList<Step> steps;
        QList<bool> clicks;
    };
    const QEvent::Type press = QEvent::MouseButtonPress;
    const QEvent::Type release = QEvent::MouseButtonRelease;
    const Case cases[] = {
        {"primary", {{press, Qt::LeftButton}, {release, Qt::LeftButton}}, {false}},
        {"secondary press, primary release", {{press, Qt::RightButton}, {release, Qt::LeftButton}}, {true}},
        {"release alone", {{release, Qt::LeftButton}}, {}},
        {"second release", {{press, Qt::LeftButton}, {release, Qt::LeftButton}, {release, Qt::RightButton}}, {false}},
        {"middle button", {{press, Qt::MiddleButton}, {release, Qt::MiddleButton}}, {}},
    };
    const QPointF outside(300, 200);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QList<bool> clicks;
        const auto connection = QObject::connect(view, &PaintScrollView::backgroundClicked,
                                                 [&](bool secondary) { clicks.append(secondary); });
        for (const Step& s : c.steps) {
            QMouseEvent event(s.type, outside, view->viewport()->mapToGlobal(outside), s.button,
                              s.type == press ? Qt::MouseButtons(s.button) : Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(view->viewport(), &event);
        }
        QObject::disconnect(connection);
        EXPECT_EQ(clicks, c.clicks);
    }
}

// Wherever it is scrolled to and however its window lays it out, the document's top-left falls on a whole
// device pixel of the window.
TEST_F(PaintScrollViewTest, DocumentLiesOnTheDeviceGrid)
{
    const double scale = document->devicePixelRatioF();
    const auto onGrid = [&] {
        const QPoint inWindow = document->mapTo(&window, QPoint());
        return std::abs(inWindow.x() * scale - std::round(inWindow.x() * scale)) < 1e-6
               && std::abs(inWindow.y() * scale - std::round(inWindow.y() * scale)) < 1e-6;
    };
    for (int value = 0; value < 24; ++value) {
        SCOPED_TRACE(value);
        view->horizontalScrollBar()->setValue(value);
        view->verticalScrollBar()->setValue(value * 3 + 1);
        EXPECT_TRUE(onGrid());
        // Whatever the grid takes from the scroll position stays below one device-grid step.
        EXPECT_LT(std::abs(document->pos().x() + value), 1 + int(std::ceil(scale)));
    }
    // The view moving within its holder, and the holder within the window.
    for (int offset = 8; offset < 16; ++offset) {
        SCOPED_TRACE(offset);
        view->move(offset / 2, offset);
        EXPECT_TRUE(onGrid());
        holder->move(offset, offset / 3);
        EXPECT_TRUE(onGrid());
    }
    document->resize(50, 50);
    EXPECT_TRUE(onGrid());
}

// The rulers take the viewport's margins while shown and follow the viewport as scroll bars come and go.
TEST_F(PaintScrollViewTest, RulersSitInTheViewportMargins)
{
    auto* horizontal = new RulerView(Qt::Horizontal);
    auto* vertical = new RulerView(Qt::Vertical);
    view->setRulers(horizontal, vertical);
    struct Case {
        const char* name;
        bool shown;
        QSize document;
        QSize view;
    };
    const Case cases[] = {
        {"shown, scroll bars", true, {2000, 1500}, {410, 307}},
        {"shown, no scroll bars", true, {50, 40}, {410, 307}},
        {"hidden", false, {2000, 1500}, {410, 307}},
        {"shown again", true, {2000, 40}, {410, 307}},
        {"view resized", true, {2000, 40}, {300, 200}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        view->setRulersVisible(c.shown);
        document->resize(c.document);
        view->resize(c.view);
        QCoreApplication::processEvents();
        const QRect port = view->viewport()->geometry();
        EXPECT_EQ(port.topLeft(), c.shown ? QPoint(18, 18) : QPoint(0, 0));
        EXPECT_EQ(horizontal->isVisible(), c.shown);
        EXPECT_EQ(vertical->isVisible(), c.shown);
        if (!c.shown)
            continue;
        EXPECT_EQ(horizontal->geometry(), QRect(port.left(), 0, port.width(), 18));
        EXPECT_EQ(vertical->geometry(), QRect(0, port.top(), 18, port.height()));
    }
}

TEST(PaintScrollViewGridTest, NearestWholeCoordinateOnTheGrid)
{
    struct Case {
        int logical;
        double scale;
        int expected;
    };
    const Case cases[] = {
        {7, 1, 7},
        {5, 2, 5},
        {-3, 2, -3},
        {1, 1.5, 2},
        {3, 1.5, 4},
        {-1, 1.5, -2},
        {4, 1.5, 4},
        {1, 1.25, 0},
        {2, 1.25, 4},
        {3, 1.25, 4},
        {3, 0, 3},
        {3, -2, 3},
        {3, std::numeric_limits<double>::quiet_NaN(), 3},
        {3, std::numeric_limits<double>::infinity(), 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.logical << " at " << c.scale);
        EXPECT_EQ(PaintScrollView::gridCoordinate(c.logical, c.scale), c.expected);
    }
}

}  // namespace
