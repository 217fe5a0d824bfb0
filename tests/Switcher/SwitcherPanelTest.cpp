#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollArea>
#include <QScopeGuard>
#include <QScrollBar>

#include <gtest/gtest.h>

#include "Common/LogCapture.h"
#include "PlatformX11/CompositingSensing.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleUI/ThumbnailCell.h"
#include "QuorvelleUI/WindowThumbnailGrid.h"
#include "Switcher/SwitcherPanel.h"
#include "WindowKit/CoordinateSpace.h"
#include "WindowKitX11/ScreenFrames.h"

namespace qv::switcher::test {

namespace {

QList<ui::ThumbnailCell> someCells(int count)
{
    QList<ui::ThumbnailCell> cells;
    for (int i = 0; i < count; ++i) {
        ui::ThumbnailCell cell;
        cell.handle.id = quint32(100 + i);
        cell.handle.ownerPID = 4000 + i;
        cell.title = QStringLiteral("Window %1").arg(i);
        cell.appName = QStringLiteral("App");
        cells.append(cell);
    }
    return cells;
}

ui::WindowThumbnailGrid* gridOf(const SwitcherPanel& panel)
{
    return panel.findChild<ui::WindowThumbnailGrid*>(QStringLiteral("windowThumbnailGrid"));
}

QRectF bottomUp(const QRect& frame)
{
    return windowkit::CoordinateSpace::toAppKit(QRectF(frame), windowkit::ScreenFrames::primaryHeight());
}

class SwitcherPanelCompositing final : public platform::CompositingSensing {
public:
    bool isCompositing() const override { return m_on; }
    void set(bool on)
    {
        m_on = on;
        Q_EMIT compositingChanged(on);
    }

private:
    bool m_on = false;
};

}  // namespace

TEST(SwitcherPanelTest, WithoutCompositingThePanelIsShapedToItsRoundedCard)
{
    SwitcherPanelCompositing compositing;
    SwitcherPanel panel(compositing);
    panel.render(someCells(3), 0);
    auto expectRounded = [&](const char* when) {
        const QRegion shape = panel.mask();
        const QRect inside(QPoint(0, 0), panel.size());
        ASSERT_FALSE(shape.isEmpty()) << when;
        EXPECT_TRUE(shape.contains(inside.center())) << when;
        for (const QPoint corner : {inside.topLeft(), inside.topRight(), inside.bottomLeft(), inside.bottomRight()})
            EXPECT_FALSE(shape.contains(corner)) << when << ' ' << corner.x() << ',' << corner.y();
        // A row halfway down reaches both edges; the shape covers the whole card, not the size it had before.
        EXPECT_TRUE(shape.contains(QPoint(0, inside.center().y()))) << when;
        EXPECT_TRUE(shape.contains(QPoint(inside.right(), inside.center().y()))) << when;
    };
    expectRounded("first render");
    panel.render(someCells(9), 4);
    expectRounded("grown");

    compositing.set(true);
    EXPECT_TRUE(panel.mask().isEmpty()) << "a compositing manager draws the corners transparent";
    compositing.set(false);
    expectRounded("manager gone");
}

TEST(SwitcherPanelTest, SelectionsOutsideTheCellsShowNone)
{
    struct Case {
        qsizetype selected;
        std::optional<qsizetype> shown;
    };
    const Case cases[] = {{0, 0}, {2, 2}, {3, std::nullopt}, {-1, std::nullopt}, {-7, std::nullopt}};
    SwitcherPanel panel;
    for (const Case& c : cases) {
        panel.render(someCells(3), c.selected);
        EXPECT_EQ(gridOf(panel)->selectedIndex(), c.shown) << "selected " << c.selected;
    }
}

TEST(SwitcherPanelTest, AnUnchangedCellSizeLaysNothingOut)
{
    SwitcherPanel panel;
    panel.render(someCells(2), 0);
    const QSizeF before = panel.appliedContentSize();
    // Cells the panel has not laid out yet: a layout now would grow the panel.
    gridOf(panel)->setCells(someCells(12));
    panel.setCellSize(panel.cellSize());
    EXPECT_EQ(panel.appliedContentSize(), before);
    EXPECT_EQ(panel.size(), before.toSize());

    panel.setCellSize(QSizeF(120, 90));
    EXPECT_NE(panel.appliedContentSize(), before);
    EXPECT_EQ(gridOf(panel)->cellSize(), QSizeF(120, 90));
}

TEST(SwitcherPanelTest, ShowingWithoutAScreenKeepsTheOriginAndTheFallbackArea)
{
    // The offscreen platform says it cannot raise a window or pass size hints on.
    const qv::test::LogCapture platformNotes;
    SwitcherPanel panel;
    panel.move(37, 41);
    panel.render(someCells(60), 0);
    panel.show(std::nullopt);
    EXPECT_TRUE(panel.isVisible());
    EXPECT_EQ(panel.pos(), QPoint(37, 41));
    const QSizeF applied = panel.appliedContentSize();
    const qreal frame = 2 * SwitcherPanel::padding;
    EXPECT_LE(applied.width(), SwitcherPanel::fallbackArea.width() + frame);
    EXPECT_LE(applied.height(), SwitcherPanel::fallbackArea.height() + frame);
    EXPECT_TRUE(panel.isScrolling());

    // Hidden and shown again without a screen: still where it was.
    panel.hide();
    EXPECT_FALSE(panel.isVisible());
    panel.show(std::nullopt);
    EXPECT_EQ(panel.pos(), QPoint(37, 41));
}

TEST(SwitcherPanelTest, ShownOnAScreenItIsCentredInItsUsableFrame)
{
    // The offscreen platform says it cannot raise a window or pass size hints on.
    const qv::test::LogCapture platformNotes;
    const QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const QRect available = screen->availableGeometry();
    const QRectF usable = bottomUp(available);
    SwitcherPanel panel;
    panel.render(someCells(3), 1);
    panel.show(usable);
    const QSizeF applied = panel.appliedContentSize();
    EXPECT_NEAR(panel.x() + applied.width() / 2, available.x() + available.width() / 2.0, 1.0);
    EXPECT_NEAR(panel.y() + applied.height() / 2, available.y() + available.height() / 2.0, 1.0);

    // More cells while visible: resized and centred again.
    panel.render(someCells(6), 1);
    const QSizeF grown = panel.appliedContentSize();
    ASSERT_NE(grown, applied);
    EXPECT_NEAR(panel.x() + grown.width() / 2, available.x() + available.width() / 2.0, 1.0);
    EXPECT_NEAR(panel.y() + grown.height() / 2, available.y() + available.height() / 2.0, 1.0);
}

TEST(SwitcherPanelTest, AScrollingGridBringsEachSelectionIntoView)
{
    // The offscreen platform says it cannot raise a window or pass size hints on.
    const qv::test::LogCapture platformNotes;
    const QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const QRect available = screen->availableGeometry();
    const QRectF usable = bottomUp(available);
    SwitcherPanel panel;
    const QList<ui::ThumbnailCell> cells = someCells(80);
    panel.render(cells, 0);
    panel.show(usable);
    ASSERT_TRUE(panel.isScrolling());
    EXPECT_LE(panel.appliedContentSize().height(),
              available.height() * SwitcherPanel::screenShare + 2 * SwitcherPanel::padding + 1);

    auto* scroll = panel.findChild<QScrollArea*>(QStringLiteral("thumbnailScrollArea"));
    ASSERT_NE(scroll, nullptr);
    ui::WindowThumbnailGrid* grid = gridOf(panel);
    for (const qsizetype selected : {qsizetype(79), qsizetype(40), qsizetype(0), qsizetype(79)}) {
        panel.render(cells, selected);
        const auto frame = grid->frameOfCell(selected);
        ASSERT_TRUE(frame);
        const int top = scroll->verticalScrollBar()->value();
        const int bottom = top + scroll->viewport()->height();
        EXPECT_GE(int(frame->center().y()), top) << "selected " << selected;
        EXPECT_LE(int(frame->center().y()), bottom) << "selected " << selected;
    }
}

TEST(SwitcherPanelTest, GridReportsReachOnlyTheHandlersStillSet)
{
    SwitcherPanel panel;
    panel.render(someCells(3), 0);
    QList<QString> seen;
    panel.setOnHover([&seen](qsizetype i) { seen.append(QStringLiteral("hover %1").arg(i)); });
    panel.setOnClick([&seen](qsizetype i) { seen.append(QStringLiteral("click %1").arg(i)); });
    panel.setOnAction([&seen](ui::ThumbnailAction, qsizetype i) { seen.append(QStringLiteral("action %1").arg(i)); });
    ui::WindowThumbnailGrid* grid = gridOf(panel);
    Q_EMIT grid->hovered(1);
    Q_EMIT grid->clicked(2);
    Q_EMIT grid->actionTriggered(ui::ThumbnailAction::close, 0);
    EXPECT_EQ(seen, (QList<QString>{"hover 1", "click 2", "action 0"}));

    panel.setOnHover({});
    panel.setOnClick({});
    panel.setOnAction({});
    Q_EMIT grid->hovered(1);
    Q_EMIT grid->clicked(2);
    Q_EMIT grid->actionTriggered(ui::ThumbnailAction::close, 0);
    EXPECT_EQ(seen, (QList<QString>{"hover 1", "click 2", "action 0"}));
}

// The panel is named for a screen reader in the suite's language, and again in the other one after a language change,
// since it lives as long as the module; its object name stays the identifier.
TEST(SwitcherPanelTest, ThePanelIsNamedInTheSuitesLanguage)
{
    SwitcherPanelCompositing compositing;
    SwitcherPanel panel(compositing);
    const auto restore = qScopeGuard([] { L::setPreferredLanguage(std::nullopt); });
    for (const char* language : {"pt-BR", "en"}) {
        L::setPreferredLanguage(QString::fromLatin1(language));
        QEvent change(QEvent::LanguageChange);
        QCoreApplication::sendEvent(&panel, &change);
        const QString title = L::string(QStringLiteral("switcher.panel.title"), QString::fromLatin1(language));
        EXPECT_NE(title, QStringLiteral("switcher.panel.title")) << language;
        EXPECT_EQ(panel.accessibleName(), title) << language;
        EXPECT_EQ(panel.objectName(), QStringLiteral("switcherPanel"));
    }
}

}  // namespace qv::switcher::test
