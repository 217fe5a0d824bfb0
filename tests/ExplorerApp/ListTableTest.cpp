#include <QAbstractItemModelTester>
#include <QImage>
#include <QSet>

#include <gtest/gtest.h>

#include "Common/WaitUntil.h"
#include "ExplorerApp/ListTableModel.h"
#include "ExplorerApp/ListTableViews.h"
#include "ExplorerApp/ListViewController.h"
#include "ExplorerApp/ListingPresentation.h"
#include "ExplorerImageIO/FakeThumbnailGenerator.h"
#include "ExplorerImageIO/ThumbnailStore.h"
#include "ListViewTestSupport.h"
#include "QuorvelleCore/Foundation/FileNameCodec.h"
#include "QuorvelleCore/Foundation/L.h"

namespace {

using qv::explorer::FileEntry;
using qv::explorer::GroupField;
using qv::explorer::ItemGroup;
using qv::explorer::ListColumn;
using qv::explorerapp::ListingRowMap;
using qv::explorerapp::ListTableModel;

FileEntry tableTestEntry(const QString& path, bool folder = false, std::optional<qint64> size = 1)
{
    FileEntry entry;
    entry.id = path;
    entry.name = path.section(u'/', -1);
    entry.displayName = entry.name;
    entry.isDirectory = folder;
    entry.size = size;
    return entry;
}

QList<FileEntry> tableTestEntries(const QStringList& names)
{
    QList<FileEntry> out;
    for (const QString& name : names)
        out.append(tableTestEntry(QStringLiteral("/t/") + name));
    return out;
}

TEST(ListingRowMap, RowsOfGroupedAndUngroupedListings)
{
    const QList<FileEntry> six = tableTestEntries({"a", "b", "c", "d", "e", "f"});
    const QList<ItemGroup> two{{"g1", "One", six.mid(0, 3)}, {"g2", "Two", six.mid(3)}};
    struct Case {
        const char* what;
        QList<ItemGroup> groups;
        GroupField field;
        std::vector<std::optional<qsizetype>> entryForRow;
    };
    const std::vector<Case> cases{
        {"two groups of three", two, GroupField::kind, {std::nullopt, 0, 1, 2, std::nullopt, 3, 4, 5}},
        {"not grouped", two, GroupField::none, {0, 1, 2, 3, 4, 5}},
        {"no groups", {}, GroupField::kind, {0, 1, 2, 3, 4, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ListingRowMap map = ListingRowMap::build(six.size(), c.groups, c.field);
        EXPECT_EQ(map.entryForRow, c.entryForRow);
        for (size_t row = 0; row < map.entryForRow.size(); ++row) {
            if (map.entryForRow[row]) {
                EXPECT_EQ(map.row(*map.entryForRow[row]), qsizetype(row));
            }
        }
    }
    const ListingRowMap grouped = ListingRowMap::build(six.size(), two, GroupField::kind);
    EXPECT_EQ(grouped.headerTitles.value(0), QStringLiteral("One"));
    EXPECT_EQ(grouped.headerTitles.value(4), QStringLiteral("Two"));
    EXPECT_EQ(grouped.entry(99), std::nullopt);
    EXPECT_EQ(grouped.row(99), 99);  // outside the map: passed on unchanged
}

TEST(ListingRemap, IndicesFollowPathsAndRepeatedPathsPairInOrder)
{
    const QList<FileEntry> before = tableTestEntries({"a", "t", "b", "t", "gone"});
    const QList<FileEntry> after = tableTestEntries({"new", "t", "b", "a", "t"});
    const std::map<qint64, qint64> expected{{0, 3}, {1, 1}, {2, 2}, {3, 4}};
    EXPECT_EQ(qv::explorerapp::remapByPath(before, after), expected);
    EXPECT_EQ(qv::explorerapp::distinctPathCount(after), 4);
}

TEST(ListingRemap, OnlyTheHeldIndicesAreCarriedAndPairAsInTheWholeMap)
{
    const QList<FileEntry> before = tableTestEntries({"a", "t", "b", "t", "gone"});
    const QList<FileEntry> after = tableTestEntries({"new", "t", "b", "a", "t"});
    struct Case {
        const char* what;
        std::set<qint64> held;
        std::map<qint64, qint64> expected;
    };
    const Case cases[] = {
        {"nothing held", {}, {}},
        {"the second of a repeated path", {3}, {{3, 4}}},
        {"the first of a repeated path", {1}, {{1, 1}}},
        {"a gone path and one outside the listing", {4, 9, -1}, {}},
        {"every index", {0, 1, 2, 3, 4}, {{0, 3}, {1, 1}, {2, 2}, {3, 4}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(qv::explorerapp::remapByPath(before, after, c.held), c.expected);
    }
    EXPECT_TRUE(qv::explorerapp::remapByPath({}, after, {0}).empty());
}

TEST(ListingEntryIndex, FindsAPathsFirstPlaceByItsExactName)
{
    QList<FileEntry> entries =
        tableTestEntries({"Report.txt", "report.txt", QStringLiteral("caf\u00e9"), QStringLiteral("cafe\u0301"),
                          u"t"_qs, u"two\nlines"_qs, u"two lines"_qs, u"t"_qs});
    entries.append(tableTestEntry(qv::FileNameCodec::decode("/t/caf\xe9")));
    entries.append(tableTestEntry(u"/"_qs));
    const qv::explorerapp::EntryIndex index = qv::explorerapp::EntryIndex::build(entries);
    struct Case {
        QString path;
        std::optional<qsizetype> expected;
    };
    const Case cases[] = {
        {u"/t/Report.txt"_qs, 0},
        {u"/t/report.txt"_qs, 1},
        {u"/t/REPORT.TXT"_qs, std::nullopt},
        {QStringLiteral("/t/caf\u00e9"), 2},
        {QStringLiteral("/t/cafe\u0301"), 3},
        {u"/t/t"_qs, 4},  // listed twice (two tag groups): its first place
        {u"/t/two\nlines"_qs, 5},
        {u"/t/two lines"_qs, 6},
        {qv::FileNameCodec::decode("/t/caf\xe9"), 8},
        {u"/t/caf\uFFFD"_qs, std::nullopt},  // the name as shown is not the item
        {u"/t/two\nlines//"_qs, 5},          // trailing slashes name the same item
        {u"/"_qs, 9},
        {u"/t"_qs, std::nullopt},
        {QString(), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        EXPECT_EQ(index.find(c.path), c.expected);
    }
    EXPECT_EQ(qv::explorerapp::EntryIndex().find(u"/t/t"), std::nullopt);
}

TEST(SearchListing, FirstHitOfAPathWinsAndItsFirstInnerPath)
{
    const FileEntry zip = tableTestEntry(QStringLiteral("/z/a.zip"));
    const FileEntry other = tableTestEntry(QStringLiteral("/z/b"));
    const auto listing = qv::explorerapp::searchListing(
        {{zip, std::nullopt}, {other, std::nullopt}, {zip, QStringLiteral("in/one")}, {zip, QStringLiteral("two")}});
    ASSERT_EQ(listing.entries.size(), 2);
    EXPECT_EQ(listing.entries[0].id, zip.id);
    EXPECT_EQ(listing.innerPaths.value(zip.id), QStringLiteral("in/one"));
    EXPECT_FALSE(listing.innerPaths.contains(other.id));
}

TEST(ListTableModel, ColumnTexts)
{
    qv::L::setPreferredLanguage(QStringLiteral("en"));
    ListTableModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    FileEntry package = tableTestEntry(QStringLiteral("/t/App.app"), true, 2000);
    package.isPackage = true;
    struct Case {
        const char* what;
        FileEntry entry;
        bool showsExtensions;
        ListColumn column;
        QString text;
    };
    const QList<Case> cases{
        {"folder size", tableTestEntry(QStringLiteral("/t/dir"), true, 4096), true, ListColumn::size, QString()},
        {"unknown size", tableTestEntry(QStringLiteral("/t/f"), false, std::nullopt), true, ListColumn::size, {}},
        {"unknown date", tableTestEntry(QStringLiteral("/t/f")), true, ListColumn::modified, QString()},
        {"extension hidden", tableTestEntry(QStringLiteral("/t/notes.txt")), false, ListColumn::name, "notes"},
        {"dotted folder", tableTestEntry(QStringLiteral("/t/a.b"), true), false, ListColumn::name, "a.b"},
        {"folder kind", tableTestEntry(QStringLiteral("/t/d"), true), true, ListColumn::kind,
         qv::L::text("explorer.kind.folder")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ListTableModel::Presentation presentation;
        presentation.showsExtensions = c.showsExtensions;
        model.setPresentation(presentation);
        EXPECT_EQ(model.text(c.entry, c.column), c.text);
    }
    EXPECT_FALSE(model.text(package, ListColumn::size).isEmpty());
    qv::L::setPreferredLanguage(std::nullopt);
}

TEST(ListTableModel, CutItemsAreDimmedAndBoxesOnlyInTheNameColumn)
{
    ListTableModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    const QList<FileEntry> entries = tableTestEntries({"a", "b"});
    model.setDimmedFunction([](const QString& id) { return id == QStringLiteral("/t/b"); });
    ListTableModel::Presentation presentation;
    presentation.usesCheckboxes = true;
    model.setPresentation(presentation);
    model.setListing(entries, ListingRowMap::build(entries.size(), {}, GroupField::none));
    EXPECT_FALSE(model.data(model.index(0, 0), ListTableModel::DimmedRole).toBool());
    EXPECT_TRUE(model.data(model.index(1, 0), ListTableModel::DimmedRole).toBool());
    const int name = model.section(ListColumn::name);
    const int size = model.section(ListColumn::size);
    EXPECT_TRUE(model.data(model.index(0, name), ListTableModel::CheckboxSlotRole).toBool());
    EXPECT_FALSE(model.data(model.index(0, size), ListTableModel::CheckboxSlotRole).toBool());
}

// A model showing thumbnails, whose generator holds each call until released.
struct ThumbnailTable {
    ThumbnailTable()
    {
        generator->setHoldsCalls(true);
        model.setThumbnailStore(&store);
        ListTableModel::Presentation presentation;
        presentation.iconStyle = qv::explorer::IconStyle::thumbnail;
        model.setPresentation(presentation);
    }
    std::shared_ptr<qv::explorer::FakeThumbnailGenerator> generator =
        std::make_shared<qv::explorer::FakeThumbnailGenerator>();
    qv::explorer::ThumbnailStore store{generator, 500, 64 << 20, 8};
    ListTableModel model;
    QAbstractItemModelTester tester{&model, QAbstractItemModelTester::FailureReportingMode::Fatal};
};

TEST(ListTableModel, AReusedRowNeverShowsThePreviousEntrysThumbnail)
{
    ThumbnailTable table;
    auto& generator = table.generator;
    auto& store = table.store;
    auto& model = table.model;
    const int name = model.section(ListColumn::name);

    const QList<FileEntry> first = tableTestEntries({"photo-a.png"});
    model.setListing(first, ListingRowMap::build(1, {}, GroupField::none));
    EXPECT_FALSE(model.data(model.index(0, name), ListTableModel::ThumbnailRole).isValid());
    ASSERT_TRUE(generator->waitForHeld(1, std::chrono::seconds(30)));

    // Row 0 now shows another item before the first item's picture comes.
    const QList<FileEntry> second = tableTestEntries({"photo-b.png"});
    model.setListing(second, ListingRowMap::build(1, {}, GroupField::none));
    EXPECT_EQ(model.pendingThumbnails(), 0);
    generator->releaseHeld();
    ASSERT_TRUE(qv::test::waitUntil([&] { return store.runningGenerations() == 0; }));
    QCoreApplication::processEvents();
    EXPECT_FALSE(model.data(model.index(0, name), ListTableModel::ThumbnailRole).isValid());
    ASSERT_TRUE(
        qv::test::waitUntil([&] { return model.data(model.index(0, name), ListTableModel::ThumbnailRole).isValid(); }));
    EXPECT_EQ(generator->callCount(QStringLiteral("/t/photo-b.png")), 1);

    // Folders, links and the other icon styles ask for nothing.
    FileEntry folder = tableTestEntry(QStringLiteral("/t/folder"), true);
    model.setListing({folder}, ListingRowMap::build(1, {}, GroupField::none));
    EXPECT_FALSE(model.data(model.index(0, name), ListTableModel::ThumbnailRole).isValid());
    EXPECT_EQ(model.pendingThumbnails(), 0);
}

TEST(ListTableModel, AThumbnailAskedBeforeAResortLandsOnTheItemsNewRow)
{
    ThumbnailTable table;
    auto& generator = table.generator;
    auto& model = table.model;
    const int name = model.section(ListColumn::name);

    model.setListing(tableTestEntries({"photo-a.png", "photo-b.png"}), ListingRowMap::build(2, {}, GroupField::none));
    EXPECT_FALSE(model.data(model.index(0, name), ListTableModel::ThumbnailRole).isValid());
    ASSERT_TRUE(generator->waitForHeld(1, std::chrono::seconds(30)));

    // Sorted the other way round while the picture is on its way: the request stays and follows its item.
    model.setListing(tableTestEntries({"photo-b.png", "photo-a.png"}), ListingRowMap::build(2, {}, GroupField::none));
    EXPECT_EQ(model.pendingThumbnails(), 1);
    QList<int> changedRows;
    QObject::connect(&model, &QAbstractItemModel::dataChanged,
                     [&](const QModelIndex& from, const QModelIndex&) { changedRows.append(from.row()); });
    generator->releaseHeld();
    ASSERT_TRUE(qv::test::waitUntil([&] { return model.pendingThumbnails() == 0; }));
    EXPECT_EQ(changedRows, QList<int>{1});
    EXPECT_TRUE(model.data(model.index(1, name), ListTableModel::ThumbnailRole).isValid());
}

TEST(ListCells, CheckboxSlotAndTheHeaderBoxsWiderTarget)
{
    const QRect section(10, 0, 200, 24);
    const QRect box = qv::explorerapp::ListHeaderView::checkboxRect(section);
    EXPECT_EQ(box.size(), QSize(16, 16));
    EXPECT_EQ(box.left(), 13);
    const QRect target = qv::explorerapp::ListHeaderView::checkboxHitArea(section);
    EXPECT_EQ(target.size(), QSize(22, 22));
    EXPECT_EQ(target.center(), box.center());

    const QRect cell(0, 0, 300, 20);
    const auto plain = qv::explorerapp::ListCellDelegate::nameLayout(cell, false);
    const auto slotted = qv::explorerapp::ListCellDelegate::nameLayout(cell, true);
    EXPECT_EQ(slotted.icon.left() - plain.icon.left(), 18);
    EXPECT_FALSE(slotted.checkbox.intersects(slotted.icon));
    EXPECT_GT(slotted.text.left(), slotted.icon.right());

    struct Case {
        bool enabled, hovered, selected, visible;
    };
    for (const Case& c : {Case{false, true, true, false}, Case{true, false, false, false},
                          Case{true, true, false, true}, Case{true, false, true, true}})
        EXPECT_EQ(qv::explorer::CheckboxState::isVisible(c.enabled, c.hovered, c.selected), c.visible);
}

}  // namespace

namespace {

// Every message and text the listing looks up has wording in both tables.
TEST(ListStrings, EveryKeyHasWordingInBothTables)
{
    const QSet<QString> pt = qv::L::allKeys(qv::L::bundle(), QStringLiteral("pt-BR"));
    const QSet<QString> en = qv::L::allKeys(qv::L::bundle(), QStringLiteral("en"));
    for (const char* key :
         {"explorer.list.loading", "explorer.list.empty", "explorer.list.allHidden", "explorer.search.searching",
          "explorer.search.empty", "explorer.search.innerPath", "explorer.error.notFound",
          "explorer.error.permissionDenied", "explorer.error.notADirectory", "explorer.error.unknown",
          "explorer.trash.noAccess.message", "explorer.trash.openSettings", "explorer.column.name",
          "explorer.column.modified", "explorer.column.kind", "explorer.column.size"}) {
        SCOPED_TRACE(key);
        EXPECT_TRUE(pt.contains(QLatin1String(key)));
        EXPECT_TRUE(en.contains(QLatin1String(key)));
    }
}

}  // namespace

// A big folder's rows all come into the table with the listing, together with its count, and are laid out once:
// Qt's tree view walks every row at each layout, so rows coming in steps cost a walk of all of them per step, which
// grows with the square of the folder. Its last item can be selected and revealed at once.
TEST(ListTableRows, ABigListingComesInWholeAndIsLaidOutOnce)
{
    qv::test::ListViewTestBench bench;
    const int count = 45'000;
    for (int i = 0; i < count; ++i)
        bench.fs->add(QStringLiteral("/big/f%1").arg(i, 5, 10, QChar(u'0')), false, 1);
    bench.putOnScreen();
    auto* table = qobject_cast<qv::explorerapp::ListTableView*>(bench.list->table());
    ASSERT_NE(table, nullptr);
    const qint64 before = table->rowsLaidOut();
    ASSERT_TRUE(bench.showAndWait(QStringLiteral("/big")));
    ASSERT_EQ(bench.list->entries().size(), count);
    EXPECT_EQ(bench.list->model()->rowCount(), count) << "the rows came after the listing's turn";
    EXPECT_EQ(table->accessibleDescription(), qv::L::count(QStringLiteral("explorer.status.items"), count,
                                                           qv::explorerapp::ListViewController::listLocale()));

    // Painting and a turn of the loop lay out nothing more.
    table->viewport()->repaint();
    QCoreApplication::processEvents();
    EXPECT_EQ(table->rowsLaidOut() - before, count);

    const qsizetype last = count - 1;
    bench.list->select(last, false);
    bench.list->reveal(last);
    const QModelIndex row = bench.list->model()->index(int(bench.list->rows().row(last)), 0);
    EXPECT_TRUE(table->selectionModel()->isRowSelected(row.row(), QModelIndex()));
    EXPECT_TRUE(table->viewport()->rect().intersects(table->visualRect(row)));
}
