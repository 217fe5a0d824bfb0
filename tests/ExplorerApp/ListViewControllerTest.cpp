#include <memory>
#include <utility>

#include <QFile>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLoggingCategory>
#include <QPushButton>
#include <QScrollBar>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>

#include <gtest/gtest.h>

#include "ExplorerApp/ListGridView.h"
#include "ExplorerApp/ListTableViews.h"
#include "ExplorerApp/ListViewController.h"
#include "ExplorerCore/FileSystemError.h"
#include "ListViewTestSupport.h"
#include "QuorvelleCore/Foundation/FileNameCodec.h"
#include "QuorvelleCore/Foundation/IoPool.h"
#include "QuorvelleCore/Foundation/L.h"
#include <QMouseEvent>

namespace {

using qv::explorer::ExplorerSettings;
using qv::explorer::FileEntry;
using qv::explorer::FileSystemError;
using qv::explorer::GroupField;
using qv::explorer::HeaderCheckboxState;
using qv::explorer::ListColumn;
using qv::explorer::SearchHit;
using qv::explorer::SortField;
using qv::explorer::ViewMode;
using qv::explorerapp::ListViewController;
using qv::test::ListViewTestBench;
using qv::test::waitUntil;

/// Every thread of the global pool held from construction until `release` (at the latest at destruction), so that
/// work sent to the background cannot finish meanwhile.
class HeldListPool {
public:
    HeldListPool() : m_threads(QThreadPool::globalInstance()->maxThreadCount())
    {
        // Shared with the held threads: they may still be waking when the holder is gone.
        for (int i = 0; i < m_threads; ++i)
            QThreadPool::globalInstance()->start([gates = m_gates] {
                gates->started.release();
                gates->gate.acquire();
            });
        m_gates->started.acquire(m_threads);
    }
    ~HeldListPool() { release(); }
    HeldListPool(const HeldListPool&) = delete;
    HeldListPool& operator=(const HeldListPool&) = delete;

    void release() { m_gates->gate.release(std::exchange(m_threads, 0)); }

private:
    struct Gates {
        QSemaphore started;
        QSemaphore gate;
    };
    int m_threads;
    std::shared_ptr<Gates> m_gates = std::make_shared<Gates>();
};

QString listTestName(int i)
{
    return QStringLiteral("item%1.txt").arg(i, 6, 10, QLatin1Char('0'));
}

void addListTestFiles(qv::explorer::FakeFileSystem& fs, const QString& folder, int count)
{
    for (int i = 0; i < count; ++i)
        fs.add(folder + u'/' + listTestName(i), false, i);
}

FileEntry listTestEntry(const QString& path, QStringList tags = {})
{
    FileEntry entry;
    entry.id = path;
    entry.name = path.section(u'/', -1);
    entry.displayName = entry.name;
    entry.size = 1;
    entry.tags = std::move(tags);
    return entry;
}

TEST(ListViewController, FreshControllerShowsTheTableSortedByNameWithNothingSelected)
{
    ListViewTestBench bench;
    auto* table = bench.list->findChild<QTreeView*>(QStringLiteral("explorer.list.table"));
    ASSERT_NE(table, nullptr);
    EXPECT_FALSE(table->isHidden());
    EXPECT_TRUE(
        bench.list->findChild<qv::explorerapp::ListGridView*>(QStringLiteral("explorer.list.grid"))->isHidden());
    EXPECT_TRUE(bench.list->findChild<QLabel*>(QStringLiteral("explorer.list.message"))->isHidden());
    EXPECT_TRUE(bench.list->findChild<QPushButton*>(QStringLiteral("explorer.list.openFullDiskAccess"))->isHidden());
    EXPECT_EQ(table->header()->sortIndicatorSection(), bench.list->model()->section(ListColumn::name));
    EXPECT_EQ(table->header()->sortIndicatorOrder(), Qt::AscendingOrder);
    EXPECT_TRUE(bench.list->selection().selected().empty());
}

TEST(ListViewController, ReshowingKeepsTheSelectionOfRemainingItemsAndTheCursorWithItsItem)
{
    ListViewTestBench bench;
    for (const char* name : {"b.txt", "c.txt", "d.txt"})
        bench.fs->add(QStringLiteral("/f/") + QLatin1String(name), false, 1);
    ASSERT_TRUE(bench.showAndWait(QStringLiteral("/f")));
    bench.list->select(0, false);  // b
    bench.list->select(2, true);   // b..d, cursor on d
    ASSERT_EQ(bench.list->selection().selected().size(), 3u);

    // c goes, a arrives before everything: b and d stay selected at their new places, the cursor follows d.
    ASSERT_TRUE(bench.fs->removeItem(QStringLiteral("/f/c.txt"), {}).has_value());
    bench.fs->add(QStringLiteral("/f/a.txt"), false, 1);
    QSignalSpy adopted(bench.list.get(), &ListViewController::listingAdopted);
    bench.list->show(QStringLiteral("/f"));
    // The same folder again keeps its listing on screen while it loads.
    EXPECT_EQ(bench.list->entries().size(), 3);
    EXPECT_FALSE(bench.list->messageKey().has_value());
    ASSERT_TRUE(waitUntil([&] { return !adopted.isEmpty(); }));
    const QStringList names = bench.names();
    QStringList selected;
    for (const qint64 i : bench.list->selection().selected())
        selected.append(names[i]);
    ASSERT_TRUE(bench.list->cursor().has_value());
    EXPECT_EQ(names[*bench.list->cursor()], QStringLiteral("d.txt"));
    EXPECT_TRUE(selected.contains(QStringLiteral("b.txt")));
    EXPECT_TRUE(selected.contains(QStringLiteral("d.txt")));
    EXPECT_FALSE(selected.contains(QStringLiteral("a.txt")));
}

TEST(ListViewController, AnAnswerForAFolderLeftBehindChangesNothing)
{
    struct Case {
        const char* what;
        bool leftFails;
        std::chrono::milliseconds delay;
    };
    using namespace std::chrono_literals;
    for (const Case& c : {Case{"a listing", false, 0ms}, Case{"a failure", true, 0ms},
                          Case{"a slow listing, stopped", false, 30ms}, Case{"a slow failure", true, 30ms}}) {
        SCOPED_TRACE(c.what);
        ListViewTestBench bench;
        bench.fs->setDelay(c.delay);
        bench.fs->add(QStringLiteral("/left/x.txt"), false, 1);
        bench.fs->add(QStringLiteral("/right/y.txt"), false, 1);
        if (c.leftFails)
            bench.fs->failEnumerate(QStringLiteral("/left"), FileSystemError::permissionDenied);
        // An answer may even be taken while its folder is still the shown one; after the move to the right folder
        // nothing but the right folder's listing may be taken.
        bool movedOn = false;
        QList<QStringList> takenAfterMoving;
        QObject::connect(bench.list.get(), &ListViewController::listingAdopted, bench.list.get(), [&] {
            if (movedOn)
                takenAfterMoving.append(bench.names() << bench.list->messageKey().value_or(QString()));
        });
        bench.list->show(QStringLiteral("/left"));
        movedOn = true;
        bench.list->show(QStringLiteral("/right"));
        ASSERT_TRUE(waitUntil([&] { return bench.list->hasLoaded(); }));
        // Let the left answer arrive too, whatever its order.
        ASSERT_TRUE(waitUntil([&] { return qv::ioThreadPool().activeThreadCount() == 0; }));
        QCoreApplication::processEvents();
        EXPECT_EQ(takenAfterMoving, (QList<QStringList>{{QStringLiteral("y.txt"), QString()}}));
        EXPECT_EQ(bench.names(), QStringList{QStringLiteral("y.txt")});
        EXPECT_FALSE(bench.list->messageKey().has_value());
    }
}

TEST(ListViewController, BothSidesOfTheBackgroundThresholdPresentAlike)
{
    for (const int count : {999, 1000}) {
        SCOPED_TRACE(count);
        ListViewTestBench bench;
        // One hidden item among the raw entries: the threshold counts what was listed, not what is shown.
        addListTestFiles(*bench.fs, QStringLiteral("/big"), count - 1);
        bench.fs->add(QStringLiteral("/big/.hidden"), false, 1, true);
        bench.list->applySort({SortField::size, false});
        ASSERT_TRUE(bench.showAndWait(QStringLiteral("/big")));
        EXPECT_EQ(bench.list->backgroundPresentations(), count >= 1000 ? 1 : 0);
        ASSERT_EQ(bench.list->entries().size(), count - 1);
        EXPECT_EQ(bench.list->entries().first().name, listTestName(count - 2));
        EXPECT_EQ(bench.list->entries().last().name, listTestName(0));
        EXPECT_EQ(bench.list->model()->rowCount(), count - 1);
    }
}

TEST(ListViewController, AStaleGenerationIsDropped)
{
    ListViewTestBench bench;
    addListTestFiles(*bench.fs, QStringLiteral("/big"), 3000);
    ASSERT_TRUE(bench.showAndWait(QStringLiteral("/big")));
    QSignalSpy adopted(bench.list.get(), &ListViewController::listingAdopted);
    // The pool's threads are held until both sorts are asked for, so that the first cannot finish (and be
    // adopted at once, while it is still the newest) before the second overtakes it.
    HeldListPool held;
    bench.list->applySort({SortField::size, false});  // built in the background...
    bench.list->applySort({SortField::size, true});   // ...and overtaken before it is adopted
    held.release();
    ASSERT_TRUE(waitUntil([&] { return !adopted.isEmpty(); }));
    ASSERT_TRUE(waitUntil([&] {
        return qv::explorerapp::kBackgroundPresentationThreshold > 0
               && QThreadPool::globalInstance()->activeThreadCount() == 0;
    }));
    QCoreApplication::processEvents();
    EXPECT_EQ(adopted.count(), 1);
    EXPECT_EQ(bench.list->entries().first().name, listTestName(0));
}

TEST(ListViewController, MessagesForEmptyHiddenAndFailedFolders)
{
    struct Case {
        const char* what;
        std::function<void(qv::explorer::FakeFileSystem&)> setUp;
        QString trash;
        QString key;
    };
    const QList<Case> cases{
        {"empty", [](auto& fs) { fs.add(QStringLiteral("/f"), true); }, {}, QStringLiteral("explorer.list.empty")},
        {"metadata only",
         [](auto& fs) { fs.add(QStringLiteral("/f/.DS_Store"), false, 1, true); },
         {},
         QStringLiteral("explorer.list.empty")},
        {"all hidden",
         [](auto& fs) { fs.add(QStringLiteral("/f/.secret"), false, 1, true); },
         {},
         QStringLiteral("explorer.list.allHidden")},
        {"not found",
         [](auto& fs) { fs.failEnumerate(QStringLiteral("/f"), FileSystemError::notFound); },
         {},
         QStringLiteral("explorer.error.notFound")},
        {"denied",
         [](auto& fs) { fs.failEnumerate(QStringLiteral("/f"), FileSystemError::permissionDenied); },
         {},
         QStringLiteral("explorer.error.permissionDenied")},
        {"not a folder",
         [](auto& fs) { fs.failEnumerate(QStringLiteral("/f"), FileSystemError::notADirectory); },
         {},
         QStringLiteral("explorer.error.notADirectory")},
        {"name too long",
         [](auto& fs) { fs.failEnumerate(QStringLiteral("/f"), FileSystemError::nameTooLong); },
         {},
         QStringLiteral("explorer.error.unknown")},
        {"trash denied", [](auto& fs) { fs.failEnumerate(QStringLiteral("/f"), FileSystemError::permissionDenied); },
         QStringLiteral("/f"), QStringLiteral("explorer.trash.noAccess.message")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ListViewTestBench bench;
        c.setUp(*bench.fs);
        if (!c.trash.isEmpty())
            bench.list->setTrashFolder(c.trash);
        ASSERT_TRUE(bench.showAndWait(QStringLiteral("/f")));
        EXPECT_EQ(bench.list->messageKey().value_or(QString()), c.key);
        EXPECT_TRUE(bench.list->entries().isEmpty());
        auto* label = bench.list->findChild<QLabel*>(QStringLiteral("explorer.list.message"));
        EXPECT_FALSE(label->isHidden());
        EXPECT_EQ(label->text(), qv::L::string(c.key));
        // Read aloud as its words, not as an identifier.
        EXPECT_EQ(label->accessibleName(), label->text());
        EXPECT_EQ(bench.list->isShowingTrashNotice(), !c.trash.isEmpty());
        // No settings page to open on Linux: the notice's button never shows.
        EXPECT_TRUE(
            bench.list->findChild<QPushButton*>(QStringLiteral("explorer.list.openFullDiskAccess"))->isHidden());
    }
}

TEST(ListViewController, AShortNoticeIsLaidOutOnOneLine)
{
    ListViewTestBench bench;
    bench.fs->add(QStringLiteral("/f"), true);
    ASSERT_TRUE(bench.showAndWait(QStringLiteral("/f")));
    auto* label = bench.list->findChild<QLabel*>(QStringLiteral("explorer.list.message"));
    ASSERT_FALSE(label->isHidden());
    // Centred in its box, the label gets the larger of its hint and its minimum: sized by its own hint, a wrapping
    // label broke "This folder is empty." in two.
    const int width = std::max(label->sizeHint().width(), label->minimumWidth());
    EXPECT_GE(width, label->fontMetrics().horizontalAdvance(label->text()));
    EXPECT_LT(label->heightForWidth(width), 2 * label->fontMetrics().lineSpacing()) << width;
}

TEST(ListViewController, FailureClearsTheSelectionSoNoStaleItemCanBeActedOn)
{
    ListViewTestBench bench;
    bench.fs->add(QStringLiteral("/f/a"), false, 1);
    ASSERT_TRUE(bench.showAndWait(QStringLiteral("/f")));
    bench.list->select(0, false);
    bench.fs->failEnumerate(QStringLiteral("/f"), FileSystemError::notFound);
    ASSERT_TRUE(bench.showAndWait(QStringLiteral("/f")));
    EXPECT_TRUE(bench.list->entries().isEmpty());
    EXPECT_TRUE(bench.list->selection().selected().empty());
    EXPECT_FALSE(bench.list->cursor().has_value());
    EXPECT_TRUE(bench.list->table()->selectionModel()->selectedRows().isEmpty());
}

TEST(ListViewController, TagGroupsListAnItemOncePerTagCountItOnceAndKeepBothRowsSelected)
{
    ListViewTestBench bench;
    ExplorerSettings settings;
    settings.groupField = GroupField::tags;
    bench.list->applyPresentation(settings);
    const QList<SearchHit> hits{{listTestEntry(QStringLiteral("/s/both"), {"Red", "Blue"}), std::nullopt},
                                {listTestEntry(QStringLiteral("/s/plain")), std::nullopt}};
    bench.list->beginSearch();
    bench.list->showSearchResults(hits);
    ASSERT_EQ(bench.list->entries().size(), 3);
    EXPECT_EQ(bench.list->distinctItemCount(), 2);
    QList<qsizetype> both;
    for (qsizetype i = 0; i < bench.list->entries().size(); ++i)
        if (bench.list->entries()[i].id == QStringLiteral("/s/both"))
            both.append(i);
    ASSERT_EQ(both.size(), 2);
    bench.list->toggleCheckbox(both[0]);
    bench.list->toggleCheckbox(both[1]);
    bench.list->showSearchResults(hits);  // the next batch
    EXPECT_EQ(bench.list->selection().selected(), (qv::explorer::SelectionModel::Indices{both[0], both[1]}));
    EXPECT_EQ(bench.list->table()->selectionModel()->selectedRows().size(), 2);
}

TEST(ListViewController, ALanguageChangeRebuildsTheGroupTitles)
{
    qv::L::setPreferredLanguage(QStringLiteral("en"));
    ListViewTestBench bench;
    ExplorerSettings settings;
    settings.groupField = GroupField::kind;
    bench.list->applyPresentation(settings);
    bench.fs->add(QStringLiteral("/f/sub"), true);
    ASSERT_TRUE(bench.showAndWait(QStringLiteral("/f")));
    ASSERT_FALSE(bench.list->groups().isEmpty());
    const QString english = bench.list->groups().first().title;
    qv::L::setPreferredLanguage(QStringLiteral("pt-BR"));
    bench.list->applyLanguage();
    const QString portuguese = bench.list->groups().first().title;
    qv::L::setPreferredLanguage(std::nullopt);
    EXPECT_NE(english, portuguese);
    EXPECT_EQ(bench.list->model()->data(bench.list->model()->index(0, 0), Qt::DisplayRole).toString(), portuguese);
}

TEST(ListViewController, GroupedRowsMapToEntriesAndHeaderRowsCannotBeSelected)
{
    ListViewTestBench bench;
    ExplorerSettings settings;
    settings.groupField = GroupField::kind;
    bench.list->applyPresentation(settings);
    bench.fs->add(QStringLiteral("/f/a-folder"), true);
    bench.fs->add(QStringLiteral("/f/b-folder"), true);
    bench.fs->add(QStringLiteral("/f/c.txt"), false, 3);
    ASSERT_TRUE(bench.showAndWait(QStringLiteral("/f")));
    ASSERT_EQ(bench.list->groups().size(), 2);
    auto* model = bench.list->model();
    ASSERT_EQ(model->rowCount(), 5);
    for (const int header : {0, 3}) {
        EXPECT_TRUE(model->data(model->index(header, 0), qv::explorerapp::ListTableModel::IsHeaderRole).toBool());
        EXPECT_FALSE(model->flags(model->index(header, 0)) & Qt::ItemIsSelectable);
        EXPECT_TRUE(bench.list->table()->isFirstColumnSpanned(header, {}));
    }
    bench.list->select(0, false);
    const QModelIndexList rows = bench.list->table()->selectionModel()->selectedRows();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.first().row(), 1);
    bench.list->select(2, false);
    EXPECT_EQ(bench.list->table()->selectionModel()->selectedRows().first().row(), 4);
}

TEST(ListViewController, HeaderCheckboxStatesAndClicks)
{
    ListViewTestBench bench;
    for (int i = 0; i < 5; ++i)
        bench.fs->add(QStringLiteral("/f/%1").arg(i), false, 1);
    ASSERT_TRUE(bench.showAndWait(QStringLiteral("/f")));
    bench.list->select(0, false);
    EXPECT_FALSE(bench.list->headerCheckboxState().has_value());  // no boxes, no state
    EXPECT_FALSE(bench.list->header()->checkboxState().has_value());
    ExplorerSettings settings;
    settings.usesCheckboxes = true;
    bench.list->applyPresentation(settings);
    bench.list->toggleCheckbox(1);
    bench.list->toggleCheckbox(2);
    EXPECT_EQ(bench.list->header()->checkboxState(), HeaderCheckboxState::mixed);

    // A click on the box (inside its wider target, outside the box itself) selects all, then clears.
    qv::explorerapp::ListHeaderView* header = bench.list->header();
    bench.putOnScreen();
    const int section = bench.list->model()->section(ListColumn::name);
    const QRect rect(header->sectionViewportPosition(section), 0, header->sectionSize(section), header->height());
    const QRect box = qv::explorerapp::ListHeaderView::checkboxRect(rect);
    const QPoint nearBox(box.left() - 2, box.center().y());
    ASSERT_FALSE(box.contains(nearBox));
    QSignalSpy sorted(bench.list.get(), &ListViewController::sortChanged);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, nearBox);
    EXPECT_EQ(bench.list->selection().selected().size(), 5u);
    EXPECT_EQ(header->checkboxState(), HeaderCheckboxState::all);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, box.center());
    EXPECT_TRUE(bench.list->selection().selected().empty());
    EXPECT_EQ(header->checkboxState(), HeaderCheckboxState::none);
    EXPECT_TRUE(sorted.isEmpty());
    EXPECT_EQ(bench.list->sort(), (qv::explorer::ListingSortOrder{SortField::name, true}));
}

TEST(ListViewController, PendingSelectionsSkipPathsThatAreNeverListed)
{
    ListViewTestBench bench;
    for (const char* name : {"a", "b", "c", "d"})
        bench.fs->add(QStringLiteral("/f/") + QLatin1String(name), false, 1);
    ASSERT_TRUE(bench.showAndWait(QStringLiteral("/f")));
    bench.list->toggleCheckbox(0);
    bench.list->toggleCheckbox(1);
    bench.list->toggleCheckbox(3);
    bench.list->beginSearch();
    bench.list->showSearchResults({{listTestEntry(QStringLiteral("/f/b")), std::nullopt}});
    bench.list->beginSearch();  // a second query keeps the selection from before the first
    // b disappears while searching.
    ASSERT_TRUE(bench.fs->removeItem(QStringLiteral("/f/b"), {}).has_value());
    ASSERT_TRUE(bench.list->isSearching());
    QSignalSpy adopted(bench.list.get(), &ListViewController::listingAdopted);
    bench.list->endSearch();
    ASSERT_TRUE(waitUntil([&] { return !adopted.isEmpty() && bench.list->hasLoaded(); }));
    EXPECT_EQ(bench.list->selectedPaths(), (QStringList{QStringLiteral("/f/a"), QStringLiteral("/f/d")}));
    ASSERT_TRUE(bench.list->cursor().has_value());
    EXPECT_EQ(bench.list->entries()[*bench.list->cursor()].id, QStringLiteral("/f/a"));
}

TEST(ListViewController, APendingItemIsSelectedOnceItIsListed)
{
    ListViewTestBench bench;
    bench.fs->add(QStringLiteral("/f/a"), false, 1);
    bench.list->setPendingSelection(QStringLiteral("/f/new/"));  // a trailing slash names the same item
    ASSERT_TRUE(bench.showAndWait(QStringLiteral("/f")));
    EXPECT_TRUE(bench.list->selection().selected().empty());
    bench.fs->add(QStringLiteral("/f/new"), true);
    ASSERT_TRUE(bench.showAndWait(QStringLiteral("/f")));  // a later listing has it
    EXPECT_EQ(bench.list->selectedPaths(), QStringList{QStringLiteral("/f/new")});
    ASSERT_TRUE(bench.list->cursor().has_value());
    EXPECT_EQ(bench.list->entries()[*bench.list->cursor()].id, QStringLiteral("/f/new"));
    bench.list->clearSelection();
    ASSERT_TRUE(bench.showAndWait(QStringLiteral("/f")));  // and only once
    EXPECT_TRUE(bench.list->selection().selected().empty());
}

TEST(ListViewController, ARememberedItemInABigFolderIsSelectedByItsExactName)
{
    // Big enough to be presented off the window's thread, with names that only their exact text tells apart.
    ListViewTestBench bench;
    addListTestFiles(*bench.fs, QStringLiteral("/f"), int(qv::explorerapp::kBackgroundPresentationThreshold));
    const QString names[] = {
        u"Report.txt"_qs,
        u"report.txt"_qs,
        QStringLiteral("caf\u00e9.txt"),
        QStringLiteral("cafe\u0301.txt"),
        qv::FileNameCodec::decode("caf\xe9.txt"),
        u"caf\uFFFD.txt"_qs,
        u"two\nlines.txt"_qs,
        u"two lines.txt"_qs,
    };
    for (const QString& name : names)
        bench.fs->add(u"/f/"_qs + name, false, 1);
    for (const QString& name : names) {
        SCOPED_TRACE(qv::FileNameCodec::encode(name).toStdString());
        const QString path = u"/f/"_qs + name;
        bench.list->clearSelection();
        bench.list->setPendingSelection(path);
        ASSERT_TRUE(bench.showAndWait(QStringLiteral("/f")));
        EXPECT_EQ(bench.list->selectedPaths(), QStringList{path});
        ASSERT_TRUE(bench.list->cursor().has_value());
        EXPECT_EQ(bench.list->entries()[*bench.list->cursor()].id, path);
    }
    // An item gone from the folder is not stood in for by its look-alike.
    bench.list->clearSelection();
    bench.list->setPendingSelection(u"/f/REPORT.TXT"_qs);
    ASSERT_TRUE(bench.showAndWait(QStringLiteral("/f")));
    EXPECT_TRUE(bench.list->selection().selected().empty());
}

TEST(ListViewController, SearchHitsAreDeduplicatedKeepingAnInnerPath)
{
    ListViewTestBench bench;
    bench.list->show(QStringLiteral("/f"));
    bench.list->beginSearch();
    EXPECT_EQ(bench.list->messageKey().value_or(QString()), QStringLiteral("explorer.search.searching"));
    const FileEntry zip = listTestEntry(QStringLiteral("/z/archive.zip"));
    bench.list->showSearchResults(
        {{zip, std::nullopt}, {zip, QStringLiteral("docs/inner\nname.txt")}, {zip, QStringLiteral("later.txt")}});
    ASSERT_EQ(bench.list->entries().size(), 1);
    const QString shown = bench.list->model()->data(bench.list->model()->index(0, 0), Qt::DisplayRole).toString();
    EXPECT_TRUE(shown.contains(QStringLiteral("docs/innername.txt"))) << shown.toStdString();
    EXPECT_FALSE(shown.contains(QStringLiteral("later")));
    bench.list->setSearchRunning(false);
    bench.list->showSearchResults({});
    EXPECT_EQ(bench.list->messageKey().value_or(QString()), QStringLiteral("explorer.search.empty"));
}

// After an operation the hits it took off the disk leave the results, and a later delivery of the same search
// leaves them out; a hit still there stays, and a new search forgets what the last one found gone.
TEST(ListViewController, SearchHitsFoundGoneLeaveTheResults)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString gone = dir.path() + QStringLiteral("/praia ção.txt");
    const QString kept = dir.path() + QStringLiteral("/praia\nlinha.txt");
    for (const QString& path : {gone, kept}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    ListViewTestBench bench;
    bench.list->show(dir.path());
    bench.list->beginSearch();
    const QList<SearchHit> hits{{listTestEntry(gone), std::nullopt}, {listTestEntry(kept), std::nullopt}};
    bench.list->showSearchResults(hits);
    ASSERT_EQ(bench.list->entries().size(), 2);
    const auto listed = [&] {
        QStringList ids;
        for (const FileEntry& entry : bench.list->entries())
            ids.append(entry.id);
        return ids;
    };

    ASSERT_TRUE(QFile::remove(gone));
    bench.list->dropGoneSearchHits({gone, kept, dir.path() + QStringLiteral("/not a hit")});
    ASSERT_TRUE(waitUntil([&] { return listed() == QStringList{kept}; })) << listed().join(u'|').toStdString();
    bench.list->showSearchResults(hits);
    EXPECT_EQ(listed(), QStringList{kept});

    bench.list->beginSearch();
    bench.list->showSearchResults(hits);
    EXPECT_EQ(listed().size(), 2);
}

TEST(ListViewController, OpeningTheFocusedEntry)
{
    ListViewTestBench bench;
    for (const char* name : {"a", "b", "c"})
        bench.fs->add(QStringLiteral("/f/") + QLatin1String(name), false, 1);
    ASSERT_TRUE(bench.showAndWait(QStringLiteral("/f")));
    QSignalSpy opened(bench.list.get(), &ListViewController::openRequested);
    QSignalSpy revealed(bench.list.get(), &ListViewController::revealResultRequested);
    bench.list->selectEverything();
    bench.list->openFocused();  // no cursor: the lowest selected index
    ASSERT_EQ(opened.count(), 1);
    EXPECT_EQ(opened.first().first().value<FileEntry>().id, QStringLiteral("/f/a"));
    bench.list->beginSearch();
    bench.list->showSearchResults({{listTestEntry(QStringLiteral("/x/hit")), std::nullopt}});
    bench.list->select(0, false);
    bench.list->openFocused();
    EXPECT_EQ(opened.count(), 1);
    EXPECT_EQ(revealed.count(), 1);
}

TEST(ListViewController, AHeaderClickReversesTheOrderOnceAndReportsItOnce)
{
    ListViewTestBench bench;
    for (const char* name : {"a", "b"})
        bench.fs->add(QStringLiteral("/f/") + QLatin1String(name), false, 1);
    ASSERT_TRUE(bench.showAndWait(QStringLiteral("/f")));
    bench.putOnScreen();
    QSignalSpy sorted(bench.list.get(), &ListViewController::sortChanged);
    QHeaderView* header = bench.list->header();
    const int section = bench.list->model()->section(ListColumn::name);
    const QPoint middle(header->sectionViewportPosition(section) + header->sectionSize(section) / 2,
                        header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, middle);
    ASSERT_EQ(sorted.count(), 1);
    EXPECT_EQ(sorted.first().first().value<qv::explorer::ListingSortOrder>(),
              (qv::explorer::ListingSortOrder{SortField::name, false}));
    EXPECT_EQ(bench.names(), (QStringList{QStringLiteral("b"), QStringLiteral("a")}));
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);

    // A field without a column keeps its order and drops the indicator; the settings' own sort is never reported.
    bench.list->sortBy(SortField::created);
    EXPECT_EQ(sorted.count(), 2);
    EXPECT_FALSE(header->isSortIndicatorShown());
    bench.list->applySort({SortField::kind, true});
    EXPECT_EQ(sorted.count(), 2);
}

// A new order (the header, the sort menu's field or direction) carries the selected item far away: the list
// scrolls it back into view, in the table and in the grid, for a folder presented at once and for one presented in
// the background.
TEST(ListViewController, ASortKeepsTheSelectedItemInView)
{
    struct Case {
        const char* what;
        int files;
        ViewMode mode;
        std::function<void(ListViewController&)> sort;
    };
    const Case cases[] = {
        {"descending", 300, ViewMode::details, [](ListViewController& l) { l.sortAscending(false); }},
        {"by size", 300, ViewMode::details, [](ListViewController& l) { l.sortBy(SortField::size); }},
        {"in the grid", 300, ViewMode::mediumIcons, [](ListViewController& l) { l.sortAscending(false); }},
        {"in the background", int(qv::explorerapp::kBackgroundPresentationThreshold) + 10, ViewMode::details,
         [](ListViewController& l) { l.sortAscending(false); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ListViewTestBench bench;
        // Sizes run against the names: either new order sends the first name to the end.
        for (int i = 0; i < c.files; ++i)
            bench.fs->add(QStringLiteral("/f/") + listTestName(i), false, c.files - i);
        ExplorerSettings settings;
        settings.defaultViewMode = c.mode;
        bench.list->applyPresentation(settings);
        ASSERT_TRUE(bench.showAndWait(QStringLiteral("/f")));
        bench.putOnScreen();
        const QString chosen = QStringLiteral("/f/") + listTestName(1);
        bench.list->select(bench.list->entryIndex(chosen).value(), false);
        ASSERT_TRUE(bench.settleAfter([&] { c.sort(*bench.list); }));
        const qsizetype entry = bench.list->entryIndex(chosen).value();
        ASSERT_GT(entry, c.files / 2) << "the order turned";
        EXPECT_TRUE(bench.list->selection().isSelected(entry));
        if (c.mode == ViewMode::details) {
            const QRect row = bench.list->table()->visualRect(bench.list->model()->index(int(entry), 0));
            EXPECT_TRUE(bench.list->table()->viewport()->rect().contains(row))
                << row.top() << " in a viewport " << bench.list->table()->viewport()->height() << " high";
        } else {
            const auto* grid = bench.list->grid();
            const std::optional<QRectF> frame = grid->frameOfItem(entry);
            ASSERT_TRUE(frame);
            const QRectF visible(grid->horizontalScrollBar()->value(), grid->verticalScrollBar()->value(),
                                 grid->viewport()->width(), grid->viewport()->height());
            EXPECT_TRUE(visible.contains(*frame));
        }
    }
}

TEST(ListViewController, AFolderJustReadIsPresentedWholeAndChangesAskedMeanwhileWaitForIt)
{
    // The raw listing of a folder just read is held by its presentation in the background: a sort or a filter
    // asked for meanwhile is applied once it is back, and nothing of it is lost, hidden items included.
    struct Case {
        const char* what;
        bool showsHidden;
        std::function<void(ListViewController&)> meanwhile;
        qsizetype shown;
        QString first;
    };
    const QList<Case> cases{
        {"nothing asked, the hidden item left out", false, [](ListViewController&) {}, 3000, listTestName(0)},
        {"nothing asked, everything shown", true, [](ListViewController&) {}, 3001, QStringLiteral(".oculto")},
        {"a sort", false, [](ListViewController& list) { list.applySort({SortField::size, false}); }, 3000,
         listTestName(2999)},
        {"hidden items shown", false,
         [](ListViewController& list) {
             ExplorerSettings settings;
             settings.filter.showsHidden = true;
             list.applyPresentation(settings);
         },
         3001, QStringLiteral(".oculto")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ListViewTestBench bench;
        addListTestFiles(*bench.fs, QStringLiteral("/big"), 3000);
        bench.fs->add(QStringLiteral("/big/.oculto"), false, 1, true);
        if (c.showsHidden) {
            ExplorerSettings settings;
            settings.filter.showsHidden = true;
            bench.list->applyPresentation(settings);
        }
        QSignalSpy adopted(bench.list.get(), &ListViewController::listingAdopted);
        // The presentation's pool is held, so that the listing is still out when the change is asked for.
        HeldListPool held;
        bench.list->show(QStringLiteral("/big"));
        const bool out = waitUntil([&] { return bench.list->hasLoaded() && bench.list->rawEntries().isEmpty(); });
        EXPECT_EQ(bench.list->rawCount(), 3001);
        c.meanwhile(*bench.list);
        held.release();
        ASSERT_TRUE(out);
        // A change asked for meanwhile is presented anew once the listing is back; the older one is never adopted.
        ASSERT_TRUE(waitUntil([&] { return !adopted.isEmpty(); }));
        ASSERT_TRUE(waitUntil([&] { return QThreadPool::globalInstance()->activeThreadCount() == 0; }));
        QCoreApplication::processEvents();
        EXPECT_EQ(adopted.count(), 1);
        EXPECT_EQ(bench.list->rawEntries().size(), 3001);
        EXPECT_EQ(bench.list->rawCount(), 3001);
        ASSERT_EQ(bench.list->entries().size(), c.shown);
        EXPECT_EQ(bench.list->entries().first().name, c.first);
        EXPECT_EQ(bench.list->model()->rowCount(), c.shown);
    }
}

TEST(ListViewController, WhichPresentationChangesReapplyTheListing)
{
    struct Case {
        const char* what;
        std::function<void(ExplorerSettings&)> change;
        bool reapplies;
    };
    const QList<Case> cases{
        {"nothing", [](ExplorerSettings&) {}, false},
        {"single click", [](ExplorerSettings& s) { s.opensOnSingleClick = true; }, false},
        {"icon style", [](ExplorerSettings& s) { s.iconStyle = qv::explorer::IconStyle::generic; }, false},
        {"tooltips", [](ExplorerSettings& s) { s.showsTooltips = false; }, false},
        {"check boxes", [](ExplorerSettings& s) { s.usesCheckboxes = true; }, false},
        {"view mode", [](ExplorerSettings& s) { s.defaultViewMode = ViewMode::largeIcons; }, false},
        {"grouping", [](ExplorerSettings& s) { s.groupField = GroupField::size; }, true},
        {"hidden items", [](ExplorerSettings& s) { s.filter.showsHidden = true; }, true},
        {"extensions", [](ExplorerSettings& s) { s.showsExtensions = false; }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ListViewTestBench bench;
        bench.fs->add(QStringLiteral("/f/a.txt"), false, 1);
        ASSERT_TRUE(bench.showAndWait(QStringLiteral("/f")));
        const qint64 before = bench.list->generation();
        ExplorerSettings settings;
        c.change(settings);
        bench.list->applyPresentation(settings);
        EXPECT_EQ(bench.list->generation() != before, c.reapplies);
    }
}

TEST(ListViewController, TheFirstVisibleEntryIsKeptAcrossAViewModeChange)
{
    struct Case {
        const char* what;
        GroupField group;
        /// The table row scrolled to the top, and the entry expected at the top of the grid.
        int topRow;
        qsizetype anchor;
    };
    // Grouped by kind: a header, the 100 folders, a header (row 101), then the 200 files.
    for (const Case& c :
         {Case{"plain", GroupField::none, 157, 157}, Case{"header at the top", GroupField::kind, 101, 100}}) {
        SCOPED_TRACE(c.what);
        ListViewTestBench bench;
        addListTestFiles(*bench.fs, QStringLiteral("/f"), 200);
        for (int i = 0; i < 100; ++i)
            bench.fs->add(QStringLiteral("/f/folder%1").arg(i, 3, 10, QLatin1Char('0')), true);
        ExplorerSettings settings;
        settings.groupField = c.group;
        bench.list->applyPresentation(settings);
        ASSERT_TRUE(bench.showAndWait(QStringLiteral("/f")));
        bench.putOnScreen();
        EXPECT_EQ(bench.list->table()->sizeHintForRow(0), 20);
        bench.list->table()->scrollTo(bench.list->model()->index(c.topRow, 0), QAbstractItemView::PositionAtTop);
        settings.defaultViewMode = ViewMode::mediumIcons;
        bench.list->applyPresentation(settings);
        EXPECT_TRUE(bench.list->table()->isHidden());
        EXPECT_FALSE(bench.list->grid()->isHidden());
        // The grid scrolls the entry into view at its nearest edge.
        const auto* grid = bench.list->grid();
        const std::optional<QRectF> frame = grid->frameOfItem(c.anchor);
        ASSERT_TRUE(frame);
        const QRectF visible(grid->horizontalScrollBar()->value(), grid->verticalScrollBar()->value(),
                             grid->viewport()->width(), grid->viewport()->height());
        EXPECT_TRUE(visible.contains(*frame));
    }
}

TEST(ListViewController, InstallingColumnsIsNeverReportedAndNarrowTablesAreNormalized)
{
    ListViewTestBench bench;
    bench.list->resize(300, 300);
    QSignalSpy layouts(bench.list.get(), &ListViewController::columnLayoutChanged);
    qv::explorer::ColumnLayout layout;
    layout.order = {ListColumn::size, ListColumn::name};
    layout.widths = {{ListColumn::size, 100}, {ListColumn::name, 280}};
    bench.list->installColumns(layout);
    EXPECT_TRUE(layouts.isEmpty());
    const auto expected = layout.normalized(720);
    const qv::explorer::ColumnLayout shown = bench.list->columnLayout();
    EXPECT_EQ(shown.order, layout.order);
    EXPECT_EQ(shown.widths.at(ListColumn::name), int(expected.at(ListColumn::name)));
    EXPECT_EQ(shown.widths.at(ListColumn::size), int(expected.at(ListColumn::size)));
    bench.list->header()->resizeSection(0, 150);  // the user's change is reported
    EXPECT_EQ(layouts.count(), 1);
}

// The table tells assistive technologies how many items it lists; the description's change is the notice of a new
// listing, which Qt's bridge does not pass on for a table's reset.
TEST(ListViewController, TheTableDescribesHowManyItemsItLists)
{
    ListViewTestBench bench;
    for (const char* name : {"/d/a", "/d/b", "/d/c", "/e/x"})
        bench.fs->add(QString::fromLatin1(name), false, 1);
    const auto described = [](int count) {
        return qv::L::count(QStringLiteral("explorer.status.items"), count, ListViewController::listLocale());
    };
    ASSERT_TRUE(bench.showAndWait(QStringLiteral("/d")));
    EXPECT_EQ(bench.list->table()->accessibleDescription(), described(3));
    ASSERT_TRUE(bench.showAndWait(QStringLiteral("/e")));
    EXPECT_EQ(bench.list->table()->accessibleDescription(), described(1));
}

TEST(ListViewController, NamesWithBadBytesLineFeedsAndLeadingDashesShowAndSort)
{
    ListViewTestBench bench;
    const QString bad = qv::FileNameCodec::decode(QByteArrayView("caf\xe9-\xff.txt"));
    const QStringList names{bad, QStringLiteral("line\nfeed"), QStringLiteral("--rf"), QStringLiteral("ação")};
    for (const QString& name : names)
        bench.fs->add(QStringLiteral("/f/") + name, false, 1);
    ASSERT_TRUE(bench.showAndWait(QStringLiteral("/f")));
    QStringList shown = bench.names();
    EXPECT_EQ(shown.size(), names.size());
    for (const QString& name : names)
        EXPECT_TRUE(shown.contains(name));
    bench.list->sortAscending(false);
    QStringList reversed = bench.names();
    std::reverse(reversed.begin(), reversed.end());
    EXPECT_EQ(reversed, shown);
    bench.putOnScreen();
    QCoreApplication::processEvents();  // paints every row through the cell delegate
}

TEST(ListViewController, AHundredThousandEntriesLoadWithoutBlockingTheEventLoop)
{
    ListViewTestBench bench;
    addListTestFiles(*bench.fs, QStringLiteral("/huge"), 100'000);
    int ticks = 0;
    QTimer timer;
    timer.setInterval(1);
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    QSignalSpy adopted(bench.list.get(), &ListViewController::listingAdopted);
    bench.list->show(QStringLiteral("/huge"));
    timer.start();
    ASSERT_TRUE(waitUntil([&] { return !adopted.isEmpty(); }));
    EXPECT_GT(ticks, 0);
    EXPECT_EQ(bench.list->entries().size(), 100'000);
    EXPECT_EQ(bench.list->backgroundPresentations(), 1);
}

// A measure of the whole program waits for this line: it comes once per adopted listing, after its rows are painted,
// and only while the listing's log is on.
TEST(ListViewController, TheListingsLogSaysOnceWhenAnAdoptedListingsRowsAreDrawn)
{
    ListViewTestBench bench;
    addListTestFiles(*bench.fs, QStringLiteral("/big"), 1500);
    addListTestFiles(*bench.fs, QStringLiteral("/small"), 3);
    bench.putOnScreen();
    const QString category = QStringLiteral("app.quorvelle.explorer.listing");
    const auto lines = [&] { return bench.capture->messages(category); };
    QLoggingCategory::setFilterRules(category + QStringLiteral(".info=true"));
    ASSERT_TRUE(bench.showAndWait(QStringLiteral("/big")));
    ASSERT_TRUE(waitUntil([&] { return !lines().isEmpty(); }));
    EXPECT_EQ(lines(), QStringList{QStringLiteral("rows shown 1500")});
    bench.list->table()->viewport()->repaint();
    QCoreApplication::processEvents();
    EXPECT_EQ(lines().size(), 1) << "a later paint of the same listing says nothing";

    QLoggingCategory::setFilterRules(QString());
    ASSERT_TRUE(bench.showAndWait(QStringLiteral("/small")));
    bench.list->table()->viewport()->repaint();
    QCoreApplication::processEvents();
    EXPECT_EQ(lines().size(), 1) << "the log is off";
    bench.capture->clear();
}

TEST(ListViewController, CutCancelledElsewhereClearsOnlyOtherWindowsCutMarks)
{
    ListViewTestBench sender;
    ListViewTestBench cutting;
    ListViewTestBench copying;
    qv::explorer::ClipboardState cut;
    cut.cut({QStringLiteral("/f/a")});
    qv::explorer::ClipboardState copied;
    copied.copy({QStringLiteral("/f/a")});
    sender.list->setClipboard(cut);
    cutting.list->setClipboard(cut);
    copying.list->setClipboard(copied);
    QSignalSpy commands(cutting.list.get(), &ListViewController::commandStateChanged);
    sender.list->postCutCancelled();
    EXPECT_EQ(sender.list->clipboard(), cut);
    EXPECT_TRUE(cutting.list->clipboard().isEmpty());
    EXPECT_EQ(commands.count(), 1);
    EXPECT_EQ(copying.list->clipboard(), copied);
}

TEST(ListViewController, ComingBackToTheApplicationRetriesOnlyARefusedTrash)
{
    ListViewTestBench bench;
    bench.fs->failEnumerate(QStringLiteral("/trash"), FileSystemError::permissionDenied);
    bench.list->setTrashFolder(QStringLiteral("/trash"));
    ASSERT_TRUE(bench.showAndWait(QStringLiteral("/trash")));
    ASSERT_TRUE(bench.list->isShowingTrashNotice());
    const qint64 generation = bench.list->generation();
    QSignalSpy adopted(bench.list.get(), &ListViewController::listingAdopted);
    Q_EMIT qApp->applicationStateChanged(Qt::ApplicationActive);
    ASSERT_TRUE(waitUntil([&] { return !adopted.isEmpty(); }));  // refused again: the failure is shown anew
    EXPECT_GT(bench.list->generation(), generation);
    EXPECT_TRUE(bench.list->isShowingTrashNotice());
}

TEST(ListViewController, RowsTheTableSelectsItselfBecomeTheSelection)
{
    ListViewTestBench bench;
    ExplorerSettings settings;
    settings.groupField = GroupField::kind;
    settings.usesCheckboxes = true;
    bench.list->applyPresentation(settings);
    bench.fs->add(QStringLiteral("/f/dir"), true);
    bench.fs->add(QStringLiteral("/f/a.txt"), false, 1);
    ASSERT_TRUE(bench.showAndWait(QStringLiteral("/f")));
    auto* table = bench.list->table();
    table->selectionModel()->select(bench.list->model()->index(3, 0),
                                    QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    EXPECT_EQ(bench.list->selectedPaths(), QStringList{QStringLiteral("/f/a.txt")});
    EXPECT_EQ(bench.list->headerCheckboxState(), HeaderCheckboxState::mixed);
}

TEST(ListViewController, TheRowUnderThePointerShowsItsBoxAndOpensOnASingleClickWithAHand)
{
    ListViewTestBench bench;
    ExplorerSettings settings;
    settings.groupField = GroupField::kind;
    settings.opensOnSingleClick = true;
    bench.list->applyPresentation(settings);
    bench.fs->add(QStringLiteral("/f/a.txt"), false, 1);
    ASSERT_TRUE(bench.showAndWait(QStringLiteral("/f")));
    bench.putOnScreen();
    QWidget* viewport = bench.list->table()->viewport();
    const auto moveTo = [&](int row) {
        const QPoint at = bench.list->table()->visualRect(bench.list->model()->index(row, 1)).center();
        QMouseEvent move(QEvent::MouseMove, at, viewport->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &move);
    };
    moveTo(1);  // the item row, over another column than the name
    EXPECT_EQ(bench.list->cellDelegate()->hoveredRow(), 1);
    EXPECT_EQ(viewport->cursor().shape(), Qt::PointingHandCursor);
    moveTo(0);  // the group's header row is never hovered
    EXPECT_EQ(bench.list->cellDelegate()->hoveredRow(), -1);
    EXPECT_NE(viewport->cursor().shape(), Qt::PointingHandCursor);
    moveTo(1);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(viewport, &leave);
    EXPECT_EQ(bench.list->cellDelegate()->hoveredRow(), -1);
}

TEST(ListViewController, MessageWrapWidthFollowsTheView)
{
    for (const auto& [width, expected] :
         {std::pair{20, 0}, std::pair{32, 0}, std::pair{300, 268}, std::pair{452, 420}, std::pair{900, 420}})
        EXPECT_EQ(ListViewController::messageWrapWidthFor(width), expected) << width;
    ListViewTestBench bench;
    bench.list->resize(900, 300);
    bench.putOnScreen();
    EXPECT_EQ(bench.list->messageWrapWidth(), 420);
}

}  // namespace
