#include <array>

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QCursor>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>

#include <gtest/gtest.h>

#include "Common/KeptLanguage.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleUI/SystemPalette.h"
#include "QuorvelleUI/WindowThumbnailGrid.h"

namespace qv::ui {
namespace {

using A = ThumbnailAction;
using windowkit::WindowHandle;

const ThumbnailActionSet kEveryAction{A::maximize, A::minimize, A::close, A::terminate};

ThumbnailCell cell(int number, bool showsActions = true)
{
    ThumbnailCell c;
    c.handle = WindowHandle(quint32(number), 100, number);
    c.title = QStringLiteral("Window %1").arg(number);
    c.appName = QStringLiteral("App");
    c.showsActions = showsActions;
    return c;
}

QList<ThumbnailCell> cells(int count)
{
    QList<ThumbnailCell> list;
    for (int i = 0; i < count; ++i)
        list.append(cell(i));
    return list;
}

void moveTo(QWidget& widget, QPointF point)
{
    QMouseEvent event(QEvent::MouseMove, point, widget.mapToGlobal(point), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&widget, &event);
}

void clickAt(QWidget& widget, QPointF point)
{
    QMouseEvent event(QEvent::MouseButtonPress, point, widget.mapToGlobal(point), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(&widget, &event);
}

struct Recorder {
    QList<qsizetype> hovers;
    QList<qsizetype> clicks;
    QList<std::pair<A, qsizetype>> actions;

    explicit Recorder(WindowThumbnailGrid& grid)
    {
        QObject::connect(&grid, &WindowThumbnailGrid::hovered, &grid, [this](qsizetype i) { hovers.append(i); });
        QObject::connect(&grid, &WindowThumbnailGrid::clicked, &grid, [this](qsizetype i) { clicks.append(i); });
        QObject::connect(&grid, &WindowThumbnailGrid::actionTriggered, &grid, [this](A a, qsizetype i) {
            actions.append({a, i});
        });
    }
};

QImage grabbed(WindowThumbnailGrid& grid)
{
    grid.resize(grid.sizeHint());
    return grid.grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

QColor over(const QColor& top, const QColor& bottom)
{
    const qreal a = top.alphaF();
    return QColor::fromRgbF(float(top.redF() * a + bottom.redF() * (1 - a)),
                            float(top.greenF() * a + bottom.greenF() * (1 - a)),
                            float(top.blueF() * a + bottom.blueF() * (1 - a)));
}

void expectColorNear(const QColor& actual, const QColor& expected)
{
    EXPECT_NEAR(actual.red(), expected.red(), 3) << qPrintable(actual.name()) << " vs " << qPrintable(expected.name());
    EXPECT_NEAR(actual.green(), expected.green(), 3)
        << qPrintable(actual.name()) << " vs " << qPrintable(expected.name());
    EXPECT_NEAR(actual.blue(), expected.blue(), 3)
        << qPrintable(actual.name()) << " vs " << qPrintable(expected.name());
}

TEST(WindowThumbnailGridTest, ClickOnADimmedButtonDoesNothing)
{
    WindowThumbnailGrid grid;
    Recorder rec(grid);
    grid.setActions(kEveryAction);
    QList<ThumbnailCell> list = cells(2);
    list[0].isFullScreen = true;  // newSpace: maximize not available
    list[1].isFullScreen = true;
    grid.setCells(list);
    const QPointF maximize(200 - 82 + 8, 14);

    moveTo(grid, QPointF(50, 50));
    ASSERT_EQ(grid.hoveredIndex(), 0);
    clickAt(grid, maximize);
    EXPECT_TRUE(rec.clicks.isEmpty());
    EXPECT_TRUE(rec.actions.isEmpty());

    clickAt(grid, QPointF(200 - 42 + 8, 14));  // close, available
    EXPECT_EQ(rec.actions, (QList<std::pair<A, qsizetype>>{{A::close, 0}}));

    clickAt(grid, QPointF(212, 0) + maximize);  // the same spot on a cell that is not hovered
    EXPECT_EQ(rec.clicks, QList<qsizetype>{1});
    clickAt(grid, QPointF(205, 10));  // a gap
    EXPECT_EQ(rec.clicks, QList<qsizetype>{1});
}

TEST(WindowThumbnailGridTest, HoverFollowsThePointerAndCallsOncePerCell)
{
    WindowThumbnailGrid grid;
    Recorder rec(grid);
    grid.setCells(cells(3));
    moveTo(grid, QPointF(10, 10));
    moveTo(grid, QPointF(150, 100));
    EXPECT_EQ(rec.hovers, QList<qsizetype>{0});
    moveTo(grid, QPointF(205, 10));  // gap: hover cleared, no call
    EXPECT_EQ(grid.hoveredIndex(), std::nullopt);
    moveTo(grid, QPointF(220, 10));
    EXPECT_EQ(rec.hovers, (QList<qsizetype>{0, 1}));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&grid, &leave);
    EXPECT_EQ(grid.hoveredIndex(), std::nullopt);
    EXPECT_EQ(rec.hovers, (QList<qsizetype>{0, 1}));
}

TEST(WindowThumbnailGridTest, NewCellsReconcileSelectionAndHover)
{
    WindowThumbnailGrid grid;
    grid.setCells(cells(5));
    grid.resize(grid.sizeHint());
    grid.show();
    Recorder rec(grid);

    struct Case {
        const char* name;
        qsizetype selected;
        QPointF pointer;
        std::optional<qsizetype> selectedAfter;
        std::optional<qsizetype> hoverAfter;
        QList<qsizetype> calls;
    };
    const std::array cases{
        Case{"selection out of range, pointer on cell 1", 3, {300, 50}, std::nullopt, 1, {1}},
        Case{"selection in range, pointer over no cell", 1, {205, 50}, 1, std::nullopt, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        grid.setCells(cells(5));
        moveTo(grid, QPointF(900, 50));  // cell 4
        ASSERT_EQ(grid.hoveredIndex(), 4);
        grid.setSelectedIndex(c.selected);
        rec.hovers.clear();
        QCursor::setPos(grid.mapToGlobal(c.pointer.toPoint()));
        grid.setCells(cells(2));
        EXPECT_EQ(grid.selectedIndex(), c.selectedAfter);
        EXPECT_EQ(grid.hoveredIndex(), c.hoverAfter);
        EXPECT_EQ(rec.hovers, c.calls);
    }

    grid.hide();
    moveTo(grid, QPointF(10, 10));
    grid.setCells(cells(2));
    EXPECT_EQ(grid.hoveredIndex(), std::nullopt) << "a grid in no window forgets its hover";
}

TEST(WindowThumbnailGridTest, HoverDiscsCarryTheFourColoursAndDimTheUnavailable)
{
    WindowThumbnailGrid grid;
    grid.setActions(kEveryAction);
    QList<ThumbnailCell> list = cells(2);
    list[1].isFullScreen = true;  // maximize dimmed
    grid.setCells(list);

    const std::array colours{SystemColor::green, SystemColor::yellow, SystemColor::red, SystemColor::purple};
    for (qsizetype index : {0, 1}) {
        SCOPED_TRACE(index);
        const QRectF frame = *grid.frameOfCell(index);
        moveTo(grid, frame.center());
        const QImage image = grabbed(grid);
        // Inside the hover fill, away from text and thumbnail: what a translucent disc lies on.
        const QColor beneath = image.pixelColor((frame.topLeft() + QPointF(3, 100)).toPoint());
        const auto buttons = grid.actionButtonRects(frame);
        ASSERT_EQ(buttons.size(), 4);
        for (int i = 0; i < 4; ++i) {
            // Left of the symbol, inside the disc.
            const QColor disc = image.pixelColor((buttons[i].rect.topLeft() + QPointF(3, 8)).toPoint());
            const QColor full = SystemPalette::color(colours[size_t(i)]);
            const bool dimmed = index == 1 && i == 0;
            QColor expected = full;
            if (dimmed) {
                expected.setAlphaF(0.35f);
                expected = over(expected, beneath);
            }
            expectColorNear(disc, expected);
        }
    }
}

TEST(WindowThumbnailGridTest, HoverFillAndSelectionRingTogether)
{
    WindowThumbnailGrid grid;
    grid.setCells(cells(1));
    const QImage plain = grabbed(grid);
    grid.setSelectedIndex(0);
    moveTo(grid, QPointF(100, 75));
    const QImage both = grabbed(grid);
    const QColor background = plain.pixelColor(3, 75);
    expectColorNear(both.pixelColor(3, 75), over(SystemPalette::color(SystemColor::quaternaryLabel), background));
    expectColorNear(both.pixelColor(1, 75), SystemPalette::color(SystemColor::controlAccent));
    EXPECT_EQ(plain.pixelColor(1, 75), background);
}

TEST(WindowThumbnailGridTest, AccessibilityButtonsForEveryCellThatShowsActions)
{
    WindowThumbnailGrid grid;
    grid.setActions({A::minimize});
    QList<ThumbnailCell> list{cell(0), cell(1, false), cell(2)};
    list[2].isMinimized = true;
    grid.setCells(list);
    Recorder rec(grid);

    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&grid);
    ASSERT_NE(iface, nullptr);
    EXPECT_EQ(iface->role(), QAccessible::List);
    ASSERT_EQ(iface->childCount(), 3);
    EXPECT_EQ(iface->child(1)->childCount(), 0) << "a cell without actions holds no buttons";
    struct Expected {
        A action;
        QString title;
        bool enabled;
        qsizetype index;
        int place;
    };
    const std::array expected{
        Expected{A::minimize, QStringLiteral("Window 0"), true, 0, 0},
        Expected{A::close, QStringLiteral("Window 0"), true, 0, 1},
        Expected{A::minimize, QStringLiteral("Window 2"), false, 2, 0},
        Expected{A::close, QStringLiteral("Window 2"), true, 2, 1},
    };
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const Expected& e = expected[size_t(i)];
        QAccessibleInterface* tile = iface->child(int(e.index));
        ASSERT_NE(tile, nullptr);
        ASSERT_EQ(tile->childCount(), 2);
        QAccessibleInterface* child = tile->child(e.place);
        ASSERT_NE(child, nullptr);
        EXPECT_EQ(child->role(), QAccessible::Button);
        EXPECT_EQ(child->text(QAccessible::Name), L::string(ThumbnailActions::labelKey(e.action)));
        EXPECT_EQ(child->text(QAccessible::Description), e.title);
        EXPECT_EQ(child->state().disabled, !e.enabled);
        EXPECT_EQ(child->parent(), tile);
        EXPECT_EQ(tile->indexOfChild(child), e.place);
        EXPECT_EQ(tile->parent(), iface);
        EXPECT_EQ(iface->indexOfChild(tile), int(e.index));
        rec.actions.clear();
        child->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        const QList<std::pair<A, qsizetype>> fired =
            e.enabled ? QList<std::pair<A, qsizetype>>{{e.action, e.index}} : QList<std::pair<A, qsizetype>>{};
        EXPECT_EQ(rec.actions, fired);
    }
}

// A panel keeps its grid for its module's life: after a language change the grid's own name and its buttons' names
// are in the new language, while a name its owner gave (an identifier) stays.
TEST(WindowThumbnailGridTest, NamesFollowALanguageChangeButAnOwnersNameStays)
{
    test::KeptLanguage language;
    language.choose("en");
    WindowThumbnailGrid own;
    WindowThumbnailGrid named;
    named.setAccessibleName(QStringLiteral("snap.assist.grid.0"));
    for (WindowThumbnailGrid* grid : {&own, &named}) {
        grid->setActions({A::minimize});
        grid->setCells({cell(0)});
    }
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(&own);
    ASSERT_NE(list, nullptr);
    QAccessibleInterface* buttons = list->child(0);
    ASSERT_NE(buttons, nullptr);
    ASSERT_EQ(buttons->childCount(), 2);
    ASSERT_EQ(buttons->child(0)->text(QAccessible::Name),
              L::string(ThumbnailActions::labelKey(A::minimize), QStringLiteral("en")));

    language.choose("pt-BR");
    QEvent changed(QEvent::LanguageChange);
    for (WindowThumbnailGrid* grid : {&own, &named})
        QCoreApplication::sendEvent(grid, &changed);
    EXPECT_EQ(own.accessibleName(), L::string(QStringLiteral("thumbnail.grid"), QStringLiteral("pt-BR")));
    EXPECT_EQ(named.accessibleName(), QStringLiteral("snap.assist.grid.0"));
    ASSERT_EQ(buttons->childCount(), 2);
    EXPECT_EQ(buttons->child(0)->text(QAccessible::Name),
              L::string(ThumbnailActions::labelKey(A::minimize), QStringLiteral("pt-BR")));
}

TEST(WindowThumbnailGridTest, AccessibilityCacheSurvivesSelectionButNotActions)
{
    WindowThumbnailGrid grid;
    grid.setCells(cells(2));
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&grid);
    QAccessibleInterface* tile = iface->child(0);
    ASSERT_NE(tile, nullptr);
    QAccessibleInterface* first = tile->child(0);
    ASSERT_NE(first, nullptr);
    const QAccessible::Id id = QAccessible::uniqueId(first);

    grid.setSelectedIndex(1);
    moveTo(grid, QPointF(10, 10));
    EXPECT_EQ(tile->child(0), first);
    EXPECT_EQ(QAccessible::accessibleInterface(id), first);

    grid.setActions(kEveryAction);
    EXPECT_EQ(QAccessible::accessibleInterface(id), nullptr);
    EXPECT_EQ(iface->child(0), tile) << "the cells stay while their buttons change";
    EXPECT_EQ(tile->childCount() + iface->child(1)->childCount(), 8);

    grid.setCellSize(QSizeF(0, 150));
    EXPECT_EQ(tile->childCount() + iface->child(1)->childCount(), 0) << "no columns, no buttons";
}

// A screen reader's user learns which window the switcher offers: each cell is a list item named by its window and
// application, the selected one selected, and focused while the grid shows, since the panels never take the keyboard
// focus. Cells changing in place (a thumbnail arriving) keep their items, so a reader's place stays. (The events that
// announce a move need a listener, which the offscreen platform lacks: the switcher's journey hears them.)
TEST(WindowThumbnailGridTest, CellsAreListItemsReadingTheSelection)
{
    WindowThumbnailGrid grid;
    QList<ThumbnailCell> list = cells(4);
    list[1].appName.clear();
    list[2].title.clear();
    list[3].title = QStringLiteral("Relatório\nfinal");
    list[3].appName = QStringLiteral("Relatório\nfinal");
    grid.setCells(list);
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&grid);
    ASSERT_EQ(iface->childCount(), 4);
    const struct {
        int index;
        QString name;
    } names[] = {
        {0, L::string(QStringLiteral("thumbnail.tile")).arg(QStringLiteral("Window 0"), QStringLiteral("App"))},
        {1, QStringLiteral("Window 1")},
        {2, QStringLiteral("App")},
        {3, QStringLiteral("Relatório\nfinal")},
    };
    for (const auto& n : names) {
        SCOPED_TRACE(n.index);
        QAccessibleInterface* tile = iface->child(n.index);
        EXPECT_EQ(tile->role(), QAccessible::ListItem);
        EXPECT_EQ(tile->text(QAccessible::Name), n.name);
        EXPECT_TRUE(tile->state().selectable);
        EXPECT_FALSE(tile->state().selected);
        EXPECT_TRUE(tile->state().invisible) << "the grid is not shown yet";
    }

    grid.setSelectedIndex(1);
    EXPECT_TRUE(iface->child(1)->state().selected);
    EXPECT_FALSE(iface->child(1)->state().focused) << "a hidden grid focuses nothing";

    grid.resize(grid.sizeHint());
    grid.show();
    EXPECT_TRUE(iface->child(1)->state().focused);
    EXPECT_FALSE(iface->child(1)->state().invisible);
    EXPECT_EQ(iface->focusChild(), iface->child(1));
    EXPECT_EQ(iface->child(1)->rect(), QRect(grid.mapToGlobal(grid.frameOfCell(1)->toAlignedRect().topLeft()),
                                             grid.frameOfCell(1)->toAlignedRect().size()));

    QAccessibleInterface* second = iface->child(2);
    list[2].thumbnail = QImage(40, 30, QImage::Format_ARGB32);
    grid.setCells(list);
    grid.setSelectedIndex(2);
    EXPECT_EQ(iface->child(2), second);
    EXPECT_FALSE(iface->child(1)->state().selected);
    EXPECT_FALSE(iface->child(1)->state().focused);
    EXPECT_TRUE(second->state().selected && second->state().focused);

    // Fewer cells drop the items past them, the selection with them.
    const QAccessible::Id last = QAccessible::uniqueId(iface->child(3));
    grid.setCells(cells(2));
    EXPECT_EQ(iface->childCount(), 2);
    EXPECT_EQ(QAccessible::accessibleInterface(last), nullptr);
    EXPECT_EQ(iface->focusChild(), nullptr);

    Recorder rec(grid);
    iface->child(1)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(rec.clicks, QList<qsizetype>{1}) << "pressing a cell is a click on it";
}

TEST(WindowThumbnailGridTest, OddCellsPaintWithoutHarm)
{
    WindowThumbnailGrid grid;
    grid.setActions(kEveryAction);
    QList<ThumbnailCell> list = cells(5);
    list[0].title.clear();
    list[1].title = QString(1000, u'W');
    list[2].thumbnail = QImage(0, 0, QImage::Format_ARGB32);
    list[3].thumbnail = QImage(10000, 1, QImage::Format_ARGB32);
    list[3].thumbnail.fill(Qt::blue);
    list[4].badge = QStringLiteral("3");
    list[4].handle = WindowHandle(4, 100);  // no element: terminate alone
    grid.setCells(list);
    grid.setMaxWidth(100);  // narrower than a cell: one column
    EXPECT_EQ(grid.metrics().columns, 1);
    for (qsizetype i = 0; i < list.size(); ++i) {
        moveTo(grid, grid.frameOfCell(i)->center());
        EXPECT_FALSE(grabbed(grid).isNull());
    }
    EXPECT_EQ(list[4].availableActions(), ThumbnailActionSet{A::terminate});

    grid.setCellSize(QSizeF(-10, 150));
    EXPECT_EQ(grid.sizeHint(), QSize(0, 0));
    EXPECT_EQ(grid.indexAt(QPointF(0, 0)), std::nullopt);
    grid.resize(50, 50);
    grid.grab();
}

}  // namespace
}  // namespace qv::ui
