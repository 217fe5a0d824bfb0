// Journeys through how the listing shows a folder: the built explorer's details list and folder tree read through
// the accessibility bus, names renamed and the tree's edge dragged through the X server.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "ExplorerJourneySupport.h"

namespace qv::explorerapp {
namespace {

using qv::test::Accessible;
using qv::test::AccessibleState;
using test::bothLanguages;
using test::FocusedObjects;
using test::LanguageCase;

const QString kListedRow = QStringLiteral("tree item");

class ExplorerListingJourney : public test::ExplorerJourney {
protected:
    Accessible listing()
    {
        return journey.waitFor(window, QStringLiteral("tree"), L::text("explorer.list.accessibleName"));
    }
};

// A user lists a folder holding a file and a folder whose names hold a line feed: the list and the tree show each
// on its one line, the line feed as its picture, and so does the path bar with the file selected. Renaming the file
// starts from its true name, and the name the user ends with keeps the line feed's byte.
TEST_F(ExplorerListingJourney, aNameWithALineFeedStaysOnItsLineAndRenamesFromItsTrueName)
{
    const QString folder = journey.home() + QStringLiteral("/Relatórios");
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/pasta\nnova")));
    {
        QFile file(folder + QStringLiteral("/linha\ndois.txt"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("texto\n");
    }
    open(folder, QStringLiteral("Relatórios"));
    if (HasFatalFailure())
        return;
    FocusedObjects focused(journey);

    const Accessible list = listing();
    ASSERT_FALSE(list.isNull()) << journey.describe();
    const Accessible file = journey.waitFor(list, kListedRow, QStringLiteral("linha\u240Adois.txt"));
    ASSERT_FALSE(file.isNull()) << journey.describe();
    EXPECT_FALSE(journey.waitFor(list, kListedRow, QStringLiteral("pasta\u240Anova")).isNull()) << journey.describe();

    // The tree's row of the folder, opened by its arrow, shows the inner folder on one line too.
    const Accessible tree = journey.waitFor(window, QStringLiteral("tree"), L::text("explorer.tree.accessibleName"));
    ASSERT_FALSE(tree.isNull()) << journey.describe();
    const Accessible here = journey.waitFor(tree, kListedRow, QStringLiteral("Relatórios"));
    ASSERT_FALSE(here.isNull()) << journey.describe();
    if (!here.has(AccessibleState::expanded)) {
        const QRect cell = here.extents();
        journey.display().click(QPoint(cell.left() - 7, cell.center().y()));
    }
    EXPECT_FALSE(journey.waitFor(tree, kListedRow, QStringLiteral("pasta\u240Anova")).isNull()) << journey.describe();
    for (const Accessible& view : {list, tree})
        EXPECT_TRUE(
            view.find([](const Accessible& a) { return a.role() == kListedRow && a.name().contains(u'\n'); }).isNull());

    journey.display().click(file.center());
    ASSERT_TRUE(journey.waitFor([&] { return file.has(AccessibleState::selected); })) << journey.describe();
    // The path bar ends with the selected file, on the bar's one line as its folder's crumb is.
    const Accessible crumb =
        journey.waitFor(window, QStringLiteral("label"),
                        L::text("explorer.pathBar.selectedFile").arg(QStringLiteral("linha\ndois.txt")));
    ASSERT_FALSE(crumb.isNull()) << journey.describe();
    const Accessible folderCrumb = journey.waitFor(window, QStringLiteral("push button"), QStringLiteral("Relatórios"));
    ASSERT_FALSE(folderCrumb.isNull()) << journey.describe();
    EXPECT_LE(crumb.extents().height(), folderCrumb.extents().height())
        << "file crumb " << crumb.extents().height() << " px high, its folder's " << folderCrumb.extents().height();
    ASSERT_TRUE(journey.display().keys(QStringLiteral("F2")));
    const Accessible field = focused.waitFor([](const Accessible& a) {
        return a.role() == QStringLiteral("text") && a.name() == L::text("explorer.rename.field");
    });
    ASSERT_FALSE(field.isNull()) << journey.describe();
    EXPECT_EQ(field.text(), QStringLiteral("linha\ndois.txt"));
    // Before the extension: " 2" typed after the line feed's name part.
    ASSERT_TRUE(journey.display().keys(QStringLiteral("End")));
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(journey.display().keys(QStringLiteral("Left")));
    ASSERT_TRUE(journey.display().type(QStringLiteral(" 2\n")));
    ASSERT_TRUE(journey.waitForPath(folder + QStringLiteral("/linha\ndois 2.txt"))) << journey.describe();
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/linha\ndois.txt")));
    EXPECT_FALSE(journey.waitFor(list, kListedRow, QStringLiteral("linha\u240Adois 2.txt")).isNull())
        << journey.describe();
}

// A user opens a folder whose name holds a line feed and opens a second tab there: the window's title and both tabs
// name the folder on one line, the line feed as its picture, as the path bar does; a tab's label is never cut to
// its first letters.
TEST_F(ExplorerListingJourney, aFolderNamedWithALineFeedTitlesItsWindowAndTabsOnOneLine)
{
    const QString folder = journey.home() + QStringLiteral("/pasta\nnova");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString title = QStringLiteral("pasta\u240Anova");
    open(folder, title);
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(journey.display().keys(QStringLiteral("ctrl+t")));
    QStringList tabs;
    EXPECT_TRUE(journey.waitFor([&] {
        tabs.clear();
        for (const Accessible& tab : journey::shownTabs(window))
            tabs.append(tab.name());
        return tabs == QStringList{title, title};
    })) << tabs.join(u'|').toStdString();
    EXPECT_EQ(window.name(), title);
}

// A user drags a file by its icon onto a folder's row of the same list, then, in the large icons, another file onto
// that folder's icon: each time the file moves into the folder. The drag leaves the item's own place first, where
// nothing may be dropped.
TEST_F(ExplorerListingJourney, draggingAFileOntoAFolderOfTheSameListingMovesItThere)
{
    const QString folder = journey.home() + QStringLiteral("/Mesa");
    const QString box = folder + QStringLiteral("/Caixa ção");
    ASSERT_TRUE(QDir().mkpath(box));
    for (const char* name : {"notas.txt", "zeta.txt"}) {
        QFile file(folder + u'/' + QString::fromLatin1(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("texto\n");
    }
    open(folder, QStringLiteral("Mesa"));
    if (HasFatalFailure())
        return;
    // Each step is answered before the next (a read through the bus): Qt merges motions that arrive together, and
    // a view begins a drag only at the second motion after the press.
    const auto dragInSteps = [&](QPoint from, QPoint to) {
        journey.display().moveTo(from);
        journey.display().press();
        constexpr int kSteps = 12;
        for (int step = 1; step <= kSteps; ++step) {
            journey.display().moveTo(from + (to - from) * step / kSteps);
            (void)window.name();
        }
        journey.display().release();
    };

    // The details list: pressed on the file's icon, at the left of its name cell (beside the name a press starts
    // a marquee), and let go on the folder's row.
    const Accessible list = listing();
    ASSERT_FALSE(list.isNull()) << journey.describe();
    const Accessible file = journey.waitFor(list, kListedRow, QStringLiteral("notas.txt"));
    const Accessible target = journey.waitFor(list, kListedRow, QStringLiteral("Caixa ção"));
    ASSERT_FALSE(file.isNull() || target.isNull()) << journey.describe();
    dragInSteps(QPoint(file.extents().left() + 10, file.extents().center().y()), target.center());
    ASSERT_TRUE(journey.waitForPath(box + QStringLiteral("/notas.txt"))) << journey.describe();
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/notas.txt")));
    ASSERT_TRUE(journey.waitFor([&] { return list.find(kListedRow, QStringLiteral("notas.txt")).isNull(); }))
        << journey.describe();

    // The large icons: the grid paints its items; the folder comes first, the file second, each in a cell of 128
    // by 104 after the grid's inset of 8, 8 apart, the icon in the cell's upper part.
    const Accessible icons = journey.waitFor(
        window, [](const Accessible& a) { return a.name() == L::text("explorer.menu.viewLargeIcons"); });
    ASSERT_FALSE(icons.isNull()) << journey.describe();
    journey.display().click(icons.center());
    const Accessible grid = journey.waitFor(window, [](const Accessible& a) {
        return a.name() == L::text("explorer.list.accessibleName") && a.has(AccessibleState::showing);
    });
    ASSERT_FALSE(grid.isNull()) << journey.describe();
    const QPoint origin = grid.extents().topLeft();
    dragInSteps(origin + QPoint(8 + 136 + 64, 8 + 40), origin + QPoint(8 + 64, 8 + 40));
    ASSERT_TRUE(journey.waitForPath(box + QStringLiteral("/zeta.txt"))) << journey.describe();
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/zeta.txt")));
}

class ExplorerListingHeaderJourney : public ::testing::TestWithParam<LanguageCase> {
protected:
    QString text(const char* key) const
    {
        return L::string(QString::fromLatin1(key), QString::fromLatin1(GetParam().language));
    }

    /// The explorer started on a folder of one file, in the case's language, with its details list and the list's
    /// last column (the size) found.
    void open()
    {
        const LanguageCase& c = GetParam();
        const QString folder = journey.home() + QStringLiteral("/Relatórios");
        ASSERT_TRUE(QDir().mkpath(folder));
        {
            QFile file(folder + QStringLiteral("/notas.txt"));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("texto\n");
        }
        c.apply(journey);
        ASSERT_TRUE(journey.start(QV_EXPLORER_PATH, {folder})) << journey.problem().toStdString();
        window = journey.waitForWindow(QStringLiteral("Relatórios"));
        ASSERT_FALSE(window.isNull()) << journey.describe();
        list = journey.waitFor(window, QStringLiteral("tree"), text("explorer.list.accessibleName"));
        ASSERT_FALSE(list.isNull()) << journey.describe();
        size = journey.waitFor(list, QStringLiteral("column header"), text("explorer.column.size"));
        ASSERT_FALSE(size.isNull()) << journey.describe();
        ASSERT_FALSE(journey.waitFor(list, kListedRow, QStringLiteral("notas.txt")).isNull()) << journey.describe();
    }

    /// The list's frame, a pixel or two, is all that may stand between the last column and the list's edge.
    bool reachesTheEdge() const
    {
        const QRect place = list.extents();
        const QRect last = size.extents();
        return last.right() <= place.right() && last.right() >= place.right() - 2;
    }
    std::string where() const
    {
        return "last column ends at " + std::to_string(size.extents().right()) + ", the list at "
               + std::to_string(list.extents().right());
    }

    qv::test::Journey journey;
    Accessible window;
    Accessible list;
    Accessible size;
};

// A user opens a folder in the details list, then widens the list by dragging the tree's edge to the left: each
// time the columns reach the list's right edge, with no empty stripe in the header beyond the last one.
TEST_P(ExplorerListingHeaderJourney, theColumnsReachTheListsRightEdge)
{
    QV_NEEDS_SESSION_DISPLAY(qv::test::xDisplayNamed());
    open();
    if (HasFatalFailure())
        return;
    EXPECT_TRUE(journey.waitFor([&] { return reachesTheEdge(); })) << where();

    const QRect before = list.extents();
    const Accessible edge = journey.waitFor(window, [&](const Accessible& object) {
        const QRect place = object.extents();
        return object.role() == QStringLiteral("grip") && place.height() > 0 && place.right() < before.left();
    });
    ASSERT_FALSE(edge.isNull()) << journey.describe();
    journey.display().drag(edge.center(), edge.center() - QPoint(60, 0));
    ASSERT_TRUE(journey.waitFor([&] { return list.extents().width() > before.width(); })) << journey.describe();
    EXPECT_TRUE(journey.waitFor([&] { return reachesTheEdge(); })) << where();
}

// A user narrows the date column by dragging its header's right edge to the left: the date column keeps the width
// the user gave it, and the columns still reach the list's right edge, the name column taking the width let go.
TEST_P(ExplorerListingHeaderJourney, aColumnNarrowedByHandLeavesNoStripPastTheLastColumn)
{
    QV_NEEDS_SESSION_DISPLAY(qv::test::xDisplayNamed());
    open();
    if (HasFatalFailure())
        return;
    const Accessible modified =
        journey.waitFor(list, QStringLiteral("column header"), text("explorer.column.modified"));
    ASSERT_FALSE(modified.isNull()) << journey.describe();
    ASSERT_TRUE(journey.waitFor([&] { return reachesTheEdge(); })) << where();

    const QRect before = modified.extents();
    const int narrowedBy = 60;
    journey.display().drag(QPoint(before.right(), before.center().y()),
                           QPoint(before.right() - narrowedBy, before.center().y()));
    ASSERT_TRUE(journey.waitFor([&] { return modified.extents().width() < before.width() - narrowedBy / 2; }))
        << "the date column is " << modified.extents().width() << " wide, was " << before.width();
    EXPECT_NEAR(modified.extents().width(), before.width() - narrowedBy, 2);
    EXPECT_TRUE(journey.waitFor([&] { return reachesTheEdge(); })) << where();
}

// A user opens an empty folder, in either language: the listing says so, and a screen reader reads the notice by
// its name.
TEST_P(ExplorerListingHeaderJourney, anEmptyFolderSaysSoToAScreenReader)
{
    QV_NEEDS_SESSION_DISPLAY(qv::test::xDisplayNamed());
    const QString folder = journey.home() + QStringLiteral("/Vazia ção");
    ASSERT_TRUE(QDir().mkpath(folder));
    GetParam().apply(journey);
    ASSERT_TRUE(journey.start(QV_EXPLORER_PATH, {folder})) << journey.problem().toStdString();
    window = journey.waitForWindow(QStringLiteral("Vazia ção"));
    ASSERT_FALSE(window.isNull()) << journey.describe();
    const Accessible notice = journey.waitFor(window, [&](const Accessible& object) {
        return object.role() == QStringLiteral("label") && object.name() == text("explorer.list.empty")
               && object.has(AccessibleState::showing);
    });
    ASSERT_FALSE(notice.isNull()) << journey.describe();
    const Accessible list = journey.waitFor(window, QStringLiteral("tree"), text("explorer.list.accessibleName"));
    ASSERT_FALSE(list.isNull()) << journey.describe();
    EXPECT_TRUE(list.extents().intersects(notice.extents()));
}

INSTANTIATE_TEST_SUITE_P(Languages, ExplorerListingHeaderJourney, bothLanguages(), [](const auto& info) {
    std::string name = info.param.language;
    std::erase(name, '-');
    return name;
});

}  // namespace
}  // namespace qv::explorerapp
