#include <array>

#include <QApplication>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include "Common/LogCapture.h"
#include "QuorvelleUI/OverlayPanel.h"
#include "QuorvelleUI/OverlayPlacement.h"
#include "QuorvelleUI/PanelTitleBar.h"

namespace qv::ui {
namespace {

TEST(OverlayPlacementTest, SizeFallsBackOnlyWhenBothSidesAreZero)
{
    const QRectF visible(0, 25, 1440, 875);
    struct Case {
        const char* what;
        QSizeF content;
        QSizeF fitting;
        QSizeF current;
        QRectF expected;
    };
    const std::array cases{
        Case{"content size", QSizeF(400, 300), QSizeF(10, 10), QSizeF(50, 50), QRectF(520, 312.5, 400, 300)},
        Case{"fitting size", QSizeF(0, 0), QSizeF(200, 100), QSizeF(50, 50), QRectF(620, 412.5, 200, 100)},
        Case{"zero wide only", QSizeF(0, 50), QSizeF(200, 100), QSizeF(50, 50), QRectF(720, 437.5, 0, 50)},
        Case{"no content", QSizeF(0, 0), QSizeF(0, 0), QSizeF(300, 200), QRectF(570, 362.5, 300, 200)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(OverlayPlacement::frame(c.content, c.fitting, c.current, visible), c.expected);
    }
}

/// A panel with a title bar at its top, as the clipboard panel holds one.
struct TitledPanel {
    TitledPanel(const QString& title = QStringLiteral("Histórico"))
    {
        auto* content = new QWidget();
        content->resize(320, 200);
        bar = new PanelTitleBar(title, QStringLiteral("Fechar"), content);
        bar->setGeometry(0, 0, 320, PanelTitleBar::height);
        panel.setContentView(content);
        panel.setGeometry(200, 150, 320, 200);
        panel.show();
    }

    // The offscreen platform says it cannot pass on size hints.
    test::LogCapture platformNotes;
    OverlayPanel panel{OverlayPanel::floatingLevel};
    PanelTitleBar* bar = nullptr;
};

/// A pointer event at a global position fixed before the window moves, as the server reports it.
void sendMouse(QWidget* widget, QEvent::Type type, QPoint global, Qt::MouseButtons buttons)
{
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, QPointF(widget->mapFromGlobal(global)), QPointF(global), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

TEST(PanelTitleBarTest, PressAndDragMovesThePanel)
{
    TitledPanel titled;
    const QPoint start = titled.panel.pos();
    // On the title, which hands its clicks to the bar.
    const QPoint grip = titled.bar->mapToGlobal(QPoint(160, 14));
    sendMouse(titled.bar, QEvent::MouseButtonPress, grip, Qt::LeftButton);
    sendMouse(titled.bar, QEvent::MouseMove, grip + QPoint(40, 25), Qt::LeftButton);
    sendMouse(titled.bar, QEvent::MouseMove, grip + QPoint(60, 35), Qt::LeftButton);
    sendMouse(titled.bar, QEvent::MouseButtonRelease, grip + QPoint(60, 35), Qt::NoButton);
    EXPECT_EQ(titled.panel.pos(), start + QPoint(60, 35));
    // After the release the pointer moves alone.
    sendMouse(titled.bar, QEvent::MouseMove, grip + QPoint(200, 200), Qt::NoButton);
    EXPECT_EQ(titled.panel.pos(), start + QPoint(60, 35));
}

TEST(PanelTitleBarTest, DoubleClickDoesNothingAndCloseCallsOnce)
{
    TitledPanel titled;
    QSignalSpy closes(titled.bar, &PanelTitleBar::closeRequested);
    const QPoint start = titled.panel.pos();
    QTest::mouseDClick(titled.bar, Qt::LeftButton, {}, QPoint(100, 14));
    EXPECT_EQ(titled.panel.pos(), start);
    EXPECT_TRUE(titled.panel.isVisible());
    EXPECT_EQ(closes.count(), 0);

    auto* close = titled.bar->findChild<QWidget*>(QStringLiteral("panelTitleBar.close"));
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->accessibleName(), QStringLiteral("Fechar"));
    EXPECT_EQ(close->accessibleDescription(), QStringLiteral("Fechar"));
    QTest::mouseClick(close, Qt::LeftButton);
    EXPECT_EQ(closes.count(), 1);
    EXPECT_EQ(titled.panel.pos(), start);
    EXPECT_EQ(titled.bar->cursor().shape(), Qt::OpenHandCursor);
}

TEST(PanelTitleBarTest, LongTitleEndsInAnEllipsisBeforeTheButton)
{
    TitledPanel titled(QStringLiteral("Um título muito longo que não cabe de jeito nenhum na barra do painel"));
    const QString shown = titled.bar->shownTitle();
    EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
    auto* label = titled.bar->findChild<QLabel*>(QStringLiteral("panelTitleBar.title"));
    auto* close = titled.bar->findChild<QWidget*>(QStringLiteral("panelTitleBar.close"));
    ASSERT_TRUE(label && close);
    EXPECT_LE(label->geometry().right() + 1, close->geometry().left() - 4);
    EXPECT_GE(label->geometry().left(), 28);
    EXPECT_EQ(close->geometry(), QRect(320 - 8 - 16, 6, 16, 16));

    titled.bar->setTitle(QStringLiteral("Curto"));
    EXPECT_EQ(titled.bar->shownTitle(), QStringLiteral("Curto"));
    // Centred on the whole bar, not on the room left of the button.
    EXPECT_NEAR(label->geometry().center().x(), 160, 1);
}

}  // namespace
}  // namespace qv::ui
