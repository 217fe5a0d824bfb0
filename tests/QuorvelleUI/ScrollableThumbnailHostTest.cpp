#include <QScrollArea>
#include <QScrollBar>
#include <QWidget>

#include <gtest/gtest.h>

#include "QuorvelleUI/ScrollableThumbnailHost.h"
#include "QuorvelleUI/WindowThumbnailGrid.h"

namespace qv::ui {
namespace {

QList<ThumbnailCell> plainCells(int count)
{
    QList<ThumbnailCell> list;
    for (int i = 0; i < count; ++i)
        list.append(ThumbnailCell{windowkit::WindowHandle(quint32(i), 1, i), QStringLiteral("w"), {}, {}, {}});
    return list;
}

TEST(ScrollableThumbnailHostTest, MovesTheGridIntoAScrollAreaAndBack)
{
    QWidget container;
    ScrollableThumbnailHost host(&container, 20);
    WindowThumbnailGrid* grid = host.grid();
    EXPECT_EQ(grid->parentWidget(), &container);
    grid->setCells(plainCells(7));
    grid->setSelectedIndex(6);

    EXPECT_EQ(host.layout(1200, 800), QSizeF(1088, 352));
    EXPECT_FALSE(host.isScrolling());
    EXPECT_EQ(grid->parentWidget(), &container);
    EXPECT_EQ(grid->geometry(), QRect(20, 20, 1048, 312));
    EXPECT_EQ(container.findChild<QScrollArea*>(), nullptr);
    host.scrollToTop();  // nothing to scroll yet
    host.revealSelection();

    EXPECT_EQ(host.layout(1200, 200), QSizeF(1088, 240));
    EXPECT_TRUE(host.isScrolling());
    auto* scroll = container.findChild<QScrollArea*>(QStringLiteral("thumbnailScrollArea"));
    ASSERT_NE(scroll, nullptr);
    EXPECT_EQ(scroll->geometry(), QRect(20, 20, 1048, 200));
    EXPECT_EQ(scroll->widget(), grid);
    EXPECT_EQ(grid->geometry().size(), QSize(1048, 312));
    EXPECT_EQ(scroll->frameShape(), QFrame::NoFrame);
    EXPECT_FALSE(scroll->accessibleName().isEmpty());

    container.resize(1088, 240);
    container.show();
    host.revealSelection();
    EXPECT_GT(scroll->verticalScrollBar()->value(), 0) << "the selected cell lies in the second row";
    host.scrollToTop();
    EXPECT_EQ(scroll->verticalScrollBar()->value(), 0);

    EXPECT_EQ(host.layout(1200, 100), QSizeF(1088, 190)) << "at least one whole row";
    EXPECT_EQ(scroll->geometry(), QRect(20, 20, 1048, 150));

    EXPECT_EQ(host.layout(1200, 312), QSizeF(1088, 352)) << "exactly as tall does not scroll";
    EXPECT_FALSE(host.isScrolling());
    EXPECT_EQ(grid->parentWidget(), &container);
    EXPECT_EQ(grid->geometry(), QRect(20, 20, 1048, 312));
    EXPECT_EQ(grid->cells().size(), 7);
    EXPECT_EQ(grid->selectedIndex(), 6);
    EXPECT_EQ(scroll->widget(), nullptr);

    host.layout(1200, 200);
    EXPECT_EQ(container.findChildren<QScrollArea*>().size(), 1) << "the scroll area is kept for the next time";
    EXPECT_EQ(scroll->widget(), grid);
}

TEST(ScrollableThumbnailHostTest, NarrowRoomAndNoCells)
{
    QWidget container;
    ScrollableThumbnailHost host(&container, 8);
    EXPECT_EQ(host.layout(1200, 800), QSizeF(16, 16));
    EXPECT_FALSE(host.isScrolling());
    host.grid()->setCells(plainCells(3));
    EXPECT_EQ(host.layout(50, 800), QSizeF(216, 3 * 150 + 2 * 12 + 16));
    EXPECT_EQ(host.grid()->maxWidth(), 200);
    EXPECT_EQ(host.grid()->metrics().columns, 1);
}

}  // namespace
}  // namespace qv::ui
