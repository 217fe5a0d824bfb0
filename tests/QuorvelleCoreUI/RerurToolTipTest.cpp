#include <QApplication>
#include <QCursor>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include "QuorvelleCoreUI/CursorImage.h"
#include "QuorvelleCoreUI/RerurToolTip.h"
#include "QuorvelleCoreUI/RerurToolTipController.h"
#include "QuorvelleCoreUI/RerurToolTipPresenter.h"

using namespace qv;
using namespace std::chrono_literals;

namespace {

// Real pointer moves on the session's display: the tooltip follows X enter and leave events.
class RerurToolTipTest : public ::testing::Test {
public:  // the cases' actions reach into the fixture
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("QV_TEST_SESSION") || QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "runs inside scripts/test-session";
        presenter().setTimings({100ms, 60000ms, 50ms});
        m_window.setWindowTitle(QStringLiteral("tooltip test"));
        m_window.setGeometry(300, 300, 400, 200);
        m_first = new QPushButton(QStringLiteral("first"), &m_window);
        m_first->setGeometry(20, 20, 150, 40);
        m_second = new QPushButton(QStringLiteral("second"), &m_window);
        m_second->setGeometry(220, 20, 150, 40);
        setRerurToolTip(m_first, QStringLiteral("First tip"));
        setRerurToolTip(m_second, QStringLiteral("Second tip"));
        m_window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_window));
        ASSERT_TRUE(QTest::qWaitFor([&] { return m_window.isActiveWindow(); }, 5000));
        moveAway();
    }

    void TearDown() override
    {
        if (presenter().panel())
            presenter().hide();
    }

    static RerurToolTipPresenter& presenter() { return RerurToolTipPresenter::shared(); }
    static RerurToolTipController* controllerOf(QWidget* w)
    {
        return w->findChild<RerurToolTipController*>(QString(), Qt::FindDirectChildrenOnly);
    }
    bool visible() const { return presenter().panel() && presenter().panel()->isVisible(); }
    QString shownText() const
    {
        return presenter().panel()->findChild<QLabel*>(QStringLiteral("rerurToolTipLabel"))->text();
    }

    void moveAway()
    {
        QCursor::setPos(m_window.screen(), m_window.geometry().bottomRight() + QPoint(100, 100));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !m_window.underMouse(); }, 5000));
    }
    void hover(QWidget* w, QPoint at = {30, 20})
    {
        QCursor::setPos(m_window.screen(), w->mapToGlobal(at));
        ASSERT_TRUE(QTest::qWaitFor([&] { return w->underMouse(); }, 5000));
    }
    void hoverUntilShown(QWidget* w)
    {
        hover(w);
        ASSERT_TRUE(QTest::qWaitFor([&] { return visible(); }, 5000));
    }

    QWidget m_window;
    QPushButton* m_first = nullptr;
    QPushButton* m_second = nullptr;
};

}  // namespace

TEST_F(RerurToolTipTest, ShowsAfterTheDelayBelowThePointer)
{
    hover(m_first);
    EXPECT_TRUE(controllerOf(m_first)->isPending());
    EXPECT_FALSE(visible());
    ASSERT_TRUE(QTest::qWaitFor([&] { return visible(); }, 5000));
    EXPECT_EQ(shownText(), QStringLiteral("First tip"));
    EXPECT_EQ(presenter().current(), controllerOf(m_first));

    const auto cursor = CursorImage::current();
    ASSERT_TRUE(cursor) << "XFixes is part of the test server";
    EXPECT_EQ(cursor->position, QCursor::pos());
    const QRectF cursorRect = ToolTipGeometry::cursorRect(cursor->position, cursor->hotSpot, cursor->size);
    const QRect panel = presenter().panel()->geometry();
    EXPECT_EQ(QPointF(panel.topLeft()),
              ToolTipGeometry::origin(cursorRect, panel.size(), m_window.screen()->availableGeometry()));
    EXPECT_GE(panel.top(), QCursor::pos().y());
    EXPECT_EQ(m_first->accessibleDescription(), QStringLiteral("First tip"));

    // A new text while shown is laid out and placed again at once.
    const int width = panel.width();
    setRerurToolTip(m_first, QStringLiteral("A considerably longer text for the very same button"));
    EXPECT_TRUE(visible());
    EXPECT_GT(presenter().panel()->width(), width);
    EXPECT_EQ(shownText(), QStringLiteral("A considerably longer text for the very same button"));
}

TEST_F(RerurToolTipTest, HidesOnLeavingPressesKeysWheelAndWindowChanges)
{
    struct Case {
        const char* name;
        std::function<void(RerurToolTipTest&)> act;
    };
    const Case cases[] = {
        {"leaving", [](RerurToolTipTest& t) { t.moveAway(); }},
        {"a key", [](RerurToolTipTest& t) { QTest::keyClick(&t.m_window, Qt::Key_A); }},
        {"a button", [](RerurToolTipTest& t) { QTest::mouseClick(t.m_first, Qt::LeftButton); }},
        {"the wheel",
         [](RerurToolTipTest& t) {
             QWheelEvent wheel(QPointF(10, 10), QPointF(t.m_first->mapToGlobal(QPoint(10, 10))), QPoint(),
                               QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
             QApplication::sendEvent(t.m_first, &wheel);
         }},
        {"the window moves", [](RerurToolTipTest& t) { t.m_window.move(t.m_window.pos() + QPoint(1, 0)); }},
        {"the text goes", [](RerurToolTipTest& t) { setRerurToolTip(t.m_first, QString()); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setRerurToolTip(m_first, QStringLiteral("First tip"));
        moveAway();
        hoverUntilShown(m_first);
        c.act(*this);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !visible(); }, 5000));
    }
    EXPECT_FALSE(rerurToolTip(m_first));
    EXPECT_TRUE(m_first->accessibleDescription().isEmpty());
    EXPECT_EQ(rerurToolTip(m_second), QStringLiteral("Second tip"));
}

TEST_F(RerurToolTipTest, PressDuringTheDelayCancels)
{
    presenter().setTimings({60000ms, 60000ms, 50ms});
    hover(m_first);
    ASSERT_TRUE(controllerOf(m_first)->isPending());
    QTest::mousePress(m_first, Qt::LeftButton);
    EXPECT_FALSE(controllerOf(m_first)->isPending());
    QTest::mouseRelease(m_first, Qt::LeftButton);
}

TEST_F(RerurToolTipTest, NothingWhileAModalIsOpenOrAnotherWindowCovers)
{
    // A modal dialog blocks the window, so no enter arrives at all; the presenter refuses even when asked.
    const QPoint over = m_first->mapToGlobal(QPoint(30, 20));
    {
        QDialog modal(&m_window);
        modal.setModal(true);
        modal.setGeometry(m_window.geometry().right() + 50, m_window.y(), 100, 100);
        modal.show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeModalWidget() == &modal; }, 5000));
        QCursor::setPos(m_window.screen(), over);
        ASSERT_TRUE(QTest::qWaitFor([&] { return QCursor::pos() == over; }, 5000));
        presenter().show(controllerOf(m_first));
        EXPECT_FALSE(visible());
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return !QApplication::activeModalWidget(); }, 5000));
    presenter().show(controllerOf(m_first));
    EXPECT_TRUE(visible());
    presenter().hide();

    moveAway();
    QWidget cover;
    cover.setWindowTitle(QStringLiteral("cover"));
    cover.setGeometry(QRect(m_first->mapToGlobal(QPoint(0, 0)), QSize(200, 100)));
    cover.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&cover));
    cover.raise();
    // The pointer rests over the covered button's place: no enter reaches it, and a show must refuse.
    QCursor::setPos(m_window.screen(), over);
    ASSERT_TRUE(QTest::qWaitFor([&] { return cover.underMouse(); }, 5000));
    presenter().show(controllerOf(m_first));
    EXPECT_FALSE(visible());
}

TEST_F(RerurToolTipTest, MovingToAnotherViewShowsItsOwnTip)
{
    hoverUntilShown(m_first);
    hover(m_second);
    ASSERT_TRUE(QTest::qWaitFor([&] { return visible() && shownText() == QStringLiteral("Second tip"); }, 5000));
    EXPECT_EQ(presenter().current(), controllerOf(m_second));
}

TEST_F(RerurToolTipTest, DisappearsByItselfAndStaysAwayWhileThePointerRests)
{
    presenter().setTimings({100ms, 300ms, 50ms});
    hoverUntilShown(m_first);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !visible(); }, 5000));
    EXPECT_FALSE(controllerOf(m_first)->isPending());
    EXPECT_TRUE(m_first->underMouse());
}
