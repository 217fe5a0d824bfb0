// The drives page at This computer: its grid, tiles, keys, mouse, menus and capacity bars, offscreen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include "Common/LogCapture.h"
#include "Common/WaitUntil.h"
#include "ExplorerApp/DrivesLayout.h"
#include "ExplorerApp/DrivesViewController.h"
#include "QuorvelleCore/Foundation/L.h"

namespace qv::explorerapp {
namespace {

using explorer::DriveCapacity;
using explorer::DriveItem;

DriveItem volume(const char* path, const char* title)
{
    return DriveItem{QString::fromUtf8(path), QString::fromUtf8(title), DriveItem::Volume{}};
}

DriveItem phone(const char* path, const char* title, std::optional<DriveCapacity> capacity)
{
    return DriveItem{QString::fromUtf8(path), QString::fromUtf8(title), DriveItem::Phone{capacity}};
}

DriveCapacity capacity(quint64 total, quint64 free)
{
    return *DriveCapacity::make(total, free);
}

TEST(DrivesLayoutTest, columnsFramesAndHeight)
{
    struct Case {
        int width, items, visibleHeight;
        int columns;
        QRect header;
        std::optional<std::pair<int, QRect>> tile;
        int height;
    };
    const std::vector<Case> cases{
        // (656 − 32 + 12) / 312 = 2.04: two columns; tile 3 on the second row, second column.
        {656, 4, 0, 2, QRect(16, 16, 624, 22), std::pair(3, QRect(328, 124, 300, 68)), 2 * 80 + 60},
        {643, 3, 0, 1, QRect(16, 16, 611, 22), std::pair(2, QRect(16, 204, 300, 68)), 3 * 80 + 60},
        {644, 3, 0, 2, QRect(16, 16, 612, 22), std::pair(2, QRect(16, 124, 300, 68)), 2 * 80 + 60},
        {968, 7, 0, 3, QRect(16, 16, 936, 22), std::pair(6, QRect(16, 204, 300, 68)), 3 * 80 + 60},
        // No items: the header alone, at least 60 high, or the visible height.
        {656, 0, 0, 2, QRect(16, 16, 624, 22), std::nullopt, 60},
        {656, 0, 500, 2, QRect(16, 16, 624, 22), std::nullopt, 500},
        {656, 4, 100, 2, QRect(16, 16, 624, 22), std::nullopt, 220},
        // Narrower than the margins: one column, the header never below zero.
        {10, 1, 0, 1, QRect(16, 16, 0, 22), std::pair(0, QRect(16, 44, 300, 68)), 140},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.items);
        const DrivesLayout layout = DrivesLayout::compute(c.width, c.items, c.visibleHeight);
        EXPECT_EQ(layout.columns, c.columns);
        EXPECT_EQ(layout.header, c.header);
        EXPECT_EQ(layout.tiles.size(), c.items);
        if (c.tile) {
            EXPECT_EQ(layout.tiles.value(c.tile->first), c.tile->second);
        }
        EXPECT_EQ(layout.contentHeight, c.height);
    }
}

/// A page of five drives in a window 656 points wide (two columns).
class DrivesPageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        page.setCanEject([this](const QString& id) { return ejectable.contains(id); });
        page.view()->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        page.view()->resize(800, 200);
        page.view()->show();
        // The viewport 656 wide: two columns.
        page.view()->resize(656 + page.view()->width() - page.view()->viewport()->width(), 200);
        page.show(items, QLocale(QLocale::English));
        ASSERT_TRUE(test::waitUntil([&] { return page.surface()->width() == 656; }));
    }
    void TearDown() override
    {
        // The offscreen platform only says what it cannot do (size hints, raising, grabs); nothing else may be logged.
        for (const QString& line : capture.messages())
            EXPECT_TRUE(line.startsWith(u"This plugin does not support")) << line.toStdString();
    }

    QStringList ids() const
    {
        QStringList out;
        for (const DriveItem& item : items)
            out << item.id;
        return out;
    }
    QPoint centreOf(int tile) const { return page.tiles().at(tile)->geometry().center(); }

    QList<DriveItem> items{volume("/", "Sistema"), volume("/media/ana/PEN", "PEN"), volume("/media/ana/Fotos", "Fotos"),
                           phone("/phones/a/Interno", "Telefone – Interno", capacity(64'000, 10'000)),
                           phone("/phones/b/Cartão", "Outro – Cartão", std::nullopt)};
    QSet<QString> ejectable{u"/media/ana/PEN"_qs};
    test::LogCapture capture;
    DrivesViewController page;
};

TEST_F(DrivesPageTest, tilesFollowTheItemsAndTheirReadings)
{
    ASSERT_EQ(page.tiles().size(), 5);
    EXPECT_EQ(page.surface()->columns(), 2);
    EXPECT_EQ(page.tiles()[3]->geometry(), QRect(328, 124, 300, 68));
    EXPECT_EQ(page.surface()->height(), 3 * 80 + 60);
    EXPECT_EQ(page.header()->geometry(), QRect(16, 16, 624, 22));
    EXPECT_EQ(page.header()->text(), L::string(u"explorer.drives.header"_qs));

    page.update(u"/media/ana/PEN"_qs, capacity(1000, 250));
    page.update(u"/media/ana/Fotos"_qs, std::nullopt);
    page.update(u"/not/shown"_qs, capacity(10, 5));  // a late answer for a drive no longer listed
    EXPECT_FALSE(page.readings().contains(u"/not/shown"_qs));

    const QString reading = L::string(u"explorer.drives.reading"_qs);
    const QString unavailable = L::string(u"explorer.drives.unavailable"_qs);
    struct Expectation {
        const char* name;
        bool bar;
        std::optional<DriveCapacity> barCapacity;
        QString detail;
        QString accessible;
    };
    const std::vector<Expectation> expected{
        {"a volume not measured yet", true, std::nullopt, reading, u"Sistema, "_qs + reading},
        {"a measured volume", true, capacity(1000, 250),
         explorer::DriveCapacityText::text(capacity(1000, 250), QLocale(QLocale::English)),
         u"PEN, "_qs + explorer::DriveCapacityText::text(capacity(1000, 250), QLocale(QLocale::English))},
        {"a volume whose measurement failed", false, std::nullopt, unavailable, u"Fotos, "_qs + unavailable},
        {"a phone with its capacity", true, capacity(64'000, 10'000),
         explorer::DriveCapacityText::text(capacity(64'000, 10'000), QLocale(QLocale::English)),
         u"Telefone – Interno, "_qs
             + explorer::DriveCapacityText::text(capacity(64'000, 10'000), QLocale(QLocale::English))},
        {"a phone without capacity", false, std::nullopt, QString(), u"Outro – Cartão"_qs},
    };
    for (qsizetype i = 0; i < qsizetype(expected.size()); ++i) {
        const Expectation& e = expected[i];
        SCOPED_TRACE(e.name);
        DriveTileView* tile = page.tiles()[i];
        EXPECT_EQ(tile->item(), items[i]);
        EXPECT_EQ(!tile->bar()->isHidden(), e.bar);
        EXPECT_EQ(tile->bar()->capacity(), e.barCapacity);
        EXPECT_EQ(tile->detailText(), e.detail);
        EXPECT_EQ(tile->isDetailVisible(), !e.detail.isEmpty());
        EXPECT_EQ(tile->accessibleName(), e.accessible);
        EXPECT_EQ(tile->objectName(), u"driveTile"_qs);
    }
}

TEST_F(DrivesPageTest, anEqualReadingChangesNothing)
{
    page.update(u"/media/ana/PEN"_qs, capacity(1000, 250));
    DriveTileView* tile = page.tiles()[1];
    const QString detail = tile->detailText();
    // A tile repaints only through `showReading`; an equal answer must not reach it.
    tile->showReading(DriveReading::reading(), QLocale(QLocale::English), false);
    page.update(u"/media/ana/PEN"_qs, capacity(1000, 250));
    EXPECT_EQ(tile->detailText(), L::string(u"explorer.drives.reading"_qs));
    page.update(u"/media/ana/PEN"_qs, capacity(1000, 300));
    EXPECT_NE(tile->detailText(), detail);
    EXPECT_EQ(page.readings().value(u"/media/ana/PEN"_qs), DriveReading::known(capacity(1000, 300)));
}

TEST_F(DrivesPageTest, showKeepsOrClearsTheSelectionAndReadings)
{
    page.update(u"/media/ana/PEN"_qs, capacity(1000, 250));
    page.update(u"/media/ana/Fotos"_qs, capacity(1000, 500));
    page.select(u"/media/ana/PEN"_qs);

    // Still listed: the selection and its reading stay; a drive that left takes its reading along.
    page.show({items[0], items[1]}, QLocale(QLocale::English));
    EXPECT_EQ(page.selectedID(), u"/media/ana/PEN"_qs);
    EXPECT_TRUE(page.tiles()[1]->isSelected());
    EXPECT_EQ(page.tiles()[1]->bar()->capacity(), capacity(1000, 250));
    EXPECT_EQ(page.readings().keys(), QList{u"/media/ana/PEN"_qs});

    page.show({items[0], items[2]}, QLocale(QLocale::English));
    EXPECT_EQ(page.selectedID(), std::nullopt);
    EXPECT_FALSE(page.tiles()[0]->isSelected());
    EXPECT_FALSE(page.tiles()[1]->isSelected());
    // Fotos came back: its old reading was dropped when it left.
    EXPECT_EQ(page.tiles()[1]->detailText(), L::string(u"explorer.drives.reading"_qs));
}

TEST_F(DrivesPageTest, arrowKeysMoveTheSelectionByTilesAndRows)
{
    QWidget* surface = page.surface();
    const QStringList id = ids();
    struct Step {
        Qt::Key key;
        std::optional<QString> selected;
    };
    // Two columns: 0 1 / 2 3 / 4.
    const std::vector<Step> steps{
        {Qt::Key_Return, std::nullopt},  // nothing selected: nothing to open
        {Qt::Key_Down, id[0]},           // with no selection any arrow selects the first tile
        {Qt::Key_Left, id[0]},           // the first tile stays
        {Qt::Key_Up, id[0]},             // Up in the first row: the first tile
        {Qt::Key_Right, id[1]},
        {Qt::Key_Down, id[3]},
        {Qt::Key_Down, id[4]},   // Down in the last row: the last tile
        {Qt::Key_Right, id[4]},  // Right on the last tile stays
        {Qt::Key_Up, id[2]},
        {Qt::Key_Left, id[1]},
    };
    QSignalSpy opened(&page, &DrivesViewController::openRequested);
    for (const Step& s : steps) {
        SCOPED_TRACE(int(s.key));
        QTest::keyClick(surface, s.key);
        EXPECT_EQ(page.selectedID(), s.selected);
    }
    EXPECT_EQ(opened.count(), 0);
    QTest::keyClick(surface, Qt::Key_Return);
    QTest::keyClick(surface, Qt::Key_Enter, Qt::KeypadModifier);
    ASSERT_EQ(opened.count(), 2);
    EXPECT_EQ(opened[0][0].toString(), id[1]);
    EXPECT_EQ(opened[1][0].toString(), id[1]);
    for (qsizetype i = 0; i < page.tiles().size(); ++i)
        EXPECT_EQ(page.tiles()[i]->isSelected(), i == 1);
}

TEST_F(DrivesPageTest, otherKeysGoOnToTheWindow)
{
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(page.surface(), &escape);
    EXPECT_FALSE(escape.isAccepted());
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    QApplication::sendEvent(page.surface(), &down);
    EXPECT_TRUE(down.isAccepted());
}

TEST_F(DrivesPageTest, clicksSelectAndADoubleClickOpens)
{
    QWidget* surface = page.surface();
    QSignalSpy opened(&page, &DrivesViewController::openRequested);
    QTest::mouseClick(surface, Qt::LeftButton, Qt::NoModifier, centreOf(2));
    EXPECT_EQ(page.selectedID(), ids()[2]);
    // Between the tiles and below them: the selection goes.
    QTest::mouseClick(surface, Qt::LeftButton, Qt::NoModifier, QPoint(322, 100));
    EXPECT_EQ(page.selectedID(), std::nullopt);
    QTest::mouseDClick(surface, Qt::LeftButton, Qt::NoModifier, centreOf(3));
    EXPECT_EQ(page.selectedID(), ids()[3]);
    ASSERT_EQ(opened.count(), 1);
    EXPECT_EQ(opened[0][0].toString(), ids()[3]);
    QTest::mouseDClick(surface, Qt::LeftButton, Qt::NoModifier, QPoint(600, 250));
    EXPECT_EQ(opened.count(), 1);
}

TEST_F(DrivesPageTest, theContextMenuOffersEjectOnlyWhereTheOwnerAllows)
{
    const auto titles = [&](const QString& id) {
        std::unique_ptr<QMenu> menu(page.menu(id));
        QStringList out;
        for (QAction* a : menu->actions())
            out << a->objectName();
        return out;
    };
    EXPECT_EQ(titles(u"/media/ana/PEN"_qs),
              (QStringList{u"drivesMenuOpen"_qs, u"drivesMenuEject"_qs, u"drivesMenuProperties"_qs}));
    EXPECT_EQ(titles(u"/"_qs), (QStringList{u"drivesMenuOpen"_qs, u"drivesMenuProperties"_qs}));
    page.setCanEject(nullptr);
    EXPECT_EQ(titles(u"/media/ana/PEN"_qs), (QStringList{u"drivesMenuOpen"_qs, u"drivesMenuProperties"_qs}));
    page.setCanEject([this](const QString& id) { return ejectable.contains(id); });

    struct Case {
        const char* action;
        const char* key;
        const char* signal;
    };
    const std::vector<Case> cases{
        {"drivesMenuOpen", "explorer.menu.open", SIGNAL(openRequested(QString))},
        {"drivesMenuEject", "explorer.menu.eject", SIGNAL(ejectRequested(QString))},
        {"drivesMenuProperties", "explorer.menu.properties", SIGNAL(propertiesRequested(QString))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        QSignalSpy spy(&page, c.signal);
        std::unique_ptr<QMenu> menu(page.menu(u"/media/ana/PEN"_qs));
        auto* action = menu->findChild<QAction*>(QString::fromLatin1(c.action));
        ASSERT_TRUE(action);
        EXPECT_EQ(action->text(), L::string(QString::fromLatin1(c.key)));
        EXPECT_TRUE(action->shortcut().isEmpty());
        action->trigger();
        ASSERT_EQ(spy.count(), 1);
        EXPECT_EQ(spy[0][0].toString(), u"/media/ana/PEN"_qs);
    }
}

TEST_F(DrivesPageTest, aMenuOutlivingItsPageDoesNothing)
{
    auto* other = new DrivesViewController;
    other->show(items, QLocale(QLocale::English));
    std::unique_ptr<QMenu> menu(other->menu(u"/media/ana/PEN"_qs));
    delete other;
    for (QAction* a : menu->actions())
        a->trigger();  // no page to tell: nothing happens, nothing crashes
}

TEST_F(DrivesPageTest, aRightClickSelectsTheTileBeforeItsMenu)
{
    QContextMenuEvent empty(QContextMenuEvent::Mouse, QPoint(600, 250), page.surface()->mapToGlobal(QPoint(600, 250)));
    QApplication::sendEvent(page.surface(), &empty);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_EQ(page.selectedID(), std::nullopt);

    QContextMenuEvent onTile(QContextMenuEvent::Mouse, centreOf(1), page.surface()->mapToGlobal(centreOf(1)));
    QApplication::sendEvent(page.surface(), &onTile);
    EXPECT_EQ(page.selectedID(), ids()[1]);
    ASSERT_TRUE(test::waitUntil([] { return QApplication::activePopupWidget() != nullptr; }));
    QWidget* popup = QApplication::activePopupWidget();
    EXPECT_EQ(popup->objectName(), u"drivesMenu"_qs);
    EXPECT_EQ(popup->actions().size(), 3);
    popup->close();
}

TEST_F(DrivesPageTest, theBarTurnsRedFromNinetyPercentUsed)
{
    struct Case {
        quint64 free;
        bool red;
    };
    for (const Case& c : {Case{110, false}, Case{100, true}, Case{0, true}, Case{900, false}}) {
        SCOPED_TRACE(c.free);
        page.update(u"/media/ana/PEN"_qs, capacity(1000, c.free));
        DriveBarView* bar = page.tiles()[1]->bar();
        ASSERT_FALSE(bar->isHidden());
        const QImage image = bar->grab().toImage();
        // A pixel at 5 % of the width, mid-height: inside the used part in every case.
        const QColor sample = image.pixelColor(int(image.width() * 0.05), image.height() / 2);
        const QColor expected = c.red ? QColor(0xFF, 0x3B, 0x30) : bar->palette().color(QPalette::Highlight);
        EXPECT_EQ(sample.rgb(), expected.rgb());
        // Past the used share: the track, never the fill.
        const QColor past = image.pixelColor(int(image.width() * 0.97), image.height() / 2);
        if (c.free >= 100) {
            EXPECT_NE(past.rgb(), expected.rgb());
        }
    }
}

TEST_F(DrivesPageTest, theSurfaceFollowsTheVisibleWidth)
{
    page.view()->resize(400, 300);
    ASSERT_TRUE(test::waitUntil([&] { return page.surface()->columns() == 1; }));
    EXPECT_EQ(page.surface()->width(), page.view()->viewport()->width());
    EXPECT_EQ(page.tiles()[4]->geometry(), QRect(16, 44 + 4 * 80, 300, 68));
    EXPECT_EQ(page.surface()->height(), 5 * 80 + 60);
    // Selecting a tile below the fold scrolls it into view.
    page.select(ids()[4]);
    const int scrolled = page.view()->verticalScrollBar()->value();
    EXPECT_GT(scrolled, 0);
    EXPECT_LE(page.tiles()[4]->geometry().bottom() - scrolled, page.view()->viewport()->height());
}

}  // namespace
}  // namespace qv::explorerapp
