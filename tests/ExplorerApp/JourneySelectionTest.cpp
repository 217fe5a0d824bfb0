// Journeys of what the pointer and the keys leave selected in the details list, where the list shows it, and what
// opening a file does: the built explorer driven through XTest, its rows, status line, folder tree and alerts read
// through the accessibility bus.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include "Common/Journey.h"
#include "Common/SessionDisplay.h"
#include "ExplorerCore/ByteCountText.h"
#include "ExplorerJourneySupport.h"
#include "Platform/ChildProcess.h"
#include "QuorvelleCore/Foundation/FileNameCodec.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QvTestPaths.h"

namespace qv::explorerapp::journey {
namespace {

const QString kRow = QStringLiteral("tree item");

using test::ByteNames;

Accessible detailsList(qv::test::Journey& journey, const Accessible& window)
{
    return journey.waitFor(window,
                           [](const Accessible& a) { return a.name() == L::text("explorer.list.accessibleName"); });
}

/// The row shows between the list's header and its bottom edge.
bool inView(const Accessible& list, const Accessible& header, const Accessible& row)
{
    const QRect place = row.extents();
    return !place.isEmpty() && place.top() >= header.extents().bottom() && place.bottom() <= list.extents().bottom();
}

std::string placeOf(const Accessible& list, const Accessible& header, const Accessible& row)
{
    const QRect r = row.extents();
    return "row " + std::to_string(r.top()) + ".." + std::to_string(r.bottom()) + ", list below the header from "
           + std::to_string(header.extents().bottom()) + " to " + std::to_string(list.extents().bottom());
}

// A user clicks a file, selects everything with Ctrl+A and at once clicks the same file again: the two clicks make
// no double click across the Ctrl+A. The file is left selected alone and nothing opens; a file is opened only on
// purpose (Return), and then in the user's application. Names in non-ASCII text, with a line feed and not UTF-8.
TEST(ExplorerSelectionJourney, aClickOnAFileOfTheWholeSelectionSelectsItAloneAndOpensNothing)
{
    QV_NEEDS_SESSION_DISPLAY(qv::test::xDisplayNamed());
    qv::test::Journey journey;
    // The user's viewer of plain text, their default for the type; it notes that it ran.
    const std::optional<QString> viewed = test::installTextViewer(journey);
    ASSERT_TRUE(viewed);
    test::SelectionFolder selection(journey.home());
    ASSERT_TRUE(selection.make());
    const QString& folder = selection.path();

    ASSERT_TRUE(journey.start(QV_EXPLORER_PATH, {folder})) << journey.problem().toStdString();
    const Accessible window = journey.waitForWindow(test::SelectionFolder::title);
    ASSERT_FALSE(window.isNull()) << journey.describe();
    const Accessible status =
        journey.waitFor(window, [&](const Accessible& a) { return a.name() == L::text("explorer.statusBar.text"); });
    ASSERT_FALSE(status.isNull()) << journey.describe();
    const Accessible list = detailsList(journey, window);
    ASSERT_FALSE(list.isNull()) << journey.describe();
    const auto selected = &test::selectionStatus;
    const auto statusReads = [&](const QString& want) {
        return journey.waitFor([&] { return status.description().contains(want); });
    };

    const Accessible first = journey.waitFor(list, kRow, QStringLiteral("ficheiro-ç.txt"));
    const Accessible second = journey.waitFor(list, kRow, QStringLiteral("linha\u240Adois.txt"));
    ASSERT_FALSE(first.isNull() || second.isNull()) << journey.describe();
    journey.display().click(first.center());
    ASSERT_TRUE(statusReads(selected(1, 100))) << status.description().toStdString();

    // Ctrl+A and the click follow each other at once, as a quick user's do: the click comes well within the
    // double-click interval of the first, at the same place.
    ASSERT_TRUE(journey.display().keys(QStringLiteral("ctrl+a")));
    journey.display().click(first.center());
    EXPECT_TRUE(journey.waitFor([&] {
        return first.has(AccessibleState::selected) && !second.has(AccessibleState::selected);
    })) << journey.describe();
    EXPECT_TRUE(statusReads(selected(1, 100))) << status.description().toStdString();

    // The file whose name is not UTF-8, read as it shows (its byte as U+FFFD) and opened on purpose, reaches the
    // viewer and the recent files; the first, only clicked, never does.
    const Accessible third = journey.waitFor(list, kRow, QStringLiteral("caf\uFFFD.txt"));
    ASSERT_FALSE(third.isNull()) << journey.describe();
    journey.display().click(third.center());
    ASSERT_TRUE(statusReads(selected(1, 300))) << status.description().toStdString();
    ASSERT_TRUE(journey.display().keys(QStringLiteral("Return")));
    ASSERT_TRUE(journey.waitForPath(*viewed)) << journey.describe();
    QFile seen(*viewed);
    ASSERT_TRUE(seen.open(QIODevice::ReadOnly));
    EXPECT_EQ(seen.readAll(), FileNameCodec::encode(folder) + "/caf\xe9.txt");
    const Accessible tree = journey.waitFor(window, QStringLiteral("tree"), L::text("explorer.tree.accessibleName"));
    ASSERT_FALSE(tree.isNull()) << journey.describe();
    EXPECT_FALSE(journey.waitFor(tree, kRow, QStringLiteral("caf\uFFFD.txt")).isNull()) << journey.describe();
    EXPECT_TRUE(tree.find(kRow, QStringLiteral("ficheiro-ç.txt")).isNull()) << journey.describe();

    ASSERT_TRUE(journey.display().keys(QStringLiteral("ctrl+q")));
    ASSERT_TRUE(journey.waitFor([&] { return !journey.isRunning(); })) << journey.describe();
    EXPECT_EQ(journey.quit(), 0);
}

// A user selects the first file of a long folder and clicks the Name column's header: the order turns, and the list
// scrolls so that the selected file, now at the bottom, stays in view. Names in non-ASCII text, with a line feed and
// not UTF-8 sort among the others.
TEST(ExplorerSelectionJourney, aSortByTheColumnHeaderKeepsTheSelectedFileInView)
{
    QV_NEEDS_SESSION_DISPLAY(qv::test::xDisplayNamed());
    qv::test::Journey journey;
    const QString folder = journey.home() + QStringLiteral("/Ordem");
    ASSERT_TRUE(QDir().mkpath(folder));
    ByteNames names(folder);
    for (int i = 0; i < 80; ++i)
        ASSERT_TRUE(names.file(QStringLiteral("item-%1.txt").arg(i, 2, 10, QLatin1Char('0')).toUtf8(), 10));
    ASSERT_TRUE(names.file(QStringLiteral("ação.txt").toUtf8(), 10));
    ASSERT_TRUE(names.file("caf\xe9.txt", 10));
    ASSERT_TRUE(names.file("linha\ndois.txt", 10));

    ASSERT_TRUE(journey.start(QV_EXPLORER_PATH, {folder})) << journey.problem().toStdString();
    const Accessible window = journey.waitForWindow(QStringLiteral("Ordem"));
    ASSERT_FALSE(window.isNull()) << journey.describe();
    const Accessible list = detailsList(journey, window);
    ASSERT_FALSE(list.isNull()) << journey.describe();
    const Accessible header = journey.waitFor(list, QStringLiteral("column header"), L::text("explorer.column.name"));
    ASSERT_FALSE(header.isNull()) << journey.describe();
    const QString shown = QStringLiteral("ação.txt");
    const Accessible file = journey.waitFor(list, kRow, shown);
    ASSERT_FALSE(file.isNull()) << journey.describe();
    ASSERT_TRUE(inView(list, header, file)) << placeOf(list, header, file);
    journey.display().click(file.center());
    ASSERT_TRUE(journey.waitFor([&] { return file.has(AccessibleState::selected); })) << journey.describe();
    const int before = file.extents().top();

    journey.display().click(header.center());
    // The listing is presented again: its rows are new objects.
    Accessible moved;
    EXPECT_TRUE(journey.waitFor([&] {
        moved = listingRow(window, shown);
        return !moved.isNull() && moved.has(AccessibleState::selected) && moved.extents().top() != before
               && inView(list, header, moved);
    })) << (moved.isNull() ? journey.describe() : placeOf(list, header, moved));
    // The order did turn: the file, first before, is now below the others.
    for (const QString& other :
         {QStringLiteral("item-00.txt"), QStringLiteral("caf\uFFFD.txt"), QStringLiteral("linha\u240Adois.txt")}) {
        const Accessible row = listingRow(window, other);
        ASSERT_FALSE(row.isNull()) << other.toStdString() << journey.describe();
        EXPECT_LT(row.extents().top(), moved.extents().top()) << other.toStdString();
    }

    ASSERT_TRUE(journey.display().keys(QStringLiteral("ctrl+q")));
    ASSERT_TRUE(journey.waitFor([&] { return !journey.isRunning(); })) << journey.describe();
    EXPECT_EQ(journey.quit(), 0);
}

// A user opens the last folder of a long folder, goes Back (Alt+Left), opens it again and goes Up (the toolbar's
// button): each time the folder they came from is selected in the list, and in view, though it lies far below the list's first page. Its name holds
// non-ASCII text, a line feed and a byte that is not UTF-8.
TEST(ExplorerSelectionJourney, backAndUpSelectTheFolderTheyCameFromInView)
{
    QV_NEEDS_SESSION_DISPLAY(qv::test::xDisplayNamed());
    qv::test::Journey journey;
    const QString folder = journey.home() + QStringLiteral("/Pastas");
    ASSERT_TRUE(QDir().mkpath(folder));
    ByteNames names(folder);
    for (int i = 0; i < 60; ++i)
        ASSERT_TRUE(names.folder(QStringLiteral("pasta-%1").arg(i, 2, 10, QLatin1Char('0')).toUtf8()));
    ASSERT_TRUE(names.folder(QStringLiteral("Último\ncaf").toUtf8() + "\xe9"));
    const QString shown = QStringLiteral("Último\u240Acaf\uFFFD");

    ASSERT_TRUE(journey.start(QV_EXPLORER_PATH, {folder})) << journey.problem().toStdString();
    const Accessible window = journey.waitForWindow(QStringLiteral("Pastas"));
    ASSERT_FALSE(window.isNull()) << journey.describe();
    const Accessible list = detailsList(journey, window);
    ASSERT_FALSE(list.isNull()) << journey.describe();
    const Accessible header = journey.waitFor(list, QStringLiteral("column header"), L::text("explorer.column.name"));
    ASSERT_FALSE(header.isNull()) << journey.describe();
    const Accessible top = journey.waitFor(list, kRow, QStringLiteral("pasta-00"));
    ASSERT_FALSE(top.isNull()) << journey.describe();
    journey.display().click(top.center());
    ASSERT_TRUE(journey.waitFor([&] { return top.has(AccessibleState::selected); })) << journey.describe();

    const auto openLast = [&] {
        ASSERT_TRUE(journey.display().keys(QStringLiteral("End")));
        Accessible last;
        ASSERT_TRUE(journey.waitFor([&] {
            last = listingRow(window, shown);
            return !last.isNull() && last.has(AccessibleState::selected);
        })) << journey.describe();
        ASSERT_TRUE(journey.display().keys(QStringLiteral("Return")));
        ASSERT_TRUE(journey.waitFor([&] { return window.name() != QStringLiteral("Pastas"); })) << journey.describe();
    };
    const auto cameBackTo = [&](const char* how) {
        ASSERT_TRUE(journey.waitFor([&] { return window.name() == QStringLiteral("Pastas"); }))
            << how << journey.describe();
        Accessible row;
        EXPECT_TRUE(journey.waitFor([&] {
            row = listingRow(window, shown);
            return !row.isNull() && row.has(AccessibleState::selected) && inView(list, header, row);
        })) << how
            << ": " << (row.isNull() ? journey.describe() : placeOf(list, header, row));
    };

    openLast();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(journey.display().keys(QStringLiteral("alt+Left")));
    cameBackTo("back");
    ASSERT_FALSE(HasFatalFailure());

    openLast();
    ASSERT_FALSE(HasFatalFailure());
    const Accessible up = journey.waitFor(window, QStringLiteral("push button"), L::text("explorer.toolbar.up"));
    ASSERT_FALSE(up.isNull()) << journey.describe();
    journey.display().click(up.center());
    cameBackTo("up");

    ASSERT_TRUE(journey.display().keys(QStringLiteral("ctrl+q")));
    ASSERT_TRUE(journey.waitFor([&] { return !journey.isRunning(); })) << journey.describe();
    EXPECT_EQ(journey.quit(), 0);
}

// A user selects a file, then opens This computer from the path bar: the drives page shows, and nothing of the folder
// left stays chosen behind it. The status line counts no selection, and the commands that would act on the file
// (Copy, Share) are off, so that none of them reaches an item the window no longer shows.
TEST(ExplorerSelectionJourney, aFileSelectedBeforeThisComputerIsNotChosenThere)
{
    QV_NEEDS_SESSION_DISPLAY(qv::test::xDisplayNamed());
    qv::test::Journey journey;
    test::SelectionFolder selection(journey.home());
    ASSERT_TRUE(selection.make());

    ASSERT_TRUE(journey.start(QV_EXPLORER_PATH, {selection.path()})) << journey.problem().toStdString();
    const Accessible window = journey.waitForWindow(test::SelectionFolder::title);
    ASSERT_FALSE(window.isNull()) << journey.describe();
    const Accessible status =
        journey.waitFor(window, [&](const Accessible& a) { return a.name() == L::text("explorer.statusBar.text"); });
    const Accessible list = detailsList(journey, window);
    ASSERT_FALSE(status.isNull() || list.isNull()) << journey.describe();
    const Accessible bar = journey.waitFor(
        window, [](const Accessible& a) { return a.name() == L::text("explorer.commandBar.accessibility"); });
    ASSERT_FALSE(bar.isNull()) << journey.describe();
    const Accessible copy = journey.waitFor(bar, QStringLiteral("push button"), L::text("explorer.menu.copy"));
    const Accessible share = journey.waitFor(bar, QStringLiteral("push button"), L::text("explorer.menu.share"));
    ASSERT_FALSE(copy.isNull() || share.isNull()) << journey.describe();

    const QString selected = test::selectionStatus(1, 300);
    const Accessible file = journey.waitFor(list, kRow, QStringLiteral("caf\uFFFD.txt"));
    ASSERT_FALSE(file.isNull()) << journey.describe();
    journey.display().click(file.center());
    ASSERT_TRUE(journey.waitFor([&] {
        return status.description().contains(selected) && copy.has(AccessibleState::enabled)
               && share.has(AccessibleState::enabled);
    })) << status.description().toStdString();

    const Accessible computer =
        journey.waitFor(window, QStringLiteral("push button"), test::thisComputerTitle());
    ASSERT_FALSE(computer.isNull()) << journey.describe();
    journey.display().click(computer.center());
    const Accessible drives = journey.waitFor(window, [](const Accessible& a) {
        return a.role() == QStringLiteral("label") && a.name() == L::text("explorer.drives.header")
               && a.has(AccessibleState::showing);
    });
    ASSERT_FALSE(drives.isNull()) << journey.describe();
    EXPECT_TRUE(journey.waitFor([&] {
        return !status.description().contains(selected) && !copy.has(AccessibleState::enabled)
               && !share.has(AccessibleState::enabled);
    })) << status.description().toStdString() << (copy.has(AccessibleState::enabled) ? ", Copy on" : "")
        << (share.has(AccessibleState::enabled) ? ", Share on" : "");
    EXPECT_EQ(journey.quit(), 0);
}

// A user double-clicks a text file whose only application is a program that runs in a terminal, with no terminal
// emulator installed: the explorer says that no installed application opens the file, naming it, and starts
// nothing, rather than a program with no terminal to read or write.
TEST(ExplorerSelectionJourney, aFileOnlyATerminalProgramOpensIsRefusedWithAMessage)
{
    QV_NEEDS_SESSION_DISPLAY(qv::test::xDisplayNamed());
    if (!platform::ChildProcess::findProgram("x-terminal-emulator").isEmpty())
        GTEST_SKIP() << "a terminal emulator is installed: the program would rightly run in it";
    qv::test::Journey journey;
    const std::optional<QString> ran = test::installTextViewer(journey, "Terminal=true\n");
    ASSERT_TRUE(ran);
    const QString folder = journey.home() + QStringLiteral("/Notas");
    ASSERT_TRUE(QDir().mkpath(folder));
    ByteNames names(folder);
    ASSERT_TRUE(names.file(QStringLiteral("nota-ç\ncaf").toUtf8() + "\xe9.txt", 10));
    const QString shown = QStringLiteral("nota-ç\u240Acaf\uFFFD.txt");

    ASSERT_TRUE(journey.start(QV_EXPLORER_PATH, {folder})) << journey.problem().toStdString();
    const Accessible window = journey.waitForWindow(QStringLiteral("Notas"));
    ASSERT_FALSE(window.isNull()) << journey.describe();
    const Accessible list = detailsList(journey, window);
    ASSERT_FALSE(list.isNull()) << journey.describe();
    const Accessible row = journey.waitFor(list, kRow, shown);
    ASSERT_FALSE(row.isNull()) << journey.describe();
    journey.display().doubleClick(row.center());

    const QString message = L::text("explorer.open.noApplication").arg(shown);
    Accessible alert;
    ASSERT_TRUE(journey.waitFor([&] {
        alert = journey.application().find([&](const Accessible& object) { return object.name() == message; });
        return !alert.isNull();
    })) << journey.describe();
    ASSERT_TRUE(journey.display().keys(QStringLiteral("Return")));
    ASSERT_TRUE(journey.waitFor([&] { return !alert.has(AccessibleState::showing); })) << journey.describe();
    EXPECT_FALSE(QFile::exists(*ran)) << "the terminal program ran with no terminal";
    EXPECT_EQ(journey.quit(), 0);
}

}  // namespace
}  // namespace qv::explorerapp::journey
