#include <QApplication>
#include <QNativeGestureEvent>
#include <QScrollBar>
#include <QSignalSpy>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include "ExplorerApp/ListTableViews.h"
#include "ListViewTestSupport.h"

namespace {

using qv::explorerapp::ListTableView;
using qv::test::ListViewTestBench;

TEST(ListTableZoom, ThePrimaryModifierWithTheWheelAndAPinchZoomPlainScrollingScrolls)
{
    struct Case {
        const char* what;
        Qt::KeyboardModifiers modifiers;
        int angle;
        std::optional<double> zoomSteps;
    };
    const Case cases[] = {
        {"control, away", Qt::ControlModifier, 120, 1.0},
        {"control and shift, towards", Qt::ControlModifier | Qt::ShiftModifier, -240, -2.0},
        {"plain", Qt::NoModifier, -120, std::nullopt},
        {"shift only", Qt::ShiftModifier, -120, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ListViewTestBench bench;
        for (int i = 0; i < 200; ++i)
            bench.fs->add(QStringLiteral("/f/relatório %1\n.txt").arg(i, 3, 10, QLatin1Char('0')), false, i);
        ASSERT_TRUE(bench.showAndWait(QStringLiteral("/f")));
        bench.putOnScreen();
        auto* table = qobject_cast<ListTableView*>(bench.list->table());
        ASSERT_NE(table, nullptr);
        QSignalSpy scrolled(table, &ListTableView::onZoomScroll);
        QScrollBar* bar = table->verticalScrollBar();
        ASSERT_GT(bar->maximum(), 0);
        const int before = bar->value();
        const QPointF at(40, 40);
        QWheelEvent wheel(at, table->viewport()->mapToGlobal(at), {}, QPoint(0, c.angle), Qt::NoButton, c.modifiers,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(table->viewport(), &wheel);
        if (c.zoomSteps) {
            ASSERT_EQ(scrolled.count(), 1);
            EXPECT_DOUBLE_EQ(scrolled.first().first().toDouble(), *c.zoomSteps);
            EXPECT_EQ(bar->value(), before);
        } else {
            EXPECT_EQ(scrolled.count(), 0);
            EXPECT_NE(bar->value(), before);
        }
    }
}

TEST(ListTableZoom, APinchReportsItsMagnification)
{
    ListViewTestBench bench;
    auto* table = qobject_cast<ListTableView*>(bench.list->table());
    ASSERT_NE(table, nullptr);
    QSignalSpy magnified(table, &ListTableView::onZoomMagnify);
    QSignalSpy scrolled(table, &ListTableView::onZoomScroll);
    const QPointF at(10, 10);
    for (const double value : {0.25, -0.5}) {
        QNativeGestureEvent pinch(Qt::ZoomNativeGesture, QPointingDevice::primaryPointingDevice(), 2, at, at, at, value,
                                  QPointF());
        QApplication::sendEvent(table->viewport(), &pinch);
    }
    ASSERT_EQ(magnified.count(), 2);
    EXPECT_DOUBLE_EQ(magnified.at(0).first().toDouble(), 0.25);
    EXPECT_DOUBLE_EQ(magnified.at(1).first().toDouble(), -0.5);
    EXPECT_EQ(scrolled.count(), 0);
}

}  // namespace
