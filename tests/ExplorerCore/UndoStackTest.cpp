#include <QTest>

#include <gtest/gtest.h>

#include "ExplorerCore/FakeFileSystem.h"
#include "ExplorerCore/ImageRotator.h"
#include "ExplorerCore/UndoStack.h"

using namespace qv::explorer;

namespace {

// Records every turn it is asked for; fails for the paths it is told to.
class RecordingRotator final : public ImageRotator {
public:
    qv::Expected<void, OperationError> rotate(const QString& path, int quarterTurns, std::stop_token) const override
    {
        std::lock_guard lock(m_mutex);
        m_turns.append({path, quarterTurns});
        if (m_failing.contains(path))
            return qv::Unexpected(OperationError::permissionDenied);
        return {};
    }
    QList<std::pair<QString, int>> turns() const
    {
        std::lock_guard lock(m_mutex);
        return m_turns;
    }
    void fail(const QString& path)
    {
        std::lock_guard lock(m_mutex);
        m_failing << path;
    }

private:
    mutable std::mutex m_mutex;
    mutable QList<std::pair<QString, int>> m_turns;
    QStringList m_failing;
};

class UndoStackTest : public ::testing::Test {
protected:
    UndoStackTest()
    {
        fs->setVolume("home", "/home");
        fs->setVolume("media", "/media");
        fs->setVolume("home", "/.Trash");
    }

    static std::optional<OperationReport> await(const QFuture<std::optional<OperationReport>>& future)
    {
        if (!QTest::qWaitFor([&] { return future.isFinished(); }, 10000))
            return std::nullopt;
        // The continuation that records the reverse runs on this thread; let it.
        QCoreApplication::processEvents();
        return future.result();
    }
    static UndoEntry entry(UndoableAction action, const char* label = "explorer.undo.move")
    {
        return UndoEntry{std::move(action), false, QString::fromLatin1(label)};
    }
    static QList<std::optional<OperationError>> errors(const OperationReport& report)
    {
        QList<std::optional<OperationError>> out;
        for (const auto& o : report.outcomes)
            out << o.error;
        return out;
    }

    std::shared_ptr<FakeFileSystem> fs = std::make_shared<FakeFileSystem>();
    std::shared_ptr<RecordingRotator> rotator = std::make_shared<RecordingRotator>();
};

TEST_F(UndoStackTest, LimitsAndTheTwoLists)
{
    UndoStack none(-3, fs);
    none.push(entry(undo::Created{"/home/a"}));
    EXPECT_FALSE(none.canUndo());
    EXPECT_EQ(none.count(), 0);

    UndoStack stack(UndoStack::defaultLimit, fs);
    const auto nothing = stack.undo();
    ASSERT_TRUE(nothing.isFinished());
    EXPECT_FALSE(nothing.result());
    EXPECT_FALSE(stack.canRedo());
    for (int i = 0; i < 21; ++i)
        stack.push(entry(undo::Created{QStringLiteral("/home/f%1").arg(i)}));
    EXPECT_EQ(stack.count(), 20);
    EXPECT_EQ(std::get<undo::Created>(stack.peek()->action).path, QStringLiteral("/home/f20"));

    // Undo of a creation whose item is empty: removed, and a redo entry with the same label.
    fs->add("/home/f20", false, 0);
    fs->add("/home/f19", false, 0);
    const auto undone = await(stack.undo());
    ASSERT_TRUE(undone);
    EXPECT_TRUE(undone->isCompleteSuccess());
    EXPECT_FALSE(fs->exists("/home/f20"));
    ASSERT_TRUE(stack.canRedo());
    EXPECT_EQ(stack.peekRedo()->label, QStringLiteral("explorer.undo.move"));
    EXPECT_EQ(stack.peekRedo()->action, UndoableAction(undo::RemovedEmpty{"/home/f20", false}));
    ASSERT_TRUE(await(stack.undo()));
    // Two redo entries: the newer goes first, the older stays.
    ASSERT_TRUE(await(stack.redo()));
    EXPECT_TRUE(fs->exists("/home/f19"));
    EXPECT_EQ(stack.peekRedo()->action, UndoableAction(undo::RemovedEmpty{"/home/f20", false}));
    stack.push(entry(undo::Created{"/home/new"}));
    EXPECT_FALSE(stack.canRedo());

    // An entry none of whose items went back is in neither list afterwards.
    stack.clear();
    stack.push(entry(undo::Created{"/home/gone"}));
    const auto failed = await(stack.undo());
    EXPECT_EQ(errors(*failed), (QList<std::optional<OperationError>>{OperationError::sourceDisappeared}));
    EXPECT_FALSE(stack.canUndo());
    EXPECT_FALSE(stack.canRedo());

    EXPECT_TRUE(UndoStack::isUndoable(OperationReport{}));
    EXPECT_FALSE(UndoStack::isUndoable(OperationReport{{ItemOutcome{"/a", "/b", std::nullopt, true, false}}}));
}

TEST_F(UndoStackTest, MovesGoBackGroupedByFolderAndRenamedOnesSingly)
{
    // Two items out of /home/one, one out of /home/two, one that the move had numbered.
    for (const char* path : {"/home/dst/a", "/home/dst/b", "/home/dst/c", "/home/dst/d (2)"})
        fs->add(path, false, 1);
    fs->add("/home/one", true);
    fs->add("/home/two", true);
    fs->add("/home/three", true);
    // Someone put a new item where "b" was.
    fs->add("/home/one/b", false, 9);
    UndoStack stack(20, fs);
    stack.push(entry(undo::Moved{{{"/home/one/a", "/home/dst/a"},
                                  {"/home/two/c", "/home/dst/c"},
                                  {"/home/one/b", "/home/dst/b"},
                                  {"/home/three/d", "/home/dst/d (2)"}}}));
    const auto report = await(stack.undo());
    ASSERT_TRUE(report);
    QStringList order;
    for (const auto& o : report->outcomes)
        order << o.source;
    EXPECT_EQ(order, (QStringList{"/home/dst/a", "/home/dst/b", "/home/dst/c", "/home/dst/d (2)"}));
    EXPECT_EQ(report->outcomes[1].error, OperationError::destinationExists);
    EXPECT_TRUE(report->outcomes[1].wasSkipped);
    EXPECT_TRUE(fs->exists("/home/one/a"));
    EXPECT_TRUE(fs->exists("/home/two/c"));
    EXPECT_TRUE(fs->exists("/home/three/d"));
    EXPECT_EQ(fs->size("/home/one/b"), 9);
    // Only what went back is redone.
    EXPECT_EQ(stack.peekRedo()->action, UndoableAction(undo::Moved{{{"/home/dst/a", "/home/one/a"},
                                                                    {"/home/dst/c", "/home/two/c"},
                                                                    {"/home/dst/d (2)", "/home/three/d"}}}));
    ASSERT_TRUE(await(stack.redo()));
    EXPECT_TRUE(fs->exists("/home/dst/a"));
    EXPECT_TRUE(fs->exists("/home/dst/d (2)"));

    // A put back across volumes whose source cannot be removed: both copies stay, the error says why.
    fs->add("/media/card/photo", false, 3);
    fs->add("/home/pics", true);
    fs->failRemove("/media/card/photo", OperationError::permissionDenied);
    stack.push(entry(undo::Renamed{"/home/pics/photo", "/media/card/photo"}));
    const auto across = await(stack.undo());
    EXPECT_EQ(errors(*across), (QList<std::optional<OperationError>>{OperationError::permissionDenied}));
    EXPECT_TRUE(fs->exists("/media/card/photo"));
    EXPECT_TRUE(fs->exists("/home/pics/photo"));
}

TEST_F(UndoStackTest, CreationsCopiesTrashAndRotations)
{
    fs->add("/home/empty", true);
    fs->add("/home/full/inner", false, 1);
    fs->add("/home/bundle.app", true, 0, false, true);
    UndoStack stack(20, fs, rotator);

    stack.push(entry(undo::Created{"/home/empty"}, "explorer.undo.create"));
    ASSERT_TRUE(await(stack.undo()));
    EXPECT_FALSE(fs->exists("/home/empty"));
    EXPECT_TRUE(fs->trashed().isEmpty());
    ASSERT_TRUE(await(stack.redo()));
    ASSERT_TRUE(fs->entry("/home/empty", {}).has_value());
    EXPECT_TRUE(fs->entry("/home/empty", {})->isDirectory);

    // Not empty, or a package: to the trash, and back from it on redo.
    for (const char* path : {"/home/full", "/home/bundle.app"}) {
        SCOPED_TRACE(path);
        stack.push(entry(undo::Created{path}, "explorer.undo.create"));
        const auto undone = await(stack.undo());
        ASSERT_TRUE(undone->isCompleteSuccess());
        EXPECT_TRUE(undone->outcomes[0].destination->startsWith(u"/.Trash/"));
        ASSERT_TRUE(await(stack.redo()));
        EXPECT_TRUE(fs->exists(path));
    }

    // Copies go to the trash; a redo puts them back rather than copying again.
    fs->add("/home/copy1", false, 2);
    fs->add("/home/copy2", false, 2);
    stack.push(entry(undo::Copied{{"/home/copy1", "/home/copy2", "/home/vanished"}}, "explorer.undo.copy"));
    const auto uncopied = await(stack.undo());
    EXPECT_EQ(errors(*uncopied), (QList<std::optional<OperationError>>{std::nullopt, std::nullopt,
                                                                         OperationError::sourceDisappeared}));
    EXPECT_EQ(stack.peekRedo()->action,
              UndoableAction(undo::Trashed{{{"/home/copy1", "/.Trash/copy1"}, {"/home/copy2", "/.Trash/copy2"}}}));
    ASSERT_TRUE(await(stack.redo()));
    EXPECT_TRUE(fs->exists("/home/copy1"));
    EXPECT_EQ(stack.peek()->action, UndoableAction(undo::Restored{{"/home/copy1", "/home/copy2"}}));

    // Rotations are turned back by the negated count, and forward again on redo.
    fs->add("/home/a.jpg", false, 5);
    fs->add("/home/b.jpg", false, 5);
    rotator->fail("/home/b.jpg");
    stack.push(entry(undo::RotatedImages{{"/home/a.jpg", "/home/b.jpg"}, 1}, "explorer.undo.rotate"));
    const auto unturned = await(stack.undo());
    EXPECT_EQ(errors(*unturned),
              (QList<std::optional<OperationError>>{std::nullopt, OperationError::permissionDenied}));
    EXPECT_EQ(stack.peekRedo()->action, UndoableAction(undo::RotatedImages{{"/home/a.jpg"}, -1}));
    ASSERT_TRUE(await(stack.redo()));
    EXPECT_EQ(rotator->turns(), (QList<std::pair<QString, int>>{{"/home/a.jpg", -1}, {"/home/b.jpg", -1},
                                                                 {"/home/a.jpg", 1}}));
}

TEST_F(UndoStackTest, SomethingWrittenIntoAnEmptyItemMeanwhileSurvives)
{
    fs->add("/home/folder", true);
    // Lands after the stack found the folder empty, just before the removal.
    fs->setBeforeRemoveIfEmpty([this] { fs->add("/home/folder/new.txt", false, 4); });
    UndoStack stack(20, fs);
    stack.push(entry(undo::Created{"/home/folder"}, "explorer.undo.create"));
    const auto undone = await(stack.undo());
    ASSERT_TRUE(undone->isCompleteSuccess());
    EXPECT_TRUE(fs->exists(*undone->outcomes[0].destination + "/new.txt"));
    EXPECT_TRUE(fs->permanentlyRemoved().isEmpty());
    EXPECT_EQ(stack.peekRedo()->action,
              UndoableAction(undo::Trashed{{{"/home/folder", *undone->outcomes[0].destination}}}));
}

TEST_F(UndoStackTest, AStopPartWayKeepsWhatWasDone)
{
    for (int i = 1; i <= 5; ++i)
        fs->add(QStringLiteral("/.Trash/f%1").arg(i), false, 1);
    fs->add("/home/docs", true);
    UndoStack stack(20, fs);
    QList<TrashedItem> items;
    for (int i = 1; i <= 5; ++i)
        items << TrashedItem{QStringLiteral("/home/docs/f%1").arg(i), QStringLiteral("/.Trash/f%1").arg(i)};
    stack.push(entry(undo::Trashed{items}, "explorer.undo.trash"));
    // Each put back looks both places up: the stop comes while the third item is being looked at.
    int entries = 0;
    fs->setOnEntry([&] {
        if (++entries == 5)
            stack.cancel();
    });
    const auto undone = await(stack.undo());
    ASSERT_TRUE(undone);
    EXPECT_EQ(errors(*undone), (QList<std::optional<OperationError>>{std::nullopt, std::nullopt,
                                                                       OperationError::cancelled,
                                                                       OperationError::cancelled,
                                                                       OperationError::cancelled}));
    EXPECT_EQ(stack.peekRedo()->action, UndoableAction(undo::Restored{{"/home/docs/f1", "/home/docs/f2"}}));
    EXPECT_TRUE(fs->exists("/.Trash/f3"));
}

}  // namespace
