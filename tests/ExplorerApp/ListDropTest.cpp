#include <QMimeData>
#include <QUrl>

#include <gtest/gtest.h>

#include "Common/LogCapture.h"
#include "ExplorerApp/DragSessionCache.h"
#include "ExplorerApp/DropLog.h"
#include "ExplorerApp/ListTableViews.h"
#include "ExplorerApp/ListViewController.h"
#include "ExplorerCore/ExplorerSettings.h"
#include "ListCommandTestSupport.h"

namespace {

using qv::explorer::GroupField;
using qv::explorerapp::DragOperations;
using qv::explorerapp::DragSessionCache;
using qv::explorerapp::ListViewController;
using qv::test::listCommandEntry;
using qv::test::ListCommandBench;

const DragOperations kOwnDrag{DragOperations::copy, DragOperations::move, DragOperations::link};

std::unique_ptr<QMimeData> dragOf(const QStringList& paths)
{
    auto data = std::make_unique<QMimeData>();
    QList<QUrl> urls;
    for (const QString& path : paths)
        urls << QUrl::fromLocalFile(path);
    data->setUrls(urls);
    return data;
}

/// /f holds the folder "sub" and the file "a.txt"; /g lies on the same volume, /media/u/Stick on another.
struct DropBench : ListCommandBench {
    DropBench(bool loaded = true)
    {
        fs->setVolume(QStringLiteral("disk"), QStringLiteral("/"));
        fs->setVolume(QStringLiteral("stick"), QStringLiteral("/media/u/Stick"));
        fs->add(QStringLiteral("/f/sub"), true);
        fs->add(QStringLiteral("/f/a.txt"), false, 1);
        fs->add(QStringLiteral("/g/same.txt"), false, 1);
        fs->add(QStringLiteral("/media/u/Stick/far.txt"), false, 1);
        if (loaded)
            EXPECT_TRUE(showAndWait(QStringLiteral("/f")));
    }
    int row(const QString& name) const { return int(list->rows().row(indexOf(name))); }
    /// Validates until the volumes are known, as a drag's later movements see them.
    ListViewController::TableDropAnswer settled(const QStringList& paths, int row, bool onRow,
                                                DragOperations mask = kOwnDrag, bool control = false)
    {
        const qint64 sequence = DragSessionCache::nextDragSequence();
        list->dragSession()->clear();
        const auto data = dragOf(paths);
        const auto destination = list->dropDestination(row, onRow);
        list->validateTableDrop(data.get(), mask, sequence, row, onRow, control);
        EXPECT_TRUE(qv::test::waitUntil([&] {
            return list->dragSession()->sharedIdentifier(paths) && list->dragSession()->identifier(*destination);
        }));
        return list->validateTableDrop(data.get(), mask, sequence, row, onRow, control);
    }
};

TEST(ListDrop, DestinationsOfFolderRowsFileRowsAndBetweenRows)
{
    DropBench bench;
    EXPECT_EQ(bench.list->dropDestination(bench.row(QStringLiteral("sub")), true), QStringLiteral("/f/sub"));
    EXPECT_EQ(bench.list->dropDestination(bench.row(QStringLiteral("sub")), false), QStringLiteral("/f"));
    EXPECT_EQ(bench.list->dropDestination(bench.row(QStringLiteral("a.txt")), true), QStringLiteral("/f"));
    EXPECT_EQ(bench.list->dropDestination(-1, false), QStringLiteral("/f"));
    // The folder row lights itself, the shown folder the whole table.
    const auto onFolder = bench.settled({QStringLiteral("/g/same.txt")}, bench.row(QStringLiteral("sub")), true);
    EXPECT_EQ(onFolder.row, bench.row(QStringLiteral("sub")));
    const auto onFile = bench.settled({QStringLiteral("/g/same.txt")}, bench.row(QStringLiteral("a.txt")), true);
    EXPECT_EQ(onFile.row, -1);
}

TEST(ListDrop, MoveOrCopyByVolumeWithControlAndTheSourcesPermissions)
{
    struct Case {
        const char* name;
        QString dragged;
        DragOperations mask;
        bool control;
        Qt::DropAction expected;
    };
    const QString same = QStringLiteral("/g/same.txt");
    const QString far = QStringLiteral("/media/u/Stick/far.txt");
    const Case cases[] = {
        {"one volume moves", same, kOwnDrag, false, Qt::MoveAction},
        {"one volume with Control copies", same, kOwnDrag, true, Qt::CopyAction},
        {"another volume copies", far, kOwnDrag, false, Qt::CopyAction},
        {"another volume with Control moves", far, kOwnDrag, true, Qt::MoveAction},
        {"a copy-only source never moves", same, DragOperations::copy, false, Qt::CopyAction},
        {"a source that allows neither", same, DragOperations::link, false, Qt::IgnoreAction},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DropBench bench;
        EXPECT_EQ(bench.settled({c.dragged}, bench.row(QStringLiteral("sub")), true, c.mask, c.control).action,
                  c.expected);
    }
}

TEST(ListDrop, DropsOntoTheItemsThemselvesOrTheirFolderAreRefused)
{
    DropBench bench;
    EXPECT_EQ(bench.settled({QStringLiteral("/f/sub")}, bench.row(QStringLiteral("sub")), true).action,
              Qt::IgnoreAction);
    EXPECT_EQ(bench.settled({QStringLiteral("/f/a.txt")}, -1, false).action, Qt::IgnoreAction);
    EXPECT_EQ(bench.settled({QStringLiteral("/")}, bench.row(QStringLiteral("sub")), true).action, Qt::IgnoreAction);
}

TEST(ListDrop, WithoutAFolderOrARunnerDropsAreRefusedAndLogged)
{
    qv::test::LogCapture capture;
    qv::explorerapp::DropLog::resetValidation();
    DropBench empty(false);
    const auto data = dragOf({QStringLiteral("/g/same.txt")});
    EXPECT_EQ(empty.list->validateTableDrop(data.get(), kOwnDrag, DragSessionCache::nextDragSequence(), -1, false,
                                            false)
                  .action,
              Qt::IgnoreAction);
    EXPECT_FALSE(empty.list->acceptTableDrop(data.get(), kOwnDrag, DragSessionCache::nextDragSequence(), -1, false,
                                             false));
    DropBench noRunner;
    EXPECT_FALSE(noRunner.list->acceptTableDrop(data.get(), kOwnDrag, DragSessionCache::nextDragSequence(), -1, false,
                                                false));
    const QStringList lines = capture.messages(QStringLiteral("app.quorvelle.explorer.drop"));
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const QString& line) {
        return line.startsWith(u"validar tabela:") || line.startsWith(u"validar tabela ");
    })) << lines.join(u'\n').toStdString();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const QString& line) {
                                return line.contains(u"(sem itens, sem executor ou sem pasta aberta)");
                            }),
              2)
        << lines.join(u'\n').toStdString();
}

TEST(ListDrop, AnAcceptedDropMovesThroughTheRunner)
{
    DropBench bench;
    bench.withRunner();
    const auto data = dragOf({QStringLiteral("/g/same.txt")});
    const qint64 sequence = DragSessionCache::nextDragSequence();
    EXPECT_TRUE(
        bench.list->acceptTableDrop(data.get(), kOwnDrag, sequence, bench.row(QStringLiteral("sub")), true, false));
    ASSERT_TRUE(qv::test::waitUntil([&] { return bench.fs->exists(QStringLiteral("/f/sub/same.txt")); }));
    EXPECT_FALSE(bench.fs->exists(QStringLiteral("/g/same.txt")));
}

TEST(ListDrop, PromisesNeverLandInTheTrash)
{
    DropBench bench;
    bench.list->setTrashFolder(QStringLiteral("/home/u/.local/share/Trash/files"));
    EXPECT_TRUE(bench.list->acceptsPromise(QStringLiteral("/f")));
    EXPECT_FALSE(bench.list->acceptsPromise(QStringLiteral("/home/u/.local/share/Trash/files")));
    EXPECT_FALSE(bench.list->acceptsPromise(QStringLiteral("/home/u/.local/share/Trash/files/old")));
    EXPECT_TRUE(bench.list->acceptsPromise(QStringLiteral("/home/u/.local/share/Trash/filesx")));
}

TEST(ListDrop, DraggingTagGroupedDuplicatesCarriesEachFileOnce)
{
    ListCommandBench bench;
    qv::explorer::ExplorerSettings settings;
    settings.groupField = GroupField::tags;
    bench.list->applyPresentation(settings);
    bench.showEntries({listCommandEntry(QStringLiteral("/s/both"), false, std::nullopt, {"Red", "Blue"}),
                       listCommandEntry(QStringLiteral("/s/plain"), false, std::nullopt, {"Red"})});
    bench.list->selectEverything();
    ASSERT_EQ(bench.list->entries().size(), 3);
    int duplicates = 0;
    QModelIndexList rows;
    for (qsizetype i = 0; i < bench.list->entries().size(); ++i) {
        duplicates += bench.list->isDuplicateInDrag(i) ? 1 : 0;
        rows << bench.list->model()->index(int(bench.list->rows().row(i)), 0);
    }
    EXPECT_EQ(duplicates, 1);
    const std::unique_ptr<QMimeData> data(bench.list->dragData(rows));
    ASSERT_TRUE(data);
    EXPECT_EQ(data->urls().size(), 2);
}

}  // namespace
