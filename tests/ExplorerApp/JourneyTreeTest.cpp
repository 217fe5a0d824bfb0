// Journeys through the folder tree: the built explorer driven with the pointer and the keyboard, its tree and
// window read through the accessibility bus.
#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "ExplorerJourneySupport.h"

namespace qv::explorerapp {
namespace {

using qv::test::Accessible;
using qv::test::AccessibleState;

const QString kTreeItem = QStringLiteral("tree item");

/// The explorer started in a folder, its one window and its folder tree on screen.
class ExplorerTreeJourney : public test::ExplorerJourney {
protected:
    /// Starts the explorer at `folder` and waits for its window, titled `title`, and its tree.
    void open(const QString& folder, const QString& title)
    {
        ASSERT_NO_FATAL_FAILURE(ExplorerJourney::open(folder, title));
        tree = journey.waitFor(window, QStringLiteral("tree"), L::text("explorer.tree.accessibleName"));
        ASSERT_FALSE(tree.isNull()) << journey.describe();
    }

    /// The first row of the tree with that title, once it shows.
    Accessible row(const QString& title) { return journey.waitFor(tree, kTreeItem, title); }

    /// Whether the window shows the folder titled `title`, the tree's selected row is that folder's and the rows
    /// titled `opened` are open.
    bool shows(const QString& title, const QStringList& opened = {})
    {
        if (window.name() != title)
            return false;
        QString selected;
        QStringList open;
        for (const Accessible& row : tree.children()) {
            if (row.role() != kTreeItem)
                continue;
            const QList<AccessibleState> states = row.states();
            if (states.contains(AccessibleState::selected))
                selected = row.name();
            if (states.contains(AccessibleState::expanded))
                open.append(row.name());
        }
        return selected == title
               && std::all_of(opened.cbegin(), opened.cend(), [&](const QString& row) { return open.contains(row); });
    }

    bool waitUntilShown(const QString& title, const QStringList& opened = {})
    {
        return journey.waitFor([&] { return shows(title, opened); });
    }

    /// A click on the path bar beside its crumbs, the path typed over the one shown, and Return.
    void typeInPathBar(const QString& path)
    {
        const QString name = L::text("explorer.pathBar.accessibility");
        const Accessible bar = journey.waitFor(window, QStringLiteral("filler"), name);
        ASSERT_FALSE(bar.isNull()) << journey.describe();
        const QRect place = bar.extents();
        journey.display().click(QPoint(place.right() - 8, place.center().y()));
        const Accessible field = journey.waitFor(bar, [&](const Accessible& object) {
            return object.role() == QStringLiteral("text") && object.name() == name
                   && object.has(AccessibleState::focused);
        });
        ASSERT_FALSE(field.isNull()) << journey.describe();
        ASSERT_TRUE(journey.display().type(path));
        ASSERT_TRUE(journey.waitFor([&] { return field.text() == path; })) << field.text().toStdString();
        ASSERT_TRUE(journey.display().keys(QStringLiteral("Return")));
    }

    /// Opens the row by its arrow, which stands in the indentation left of the row's own cell.
    void openByArrow(const QString& title)
    {
        const Accessible parent = row(title);
        ASSERT_FALSE(parent.isNull()) << journey.describe();
        const QRect cell = parent.extents();
        journey.display().click(QPoint(cell.left() - 7, cell.center().y()));
        ASSERT_TRUE(journey.waitFor([&] { return parent.has(AccessibleState::expanded); })) << journey.describe();
    }

    /// The tree's rows as "  name+" lines: two spaces per level, "+" for an open row.
    QStringList outline()
    {
        QStringList rows;
        int left = -1;
        for (const Accessible& row : tree.children()) {
            if (row.role() != kTreeItem)
                continue;
            const QRect place = row.extents();
            if (left < 0)
                left = place.left();
            rows.append(QString((place.left() - left) / 7, u' ') + row.name()
                        + (row.has(AccessibleState::expanded) ? QStringLiteral("+") : QString()));
        }
        return rows;
    }

    /// Whether the tree shows `lines` one after another, as `outline` writes them.
    bool showsInOrder(const QStringList& lines)
    {
        const QStringList rows = outline();
        qsizetype at = rows.indexOf(lines.value(0));
        for (qsizetype i = 1; at >= 0 && i < lines.size(); ++i)
            if (rows.value(at + i) != lines.at(i))
                return false;
        return at >= 0;
    }

    /// The listing's table.
    Accessible listing()
    {
        return journey.waitFor(window, QStringLiteral("tree"), L::text("explorer.list.accessibleName"));
    }

    /// The listing's row of that name selected by a click and cut with the keyboard.
    void cutInListing(const QString& name)
    {
        const Accessible item = journey.waitFor(listing(), kTreeItem, name);
        ASSERT_FALSE(item.isNull()) << journey.describe();
        journey.display().click(item.center());
        ASSERT_TRUE(journey.waitFor([&] { return item.has(AccessibleState::selected); })) << journey.describe();
        ASSERT_TRUE(journey.display().keys(QStringLiteral("ctrl+x")));
    }

    Accessible tree;
};

// A user clicks folder rows of the tree one after another, opening one row by its arrow on the way: each click
// opens the folder of the row clicked.
TEST_F(ExplorerTreeJourney, clickingAFolderRowOpensThatFolder)
{
    const QString home = journey.home();
    ASSERT_TRUE(QDir(home).mkpath(QStringLiteral("Alfa/Interna")));
    ASSERT_TRUE(QDir(home).mkpath(QStringLiteral("Beta ção/Gama")));
    open(home, QStringLiteral("home"));
    if (HasFatalFailure())
        return;

    const QString trash = L::text("explorer.tree.trash");
    struct Click {
        QString row;
        /// The row opened by its arrow first, to show the clicked row.
        QString opening;
    };
    const Click clicks[] = {
        {trash, {}},
        {QStringLiteral("home"), {}},
        {QStringLiteral("Alfa"), QStringLiteral("home")},
        {QStringLiteral("Beta ção"), {}},
        {trash, {}},
        {QStringLiteral("Interna"), QStringLiteral("Alfa")},
    };
    for (const Click& click : clicks) {
        SCOPED_TRACE(click.row.toStdString());
        if (!click.opening.isEmpty()) {
            openByArrow(click.opening);
            if (HasFatalFailure())
                return;
        }
        const Accessible target = row(click.row);
        ASSERT_FALSE(target.isNull()) << journey.describe();
        journey.display().click(target.center());
        ASSERT_TRUE(waitUntilShown(click.row)) << journey.describe();
    }

    // A double click on a folder row opens its folder and its row.
    journey.display().doubleClick(row(QStringLiteral("Beta ção")).center());
    ASSERT_TRUE(waitUntilShown(QStringLiteral("Beta ção"), {QStringLiteral("Beta ção")})) << journey.describe();
    EXPECT_FALSE(row(QStringLiteral("Gama")).isNull());
}

// A user opens home in the tree: only its rows whose folders hold a folder have an arrow, before any is opened; an
// empty folder, one of files and one whose only folder is hidden have none. A folder made in the empty one gives
// its row the arrow, and so does showing hidden items to the row of the hidden folder.
TEST_F(ExplorerTreeJourney, onlyRowsOfFoldersHoldingAFolderHaveAnArrow)
{
    const QString home = journey.home();
    for (const char* made : {"Alfa/Interna", "Vazia ção", "Escondida/.oculta"})
        ASSERT_TRUE(QDir(home).mkpath(QString::fromUtf8(made)));
    ASSERT_TRUE(test::writeJourneyFile(home + QStringLiteral("/Só arquivos/nota.txt"), "nota\n"));
    ASSERT_TRUE(test::writeJourneyFile(home + QStringLiteral("/Só arquivos/.oculto.txt"), "oculto\n"));
    open(home, QStringLiteral("home"));
    if (HasFatalFailure())
        return;
    openByArrow(QStringLiteral("home"));
    if (HasFatalFailure())
        return;
    struct Row {
        QString title;
        bool arrow;
    };
    const auto arrowsAre = [&](const std::vector<Row>& rows) {
        return std::all_of(rows.cbegin(), rows.cend(), [&](const Row& expected) {
            const Accessible shown = tree.find(kTreeItem, expected.title);
            return !shown.isNull() && shown.has(AccessibleState::expandable) == expected.arrow;
        });
    };
    const auto arrows = [&] {
        QStringList lines;
        for (const Accessible& row : tree.children())
            if (row.role() == kTreeItem)
                lines.append(row.name() + (row.has(AccessibleState::expandable) ? QStringLiteral(" ▸") : QString()));
        return lines.join(u'\n').toStdString();
    };
    ASSERT_TRUE(journey.waitFor([&] {
        return arrowsAre({{QStringLiteral("Alfa"), true},
                          {QStringLiteral("Vazia ção"), false},
                          {QStringLiteral("Só arquivos"), false},
                          {QStringLiteral("Escondida"), false}});
    })) << arrows();

    // A new folder made in the empty folder.
    journey.display().click(row(QStringLiteral("Vazia ção")).center());
    ASSERT_TRUE(waitUntilShown(QStringLiteral("Vazia ção"))) << journey.describe();
    ASSERT_TRUE(journey.display().keys(QStringLiteral("ctrl+shift+n")));
    ASSERT_TRUE(journey.waitFor([&] { return !QDir(home + QStringLiteral("/Vazia ção")).isEmpty(); }));
    EXPECT_TRUE(journey.waitFor([&] { return arrowsAre({{QStringLiteral("Vazia ção"), true}}); })) << arrows();

    const Accessible menuBar =
        journey.waitFor(window, [](const Accessible& object) { return object.role() == QStringLiteral("menu bar"); });
    ASSERT_FALSE(menuBar.isNull()) << journey.describe();
    ASSERT_TRUE(journey.chooseMenuItem(menuBar, {L::text("explorer.menu.view"), L::text("explorer.menu.showSubmenu"),
                                                 L::text("explorer.menu.showHidden")}))
        << journey.describe();
    EXPECT_TRUE(journey.waitFor([&] {
        return arrowsAre({{QStringLiteral("Escondida"), true}, {QStringLiteral("Só arquivos"), false}});
    })) << arrows();
}

// Another program makes a folder in one folder whose row the user never opened and takes away the only folder of
// another: no watch sees into those folders, yet each row gains or loses its arrow when the pointer reaches it. The
// arrows stayed as they were first found before.
TEST_F(ExplorerTreeJourney, anUnreadRowFollowsTheFoldersAnotherProgramChangesInIt)
{
    const QString home = journey.home();
    struct Row {
        QString title;
        /// The folder inside, made when the row starts without an arrow, removed when it starts with one.
        QString inside;
        bool arrowBefore;
    };
    const std::vector<Row> rows{{QStringLiteral("Caixa ção"), QStringLiteral("Nova\nlinha"), false},
                                {QStringLiteral("Cheia"), QStringLiteral("Dentro"), true}};
    for (const Row& r : rows)
        ASSERT_TRUE(QDir(home).mkpath(r.arrowBefore ? r.title + u'/' + r.inside : r.title));
    open(home, QStringLiteral("home"));
    if (HasFatalFailure())
        return;
    openByArrow(QStringLiteral("home"));
    if (HasFatalFailure())
        return;
    const auto hasArrow = [&](const QString& title, bool arrow) {
        const Accessible shown = tree.find(kTreeItem, title);
        return !shown.isNull() && shown.has(AccessibleState::expandable) == arrow;
    };
    for (const Row& r : rows)
        ASSERT_TRUE(journey.waitFor([&] { return hasArrow(r.title, r.arrowBefore); }))
            << r.title.toStdString() << journey.describe();

    for (const Row& r : rows) {
        const QString inside = home + u'/' + r.title + u'/' + r.inside;
        ASSERT_TRUE(r.arrowBefore ? QDir().rmdir(inside) : QDir().mkdir(inside)) << r.title.toStdString();
    }
    for (const Row& r : rows) {
        journey.display().moveTo(row(r.title).center());
        EXPECT_TRUE(journey.waitFor([&] { return hasArrow(r.title, !r.arrowBefore); }))
            << r.title.toStdString() << journey.describe();
    }
}

// A user types paths into the path bar: each time the tree opens the rows down to the folder and selects it, for
// a folder two levels under home and, once the user shows system items (the file system's /usr is one), for one
// under the file system's root.
TEST_F(ExplorerTreeJourney, theTreeFollowsAPathTypedInThePathBar)
{
    const QString home = journey.home();
    ASSERT_TRUE(QDir(home).mkpath(QStringLiteral("Projetos/Relatório 2024")));
    open(home, QStringLiteral("home"));
    if (HasFatalFailure())
        return;

    typeInPathBar(home + QStringLiteral("/Projetos/Relatório 2024"));
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(waitUntilShown(QStringLiteral("Relatório 2024"), {QStringLiteral("home"), QStringLiteral("Projetos")}))
        << journey.describe();

    const Accessible menuBar =
        journey.waitFor(window, [](const Accessible& object) { return object.role() == QStringLiteral("menu bar"); });
    ASSERT_TRUE(journey.chooseMenuItem(menuBar, {L::text("explorer.menu.view"), L::text("explorer.menu.showSubmenu"),
                                                 L::text("explorer.menu.showSystemItems")}))
        << journey.describe();
    typeInPathBar(QStringLiteral("/usr/share"));
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(waitUntilShown(QStringLiteral("share"), {L::text("explorer.volume.root"), QStringLiteral("usr")}))
        << journey.describe();
}

// A user deep in the tree shows hidden items from the View menu, then hides them again: each time the rows the user
// opened stay open, the folder shown stays the tree's chosen row, and the hidden folder comes and goes among them.
TEST_F(ExplorerTreeJourney, showingAndHidingHiddenItemsKeepsTheOpenRowsAndTheChosenFolder)
{
    const QString home = journey.home();
    ASSERT_TRUE(QDir(home).mkpath(QStringLiteral("Projetos/Relatório 2024")));
    ASSERT_TRUE(QDir(home).mkpath(QStringLiteral(".oculta ção")));
    open(home, QStringLiteral("home"));
    if (HasFatalFailure())
        return;
    typeInPathBar(home + QStringLiteral("/Projetos/Relatório 2024"));
    if (HasFatalFailure())
        return;
    const QStringList opened{QStringLiteral("home"), QStringLiteral("Projetos")};
    ASSERT_TRUE(waitUntilShown(QStringLiteral("Relatório 2024"), opened)) << journey.describe();

    const Accessible menuBar =
        journey.waitFor(window, [](const Accessible& object) { return object.role() == QStringLiteral("menu bar"); });
    ASSERT_FALSE(menuBar.isNull()) << journey.describe();
    const QStringList showHidden{L::text("explorer.menu.view"), L::text("explorer.menu.showSubmenu"),
                                 L::text("explorer.menu.showHidden")};
    for (const bool hiddenShown : {true, false}) {
        SCOPED_TRACE(hiddenShown ? "shown" : "hidden");
        ASSERT_TRUE(journey.chooseMenuItem(menuBar, showHidden)) << journey.describe();
        const auto hiddenRowShows = [&] { return !tree.find(kTreeItem, QStringLiteral(".oculta ção")).isNull(); };
        ASSERT_TRUE(journey.waitFor([&] { return hiddenRowShows() == hiddenShown; })) << outline().join(u'\n').toStdString();
        EXPECT_TRUE(journey.waitFor([&] { return shows(QStringLiteral("Relatório 2024"), opened); }))
            << outline().join(u'\n').toStdString();
    }
}

// A user opens a folder of the tree, moves another folder into it and back out (cut in the listing, pasted in the
// folder chosen in the tree): the open rows stay open, the window stays where the user went, and the moved folder
// shows where it went.
TEST_F(ExplorerTreeJourney, openRowsStayOpenAcrossAMoveInAndOut)
{
    const QString home = journey.home();
    ASSERT_TRUE(QDir(home).mkpath(QStringLiteral("Caixa/Fixa")));
    ASSERT_TRUE(QDir(home).mkpath(QStringLiteral("Solta ção/Dentro")));
    open(home, QStringLiteral("home"));
    if (HasFatalFailure())
        return;
    for (const QString& title : {QStringLiteral("home"), QStringLiteral("Caixa")}) {
        openByArrow(title);
        if (HasFatalFailure())
            return;
    }
    // Two spaces per level; the moved folder keeps its arrow and stays closed.
    const QStringList outside{QStringLiteral("  home+"), QStringLiteral("    Caixa+"), QStringLiteral("      Fixa"),
                              QStringLiteral("    Solta ção")};
    const QStringList inside{QStringLiteral("  home+"), QStringLiteral("    Caixa+"), QStringLiteral("      Fixa"),
                             QStringLiteral("      Solta ção")};
    ASSERT_TRUE(journey.waitFor([&] { return showsInOrder(outside); })) << outline().join(u'\n').toStdString();

    struct Move {
        QString into;
        QString arrived;
        QStringList shown;
    };
    const Move moves[] = {
        {QStringLiteral("Caixa"), home + QStringLiteral("/Caixa/Solta ção/Dentro"), inside},
        {QStringLiteral("home"), home + QStringLiteral("/Solta ção/Dentro"), outside},
    };
    for (const Move& move : moves) {
        SCOPED_TRACE(move.into.toStdString());
        cutInListing(QStringLiteral("Solta ção"));
        if (HasFatalFailure())
            return;
        journey.display().click(row(move.into).center());
        ASSERT_TRUE(waitUntilShown(move.into)) << journey.describe();
        ASSERT_TRUE(journey.display().keys(QStringLiteral("ctrl+v")));
        ASSERT_TRUE(journey.waitForPath(move.arrived));
        EXPECT_TRUE(journey.waitFor([&] { return showsInOrder(move.shown) && shows(move.into); }))
            << outline().join(u'\n').toStdString();
    }
}

// A user renames a folder from its row's menu in the tree and types the name of another folder beside it, then of
// a file beside it: each time the field stays open and says why beside it, as the listing's rename does, and nothing
// moves. Escape keeps the old name.
TEST_F(ExplorerTreeJourney, renamingAFolderToANameItsFolderHoldsIsRefusedInTheField)
{
    const QString home = journey.home();
    ASSERT_TRUE(QDir(home).mkpath(QStringLiteral("Caixa/Fixa")));
    ASSERT_TRUE(QDir(home).mkpath(QStringLiteral("Solta ção/Dentro")));
    {
        QFile file(home + QStringLiteral("/notas.txt"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    open(home, QStringLiteral("home"));
    if (HasFatalFailure())
        return;
    openByArrow(QStringLiteral("home"));
    if (HasFatalFailure())
        return;
    QStringList shown;
    // The journey's end, after this body, still delivers events: the recording ends with `shown`.
    const QObject recording;
    QObject::connect(&journey.accessibility(), &qv::test::AccessibilityBus::event, &recording,
                     [&shown](const QString&, const QString& path) {
                         if (!shown.contains(path))
                             shown.append(path);
                     });
    test::FocusedObjects focused(journey);

    const Accessible loose = row(QStringLiteral("Solta ção"));
    ASSERT_FALSE(loose.isNull()) << journey.describe();
    journey.display().click(loose.center(), 3);
    // The menu shown last among the objects the bus told of.
    Accessible rename;
    ASSERT_TRUE(journey.waitFor([&] {
        for (auto path = shown.crbegin(); path != shown.crend() && rename.isNull(); ++path) {
            Accessible object(journey.accessibility().connection(), journey.application().service(), *path);
            for (int depth = 0; object && depth < 4; ++depth, object = object.parent())
                if (object.role() == QStringLiteral("popup menu") && object.has(AccessibleState::showing)) {
                    rename = object.find(QStringLiteral("menu item"), L::text("explorer.menu.rename"));
                    break;
                }
        }
        return !rename.isNull();
    })) << journey.describe();
    journey.display().click(rename.center());
    const Accessible field = focused.waitFor([](const Accessible& a) {
        return a.role() == QStringLiteral("text") && a.name() == L::text("explorer.tree.renameField");
    });
    ASSERT_FALSE(field.isNull()) << journey.describe();
    EXPECT_EQ(field.text(), QStringLiteral("Solta ção"));

    for (const QString& taken : {QStringLiteral("Caixa"), QStringLiteral("notas.txt")}) {
        SCOPED_TRACE(taken.toStdString());
        ASSERT_TRUE(journey.display().keys(QStringLiteral("ctrl+a")));
        ASSERT_TRUE(journey.display().type(taken + u'\n'));
        const Accessible why = journey.waitFor(window, [&](const Accessible& a) {
            return a.role() == QStringLiteral("label") && a.name() == L::text("explorer.name.error.exists")
                   && a.has(AccessibleState::showing);
        });
        ASSERT_FALSE(why.isNull()) << journey.describe();
        EXPECT_EQ(field.text(), taken);
        EXPECT_TRUE(field.has(AccessibleState::showing));
    }
    ASSERT_TRUE(journey.display().keys(QStringLiteral("Escape")));
    ASSERT_TRUE(journey.waitFor([&] { return !field.has(AccessibleState::showing); })) << journey.describe();
    for (const char* kept : {"Solta ção/Dentro", "Caixa/Fixa", "notas.txt"})
        EXPECT_TRUE(QFileInfo::exists(home + u'/' + QString::fromUtf8(kept))) << kept;
    EXPECT_TRUE(journey.isRunning());
}

// A user drags a file by its icon from the listing onto a folder's row in the tree: the file moves into that folder.
TEST_F(ExplorerTreeJourney, draggingAFileFromTheListingOntoAFolderRowMovesItThere)
{
    const QString home = journey.home();
    ASSERT_TRUE(QDir(home).mkpath(QStringLiteral("Caixa ção")));
    {
        QFile file(home + QStringLiteral("/notas.txt"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("texto\n");
    }
    open(home, QStringLiteral("home"));
    if (HasFatalFailure())
        return;
    openByArrow(QStringLiteral("home"));
    if (HasFatalFailure())
        return;
    const Accessible box = row(QStringLiteral("Caixa ção"));
    ASSERT_FALSE(box.isNull()) << journey.describe();
    const Accessible item = journey.waitFor(listing(), kTreeItem, QStringLiteral("notas.txt"));
    ASSERT_FALSE(item.isNull()) << journey.describe();

    // By the icon, at the left of the name cell: a press beside the name starts a marquee. Each step is answered
    // before the next is made (the server's round trip, then a read through the bus, which the explorer answers
    // after the motion before it): Qt merges motions that arrive together, and an item view begins a drag only at
    // the second motion after the press.
    const QRect cell = item.extents();
    const QPoint from(cell.left() + 10, cell.center().y());
    const QPoint to = box.center();
    journey.display().moveTo(from);
    journey.display().press();
    constexpr int kSteps = 12;
    for (int step = 1; step <= kSteps; ++step) {
        journey.display().moveTo(from + (to - from) * step / kSteps);
        (void)window.name();
    }
    journey.display().release();
    EXPECT_TRUE(journey.waitForPath(home + QStringLiteral("/Caixa ção/notas.txt"))) << journey.describe();
    EXPECT_FALSE(QFile::exists(home + QStringLiteral("/notas.txt")));
}

// A user drags the edge between the tree and the listing to the right: the tree widens by as much.
TEST_F(ExplorerTreeJourney, draggingTheTreesEdgeWidensIt)
{
    open(journey.home(), QStringLiteral("home"));
    if (HasFatalFailure())
        return;
    const QRect before = tree.extents();
    const Accessible edge = journey.waitFor(window, [&](const Accessible& object) {
        const QRect place = object.extents();
        return object.role() == QStringLiteral("grip") && place.height() > 0 && place.left() >= before.right();
    });
    ASSERT_FALSE(edge.isNull()) << journey.describe();
    journey.display().drag(edge.center(), edge.center() + QPoint(80, 0));
    EXPECT_TRUE(journey.waitFor([&] { return tree.extents().width() == before.width() + 80; }))
        << tree.extents().width() << " after " << before.width();
}

}  // namespace
}  // namespace qv::explorerapp
