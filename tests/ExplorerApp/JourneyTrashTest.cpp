// Journeys through the trash: the built explorer driven with the pointer and the keyboard, its window and menus read
// through the accessibility bus.
#include <unistd.h>

#include <algorithm>

#include <QDir>
#include <QFile>
#include <QUrl>

#include "ExplorerJourneySupport.h"
#include "QuorvelleCore/Foundation/L.h"

namespace qv::explorerapp {
namespace {

using qv::test::Accessible;
using qv::test::AccessibleState;

const QString kTrashTreeRow = QStringLiteral("tree item");

class ExplorerTrashJourney : public test::ExplorerJourney {
protected:
    /// From now on, a popup menu's showing is recorded: `shownMenu` finds it.
    void recordEvents() { menus.emplace(journey); }
    /// The popup menu that showed last since `recordEvents`, or null.
    Accessible shownMenu() const { return menus ? menus->shown() : Accessible(); }

    std::optional<qv::explorerapp::journey::PopupMenuWatch> menus;
};

// A user moves a file to the trash with Delete, opens the trash from the tree and opens the file's menu there: Put
// Back is offered, and choosing it puts the file back where it was.
TEST_F(ExplorerTrashJourney, aTrashedFilesMenuOffersPutBackWhichPutsItBack)
{
    const QString folder = journey.home() + QStringLiteral("/Relatórios");
    const QString name = QStringLiteral("notas de março.txt");
    ASSERT_TRUE(test::writeJourneyFile(folder + u'/' + name, "texto\n"));
    open(folder, QStringLiteral("Relatórios"));
    if (HasFatalFailure())
        return;
    const Accessible row = listed(name);
    ASSERT_FALSE(row.isNull()) << journey.describe();
    journey.display().click(row.center());
    ASSERT_TRUE(journey.waitFor([&] { return row.has(AccessibleState::selected); })) << journey.describe();
    ASSERT_TRUE(journey.display().keys(QStringLiteral("Delete")));
    ASSERT_TRUE(journey.waitForPath(folder + u'/' + name, false)) << journey.describe();

    const Accessible tree = journey.waitFor(window, QStringLiteral("tree"), L::text("explorer.tree.accessibleName"));
    ASSERT_FALSE(tree.isNull()) << journey.describe();
    const Accessible trash = journey.waitFor(tree, kTrashTreeRow, L::text("explorer.tree.trash"));
    ASSERT_FALSE(trash.isNull()) << journey.describe();
    journey.display().click(trash.center());
    ASSERT_TRUE(journey.waitFor([&] { return window.name() != u"Relatórios"; })) << journey.describe();
    const Accessible trashed = listed(name);
    ASSERT_FALSE(trashed.isNull()) << journey.describe();

    // The menu of the trashed file, read as a screen reader reads it.
    recordEvents();
    journey.display().click(trashed.center(), 3);
    const QString putBack = L::text("explorer.menu.restoreFromTrash");
    Accessible item;
    ASSERT_TRUE(journey.waitFor([&] {
        item = shownMenu().find(QStringLiteral("menu item"), putBack);
        return !item.isNull();
    })) << journey.describe()
        << shownMenu().describe().toStdString();
    journey.display().click(item.center());
    ASSERT_TRUE(journey.waitForPath(folder + u'/' + name)) << journey.describe();
    EXPECT_TRUE(journey.waitFor([&] { return journey::listingRow(window, name).isNull(); })) << journey.describe();
}

// A user whose trash holds only a file sees no arrow on the trash's row of the tree. Moving a folder to the trash
// gives the row its arrow, and opening the row by it shows that folder.
TEST_F(ExplorerTrashJourney, theTrashRowHasAnArrowOnlyWhileAFolderIsInTheTrash)
{
    const QString trash = journey.folders().data() + QStringLiteral("/Trash");
    ASSERT_TRUE(test::writeJourneyFile(trash + QStringLiteral("/files/velho.txt"), "velho\n"));
    ASSERT_TRUE(test::writeJourneyFile(trash + QStringLiteral("/info/velho.txt.trashinfo"),
                                       "[Trash Info]\nPath=/tmp/velho.txt\nDeletionDate=2026-03-01T10:00:00\n"));
    const QString folder = journey.home() + QStringLiteral("/Relatórios");
    const QString name = QStringLiteral("Fotos de março");
    ASSERT_TRUE(test::writeJourneyFile(folder + u'/' + name + QStringLiteral("/foto.txt"), "foto\n"));
    open(folder, QStringLiteral("Relatórios"));
    if (HasFatalFailure())
        return;
    const Accessible tree = journey.waitFor(window, QStringLiteral("tree"), L::text("explorer.tree.accessibleName"));
    ASSERT_FALSE(tree.isNull()) << journey.describe();
    const Accessible trashRow = journey.waitFor(tree, kTrashTreeRow, L::text("explorer.tree.trash"));
    ASSERT_FALSE(trashRow.isNull()) << journey.describe();
    EXPECT_TRUE(journey.waitFor([&] { return !trashRow.has(AccessibleState::expandable); })) << journey.describe();

    const Accessible row = listed(name);
    ASSERT_FALSE(row.isNull()) << journey.describe();
    journey.display().click(row.center());
    ASSERT_TRUE(journey.waitFor([&] { return row.has(AccessibleState::selected); })) << journey.describe();
    ASSERT_TRUE(journey.display().keys(QStringLiteral("Delete")));
    ASSERT_TRUE(journey.waitForPath(trash + QStringLiteral("/files/") + name)) << journey.describe();
    ASSERT_TRUE(journey.waitFor([&] { return trashRow.has(AccessibleState::expandable); })) << journey.describe();

    // The arrow stands in the indentation left of the row's own cell.
    const QRect cell = trashRow.extents();
    journey.display().click(QPoint(cell.left() - 7, cell.center().y()));
    ASSERT_TRUE(journey.waitFor([&] { return trashRow.has(AccessibleState::expanded); })) << journey.describe();
    EXPECT_FALSE(journey.waitFor(tree, kTrashTreeRow, name).isNull()) << journey.describe();
}

// A user copies a file and opens the trash from the tree. Paste and New stand on the command bar but are off, and so
// are they in the menu of the trash's empty area; their keys do nothing there but say why in the status bar, and
// nothing lands in the trash.
TEST_F(ExplorerTrashJourney, nothingCanBePastedOrCreatedInTheTrash)
{
    const QString trash = journey.folders().data() + QStringLiteral("/Trash");
    ASSERT_TRUE(test::writeJourneyFile(trash + QStringLiteral("/files/velho.txt"), "velho\n"));
    ASSERT_TRUE(test::writeJourneyFile(trash + QStringLiteral("/info/velho.txt.trashinfo"),
                                       "[Trash Info]\nPath=/tmp/velho.txt\nDeletionDate=2026-03-01T10:00:00\n"));
    selectNewFile(QStringLiteral("cópia de março.txt"));
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(journey.display().keys(QStringLiteral("ctrl+c")));
    const auto button = [&](const char* key) {
        return window.find([&](const Accessible& object) {
            // New opens a menu: its role may say so.
            return object.role().contains(QStringLiteral("button")) && object.name() == L::text(key);
        });
    };
    ASSERT_TRUE(journey.waitFor([&] {
        return button("explorer.menu.paste").has(AccessibleState::enabled)
               && button("explorer.menu.new").has(AccessibleState::enabled);
    })) << journey.describe();

    const Accessible tree = journey.waitFor(window, QStringLiteral("tree"), L::text("explorer.tree.accessibleName"));
    ASSERT_FALSE(tree.isNull()) << journey.describe();
    const Accessible trashRow = journey.waitFor(tree, kTrashTreeRow, L::text("explorer.tree.trash"));
    ASSERT_FALSE(trashRow.isNull()) << journey.describe();
    journey.display().click(trashRow.center());
    ASSERT_TRUE(journey.waitFor([&] { return window.name() == L::text("explorer.tree.trash"); })) << journey.describe();
    const Accessible trashed = listed(QStringLiteral("velho.txt"));
    ASSERT_FALSE(trashed.isNull()) << journey.describe();
    EXPECT_TRUE(journey.waitFor([&] {
        const Accessible paste = button("explorer.menu.paste");
        const Accessible made = button("explorer.menu.new");
        return !paste.isNull() && !made.isNull() && !paste.has(AccessibleState::enabled)
               && !made.has(AccessibleState::enabled);
    })) << journey.describe();

    // The menu of the trash's empty area, below its one row.
    const Accessible listing = journey.waitFor(
        window, [](const Accessible& object) { return object.name() == L::text("explorer.list.accessibleName"); });
    ASSERT_FALSE(listing.isNull()) << journey.describe();
    recordEvents();
    journey.display().click(QPoint(trashed.center().x(), listing.extents().bottom() - 12), 3);
    Accessible paste;
    Accessible made;
    ASSERT_TRUE(journey.waitFor([&] {
        paste = shownMenu().find(QStringLiteral("menu item"), L::text("explorer.menu.paste"));
        made = shownMenu().find(QStringLiteral("menu item"), L::text("explorer.menu.new"));
        return !paste.isNull() && !made.isNull();
    })) << journey.describe()
        << shownMenu().describe().toStdString();
    EXPECT_FALSE(paste.has(AccessibleState::enabled));
    EXPECT_FALSE(made.has(AccessibleState::enabled));
    ASSERT_TRUE(journey.display().keys(QStringLiteral("Escape")));
    ASSERT_TRUE(journey.waitFor([&] { return shownMenu().isNull(); })) << journey.describe();

    // The keys, on the trash's listing, say why nothing happens.
    journey.display().click(trashed.center());
    ASSERT_TRUE(journey.waitFor([&] { return trashed.has(AccessibleState::selected); })) << journey.describe();
    const Accessible status = journey.waitFor(
        window, [](const Accessible& object) { return object.name() == L::text("explorer.statusBar.text"); });
    ASSERT_FALSE(status.isNull()) << journey.describe();
    struct Case {
        const char* keys;
        const char* note;
    };
    for (const Case& c : {Case{"ctrl+v", "explorer.trash.noPaste"}, Case{"ctrl+shift+n", "explorer.trash.noNewItem"}}) {
        SCOPED_TRACE(c.keys);
        ASSERT_TRUE(journey.display().keys(QString::fromLatin1(c.keys)));
        EXPECT_TRUE(journey.waitFor([&] { return status.description() == L::text(c.note); }))
            << status.description().toStdString();
    }
    EXPECT_EQ(QDir(trash + QStringLiteral("/files")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{QStringLiteral("velho.txt")});
}

/// A folder put in the journey's trash as the trash keeps it: its content under "files", its record under "info".
[[nodiscard]] bool trashFolder(qv::test::Journey& journey, const QString& name, const QString& from)
{
    const QString trash = journey.folders().data() + QStringLiteral("/Trash");
    return test::writeJourneyFile(trash + QStringLiteral("/files/") + name + QStringLiteral("/foto.txt"), "foto\n")
           && test::writeJourneyFile(trash + QStringLiteral("/info/") + name + QStringLiteral(".trashinfo"),
                                     "[Trash Info]\nPath=" + QUrl::toPercentEncoding(from, "/")
                                         + "\nDeletionDate=2026-03-01T10:00:00\n");
}

/// The titles of the path bar's crumbs on screen, in their order: neither the overflow button nor a separator.
QStringList shownCrumbs(const Accessible& bar, const QString& language)
{
    const QString overflow = L::string(QStringLiteral("explorer.pathBar.overflow"), language);
    QStringList titles;
    for (const Accessible& crumb : bar.findAll([&](const Accessible& object) {
             return object.role() == QStringLiteral("push button") && object.has(AccessibleState::showing)
                    && object.name() != overflow;
         }))
        titles.append(crumb.name());
    return titles;
}

class ExplorerTrashPlaceJourney : public ::testing::TestWithParam<test::LanguageCase> {};

// A user opens the trash from the tree: the path bar reads the machine and the trash, not the folders the trash is
// kept in. Opening a trashed folder adds its crumb, and a click on the trash's crumb goes back to the trash.
TEST_P(ExplorerTrashPlaceJourney, thePathBarReadsTheTrashAndItsCrumbGoesThere)
{
    QV_NEEDS_SESSION_DISPLAY(qv::test::xDisplayNamed());
    const test::LanguageCase& c = GetParam();
    const QString language = QString::fromLatin1(c.language);
    qv::test::Journey journey;
    c.apply(journey);
    const QString folder = journey.home() + QStringLiteral("/Relatórios");
    ASSERT_TRUE(test::writeJourneyFile(folder + QStringLiteral("/nota.txt"), "texto\n"));
    const QString trashed = QStringLiteral("Fotos de março");
    ASSERT_TRUE(trashFolder(journey, trashed, folder + u'/' + trashed));
    ASSERT_TRUE(journey.start(QV_EXPLORER_PATH, {folder})) << journey.problem().toStdString();
    const Accessible window = journey.waitForWindow(QStringLiteral("Relatórios"));
    ASSERT_FALSE(window.isNull()) << journey.describe();

    const QString trashTitle = L::string(QStringLiteral("explorer.tree.trash"), language);
    const Accessible tree = journey.waitFor(window, QStringLiteral("tree"),
                                            L::string(QStringLiteral("explorer.tree.accessibleName"), language));
    ASSERT_FALSE(tree.isNull()) << journey.describe();
    const Accessible trashRow = journey.waitFor(tree, kTrashTreeRow, trashTitle);
    ASSERT_FALSE(trashRow.isNull()) << journey.describe();
    journey.display().click(trashRow.center());
    ASSERT_TRUE(journey.waitFor([&] { return window.name() == trashTitle; })) << journey.describe();

    const Accessible bar = journey.waitFor(window, QStringLiteral("filler"),
                                           L::string(QStringLiteral("explorer.pathBar.accessibility"), language));
    ASSERT_FALSE(bar.isNull()) << journey.describe();
    const QString machine = test::thisComputerTitle();
    EXPECT_TRUE(journey.waitFor([&] {
        return shownCrumbs(bar, language) == QStringList{machine, trashTitle};
    })) << shownCrumbs(bar, language).join(QStringLiteral(" › ")).toStdString();

    const QString listName = L::string(QStringLiteral("explorer.list.accessibleName"), language);
    const Accessible listing =
        journey.waitFor(window, [&](const Accessible& object) { return object.name() == listName; });
    ASSERT_FALSE(listing.isNull()) << journey.describe();
    const Accessible row = journey.waitFor(listing, kTrashTreeRow, trashed);
    ASSERT_FALSE(row.isNull()) << journey.describe();
    journey.display().doubleClick(row.center());
    ASSERT_TRUE(journey.waitFor([&] { return window.name() == trashed; })) << journey.describe();
    EXPECT_TRUE(journey.waitFor([&] {
        return shownCrumbs(bar, language) == QStringList{machine, trashTitle, trashed};
    })) << shownCrumbs(bar, language).join(QStringLiteral(" › ")).toStdString();

    const Accessible crumb = journey.waitFor(bar, QStringLiteral("push button"), trashTitle);
    ASSERT_FALSE(crumb.isNull()) << journey.describe();
    journey.display().click(crumb.center());
    ASSERT_TRUE(journey.waitFor([&] { return window.name() == trashTitle; })) << journey.describe();
    EXPECT_FALSE(journey.waitFor(listing, kTrashTreeRow, trashed).isNull()) << journey.describe();
    EXPECT_EQ(journey.quit(), 0);
}

// A user opens a drive's own trash (as the home trash lists its items, a folder there opens in it): the path bar
// reads the drive and the trash, never the folders the trash is kept in, and the window is titled as the trash.
// Opening a trashed folder adds its crumb; the trash's crumb goes back to the trash.
TEST_P(ExplorerTrashPlaceJourney, aDrivesOwnTrashReadsAsTheTrashAfterTheDrive)
{
    QV_NEEDS_SESSION_DISPLAY(qv::test::xDisplayNamed());
    const test::LanguageCase& c = GetParam();
    const QString language = QString::fromLatin1(c.language);
    qv::test::Journey journey;
    c.apply(journey);
    const QString drive = QStringLiteral("Pendrive ção");
    const QString files = journey.home() + u'/' + drive + QStringLiteral("/.Trash-%1/files").arg(::getuid());
    const QString trashed = QStringLiteral("Fotos de março");
    ASSERT_TRUE(test::writeJourneyFile(files + u'/' + trashed + QStringLiteral("/foto.txt"), "foto\n"));
    ASSERT_TRUE(journey.start(QV_EXPLORER_PATH, {files})) << journey.problem().toStdString();
    const QString trashTitle = L::string(QStringLiteral("explorer.tree.trash"), language);
    const Accessible window = journey.waitForWindow(trashTitle);
    ASSERT_FALSE(window.isNull()) << journey.describe();

    const Accessible bar = journey.waitFor(window, QStringLiteral("filler"),
                                           L::string(QStringLiteral("explorer.pathBar.accessibility"), language));
    ASSERT_FALSE(bar.isNull()) << journey.describe();
    const auto endsWith = [&](const QStringList& last) {
        const QStringList shown = shownCrumbs(bar, language);
        return shown.size() >= last.size() && shown.mid(shown.size() - last.size()) == last
               && !shown.contains(QStringLiteral("files"))
               && std::none_of(shown.cbegin(), shown.cend(),
                               [](const QString& crumb) { return crumb.startsWith(QStringLiteral(".Trash")); });
    };
    EXPECT_TRUE(journey.waitFor([&] { return endsWith({drive, trashTitle}); }))
        << shownCrumbs(bar, language).join(QStringLiteral(" › ")).toStdString();

    const QString listName = L::string(QStringLiteral("explorer.list.accessibleName"), language);
    const Accessible listing =
        journey.waitFor(window, [&](const Accessible& object) { return object.name() == listName; });
    ASSERT_FALSE(listing.isNull()) << journey.describe();
    const Accessible row = journey.waitFor(listing, kTrashTreeRow, trashed);
    ASSERT_FALSE(row.isNull()) << journey.describe();
    journey.display().doubleClick(row.center());
    ASSERT_TRUE(journey.waitFor([&] { return window.name() == trashed; })) << journey.describe();
    EXPECT_TRUE(journey.waitFor([&] { return endsWith({drive, trashTitle, trashed}); }))
        << shownCrumbs(bar, language).join(QStringLiteral(" › ")).toStdString();

    const Accessible crumb = journey.waitFor(bar, QStringLiteral("push button"), trashTitle);
    ASSERT_FALSE(crumb.isNull()) << journey.describe();
    journey.display().click(crumb.center());
    ASSERT_TRUE(journey.waitFor([&] { return window.name() == trashTitle; })) << journey.describe();
    EXPECT_FALSE(journey.waitFor(listing, kTrashTreeRow, trashed).isNull()) << journey.describe();
    EXPECT_EQ(journey.quit(), 0);
}

INSTANTIATE_TEST_SUITE_P(Languages, ExplorerTrashPlaceJourney, test::bothLanguages(), [](const auto& info) {
    std::string name = info.param.language;
    std::erase(name, '-');
    return name;
});

}  // namespace
}  // namespace qv::explorerapp
