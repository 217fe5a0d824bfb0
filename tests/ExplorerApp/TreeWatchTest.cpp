// The navigation tree's folder refresh and watch: plans on an injected clock, remote mounts from a fixture mount
// table, real folders watched through inotify, and open rows carried across a folder that moved.
#include <QDir>
#include <QFileInfo>
#include <QSemaphore>
#include <QTemporaryDir>

#include "ExplorerCore/DiskFileSystem.h"
#include "ExplorerCore/ItemOutcome.h"
#include "Platform/MountTable.h"
#include "TreeTestSupport.h"

namespace {

using qv::explorer::TreeNode;
using qv::explorer::TreeSection;
using qv::explorerapp::TreeViewController;
using qv::test::treeText;
using namespace std::chrono_literals;

class TreeWatchBench : public qv::test::TreeWatchingBench {};

TEST_F(TreeWatchBench, ABurstOfChangesGivesOnePlan)
{
    startWatching();
    const TreeNode::Ptr homeNode = loadedFolder(home());
    const TreeNode::Ptr docs = childTitled(homeNode, treeText("docs"));
    ASSERT_TRUE(runScheduledAndWait());
    const int before = m_tree->watchGeneration();
    for (bool open : {true, false, true})
        m_tree->setExpandedByUser(docs, open);
    ASSERT_TRUE(qv::test::waitUntil([&] { return docs->isLoaded() && !m_tree->isLoading(docs); }));
    EXPECT_EQ(m_scheduled.size(), 1) << "one delayed run for the whole burst";
    ASSERT_TRUE(runScheduledAndWait());
    EXPECT_EQ(m_tree->watchGeneration(), before + 1);
    EXPECT_TRUE(m_tree->watchPlan().folders.contains(treeText("/home/u/docs")));
    EXPECT_EQ(m_tree->watchPlan().streamPaths, QStringList{treeText("/home/u")}) << "the outermost folder only";
}

TEST_F(TreeWatchBench, StoppingWhileAPlanIsComputedStartsNothing)
{
    startWatching();
    // The plan's mount table is read off the window's thread; it is held there until the window has closed.
    auto reading = std::make_shared<QSemaphore>();
    TreeViewController::WatchSources sources;
    sources.now = [this] { return m_watchClock; };
    sources.schedule = [this](double, std::function<void()> action) { m_scheduled.append(std::move(action)); };
    sources.remoteMounts = [reading] {
        reading->acquire();
        return QStringList();
    };
    m_tree->setWatchSources(std::move(sources));
    loadedFolder(home());
    QSignalSpy finished(m_tree.get(), &TreeViewController::watchPlanFinished);
    runScheduled();
    m_tree->stopWatchingFolders();
    reading->release();
    ASSERT_TRUE(qv::test::waitUntil([&] { return !finished.isEmpty(); }));
    EXPECT_FALSE(finished.first().first().toBool()) << "the plan was dropped";
    EXPECT_TRUE(m_tree->watchPlan().folders.isEmpty());
    m_tree->setExpandedByUser(home(), false);
    EXPECT_TRUE(m_scheduled.isEmpty()) << "nothing is signalled after the stop";
}

TEST_F(TreeWatchBench, RenamingAnOpenFolderOpensItAndItsOpenSubfolderAtTheNewName)
{
    for (const char* folder : {"/home/u/docs/A/B/x", "/home/u/docs/A/C/y", "/home/u/docs/A/D/z"})
        m_fs->add(treeText(folder), true);
    startWatching();
    revealAndWait(treeText("/home/u/docs/A/B/x"));
    const TreeNode::Ptr a = nodeAt(treeText("/home/u/docs/A"));
    loadedFolder(nodeAt(treeText("/home/u/docs/A/B")));
    loadedFolder(nodeAt(treeText("/home/u/docs/A/C")));
    m_tree->setExpandedByUser(nodeAt(treeText("/home/u/docs/A/C")), false);
    ASSERT_TRUE(m_tree->isExpanded(a));
    ASSERT_TRUE(m_fs->moveItem(treeText("/home/u/docs/A"), treeText("/home/u/docs/Renamed"), {}).has_value());
    m_now += 10s;
    QSignalSpy done(m_tree.get(), &TreeViewController::foldersRefreshed);
    m_tree->refreshFolders({treeText("/home/u/docs")},
                           {qv::explorer::ItemOutcome{treeText("/home/u/docs/A"), treeText("/home/u/docs/Renamed")}});
    ASSERT_TRUE(qv::test::waitUntil([&] { return !done.isEmpty(); }));
    EXPECT_TRUE(m_tree->nodesAt(treeText("/home/u/docs/A")).isEmpty());
    const TreeNode::Ptr renamed = nodeAt(treeText("/home/u/docs/Renamed"));
    ASSERT_TRUE(renamed);
    EXPECT_TRUE(m_tree->isExpanded(renamed));
    ASSERT_TRUE(nodeAt(treeText("/home/u/docs/Renamed/B")));
    EXPECT_TRUE(m_tree->isExpanded(nodeAt(treeText("/home/u/docs/Renamed/B"))));
    EXPECT_FALSE(m_tree->isExpanded(nodeAt(treeText("/home/u/docs/Renamed/C")))) << "the closed subfolder stays closed";
    EXPECT_FALSE(m_tree->isExpanded(nodeAt(treeText("/home/u/docs/Renamed/D"))));
    EXPECT_TRUE(m_tree->expansionPolicy().collapsed.contains(nodeAt(treeText("/home/u/docs/Renamed/C"))->id()))
        << "the user's collapse follows the folder";
}

TEST_F(TreeWatchBench, ARemoteMountIsNeverWatchedAndCollapsingDropsTheSubfoldersWatches)
{
    // The suite's mount table rule decides what is remote: a network FUSE subtype at the volume, a local disk at /.
    QTemporaryDir tables;
    ASSERT_TRUE(tables.isValid());
    QFile mountinfo(tables.filePath(QStringLiteral("mountinfo")));
    ASSERT_TRUE(mountinfo.open(QIODevice::WriteOnly));
    mountinfo.write("22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
                    "40 22 0:50 / /media/u/Stick rw,nosuid shared:9 - fuse.sshfs u@host:/ rw,user_id=0\n");
    mountinfo.close();
    QStringList remote;
    for (const qv::platform::MountEntry& row :
         qv::platform::MountTable::read(mountinfo.fileName()).value_or(QList<qv::platform::MountEntry>()))
        if (qv::explorer::DiskFileSystem::isNetworkMount(row))
            remote.append(row.mountPoint);
    ASSERT_EQ(remote, QStringList{treeText("/media/u/Stick")});
    startWatching(remote);
    const TreeNode::Ptr stick = loadedFolder(root(TreeSection::volumes)->children()->first());
    const TreeNode::Ptr homeNode = loadedFolder(home());
    loadedFolder(childTitled(homeNode, treeText("docs")));
    ASSERT_TRUE(runScheduledAndWait());
    QStringList watched = m_tree->watchPlan().folders.keys();
    EXPECT_TRUE(watched.contains(treeText("/home/u")));
    EXPECT_TRUE(watched.contains(treeText("/home/u/docs")));
    EXPECT_FALSE(watched.contains(treeText("/media/u/Stick"))) << "a remote mount";
    m_tree->setExpandedByUser(homeNode, false);
    ASSERT_TRUE(runScheduledAndWait());
    watched = m_tree->watchPlan().folders.keys();
    EXPECT_FALSE(watched.contains(treeText("/home/u")));
    EXPECT_FALSE(watched.contains(treeText("/home/u/docs"))) << "a subfolder under a closed row is not shown";
}

TEST_F(TreeWatchBench, ARefreshShowsANewFolderAndKeepsOpenSubfoldersOpen)
{
    startWatching();
    const TreeNode::Ptr homeNode = loadedFolder(home());
    const TreeNode::Ptr docs = loadedFolder(childTitled(homeNode, treeText("docs")));
    m_fs->add(treeText("/home/u/docs/new\xff"), true);
    m_fs->add(treeText("/home/u/fresh"), true);
    m_now += 10s;
    QSignalSpy refreshed(m_tree.get(), &TreeViewController::folderRefreshed);
    m_tree->refreshFolder(treeText("/home/u"), true);
    ASSERT_TRUE(qv::test::waitUntil([&] { return !refreshed.isEmpty(); }));
    EXPECT_EQ(m_tree->nodesAt(treeText("/home/u/fresh")).size(), 1);
    const QList<TreeNode::Ptr> docsNow = m_tree->nodesAt(treeText("/home/u/docs"));
    ASSERT_EQ(docsNow.size(), 1);
    EXPECT_TRUE(m_tree->isExpanded(docsNow.first()));
    EXPECT_TRUE(m_tree->expansionPolicy().collapsed.isEmpty());
}

}  // namespace

namespace {

int treeInotifyWatchCount()
{
    int count = 0;
    for (const QFileInfo& fd : QDir(QStringLiteral("/proc/self/fdinfo")).entryInfoList(QDir::Files)) {
        QFile file(fd.filePath());
        if (file.open(QIODevice::ReadOnly))
            count += int(file.readAll().count("inotify wd:"));
    }
    return count;
}

TEST_F(TreeWatchBench, AFileCreatedInAnOpenFolderOnDiskAppearsAndClosingDropsItsWatches)
{
    QTemporaryDir disk;
    ASSERT_TRUE(disk.isValid());
    const QString top = QFileInfo(disk.path()).canonicalFilePath();
    ASSERT_TRUE(QDir(top).mkpath(QStringLiteral("inner/deep")));
    // The in-memory tree mirrors the real folder; the watch is on the real one.
    m_fs->add(top, true);
    m_fs->add(top + QStringLiteral("/inner"), true);
    m_fs->add(top + QStringLiteral("/inner/deep"), true);
    m_fs->setVolumePaths({treeText("/media/u/Stick"), top});
    startWatching();
    TreeNode::Ptr volume;
    for (const TreeNode::Ptr& node : *root(TreeSection::volumes)->children())
        if (node->url() == top)
            volume = node;
    ASSERT_TRUE(volume);
    loadedFolder(volume);
    const int before = treeInotifyWatchCount();
    loadedFolder(childTitled(volume, treeText("inner")));
    ASSERT_TRUE(runScheduledAndWait());
    EXPECT_EQ(m_tree->watchPlan().folders.size(), 2);
    EXPECT_GT(treeInotifyWatchCount(), before) << "the open subfolder is watched";

    const QString name = treeText("Ré\nsumé");
    m_fs->add(top + u'/' + name, true);
    m_now += 10s;
    ASSERT_TRUE(QDir(top).mkdir(name));
    EXPECT_TRUE(qv::test::waitUntil([&] { return !m_tree->nodesAt(top + u'/' + name).isEmpty(); }));

    m_tree->setExpandedByUser(volume, false);
    ASSERT_TRUE(runScheduledAndWait());
    EXPECT_TRUE(m_tree->watchPlan().folders.isEmpty());
    EXPECT_LE(treeInotifyWatchCount(), before) << "the folder's and its subfolder's watches are gone";
}

}  // namespace

namespace {

TEST_F(TreeWatchBench, AFolderThatCannotBeReadAnyMoreLosesItsRowsAndTriangleAndTheWindowsFolderIsRevealedAgain)
{
    using qv::explorer::FileSystemError;
    for (FileSystemError error : {FileSystemError::permissionDenied, FileSystemError::notFound}) {
        startWatching();
        revealAndWait(treeText("/home/u/docs/b"));
        const TreeNode::Ptr docs = m_tree->nodesAt(treeText("/home/u/docs")).first();
        m_fs->failEnumerate(treeText("/home/u/docs"), error);
        m_now += 10s;
        QSignalSpy refreshed(m_tree.get(), &TreeViewController::folderRefreshed);
        QSignalSpy revealed(m_tree.get(), &TreeViewController::revealFinished);
        QSignalSpy chosen(m_tree.get(), &TreeViewController::folderSelected);
        m_tree->refreshFolder(treeText("/home/u/docs"), false);
        ASSERT_TRUE(qv::test::waitUntil([&] { return !refreshed.isEmpty(); }));
        const QModelIndex at = m_tree->outline()->indexOf(docs.get());
        EXPECT_EQ(m_tree->outline()->rowCount(at), 0) << int(error);
        EXPECT_FALSE(m_tree->outline()->hasChildren(at)) << "no triangle";
        // The selected row went: the window's folder is revealed again, and the walk, which finds it no more,
        // selects nothing in its place; no row the view passed the selection to counts as the user's choice.
        EXPECT_TRUE(qv::test::waitUntil([&] { return !revealed.isEmpty(); }));
        EXPECT_EQ(m_tree->selectedNode(), nullptr);
        EXPECT_TRUE(chosen.isEmpty());
        m_tree.reset();
        m_fs = std::make_shared<qv::explorer::FakeFileSystem>();
        for (const char* folder : {"/home/u/docs/b", "/media/u/Stick/a"})
            m_fs->add(treeText(folder), true);
        m_fs->setHomePaths({treeText("/home/u")});
        m_fs->setVolumePaths({treeText("/media/u/Stick")});
    }
}

// A folder read a second time, as the view asks while the first read is under way, may be found unreadable by that
// read rather than by a refresh: the selected row goes all the same and the window's folder is revealed again.
TEST_F(TreeWatchBench, ASecondReadThatFindsTheFolderUnreadableRevealsTheWindowsFolderAgain)
{
    startWatching();
    revealAndWait(treeText("/home/u/docs/b"));
    const TreeNode::Ptr docs = m_tree->nodesAt(treeText("/home/u/docs")).first();
    m_fs->failEnumerate(treeText("/home/u/docs"), qv::explorer::FileSystemError::permissionDenied);
    m_now += 10s;
    QSignalSpy loaded(m_tree.get(), &TreeViewController::childrenLoaded);
    QSignalSpy revealed(m_tree.get(), &TreeViewController::revealFinished);
    QSignalSpy chosen(m_tree.get(), &TreeViewController::folderSelected);
    m_tree->loadAndExpand(docs);
    // The view reads other folders too; this read is the one of the folder.
    ASSERT_TRUE(qv::test::waitUntil([&] {
        return std::any_of(loaded.cbegin(), loaded.cend(),
                           [&](const QList<QVariant>& args) { return args.first().value<TreeNode::Ptr>() == docs; });
    }));
    // A read of the folder the reveal started may still end first, with its rows: the selected row goes, and the
    // window's folder is revealed again, only when the read that finds the folder unreadable ends.
    EXPECT_TRUE(qv::test::waitUntil([&] { return !revealed.isEmpty(); }));
    EXPECT_EQ(m_tree->outline()->rowCount(m_tree->outline()->indexOf(docs.get())), 0);
    EXPECT_EQ(m_tree->selectedNode(), nullptr);
    EXPECT_TRUE(chosen.isEmpty());
}

}  // namespace

namespace {

// A folder read again shows its rows anew: the selected row, still there, stays selected, and no row the view
// passes the selection to on the way counts as the user's choice of a folder.
TEST_F(TreeWatchBench, RowsShownAgainKeepTheSelectionAndReportNoChoice)
{
    startWatching();
    revealAndWait(treeText("/home/u/docs/b"));
    QSignalSpy chosen(m_tree.get(), &TreeViewController::folderSelected);
    m_fs->add(treeText("/home/u/docs/a new one"), true);
    m_now += 10s;
    QSignalSpy refreshed(m_tree.get(), &TreeViewController::folderRefreshed);
    m_tree->refreshFolder(treeText("/home/u/docs"), false);
    ASSERT_TRUE(qv::test::waitUntil([&] { return !refreshed.isEmpty(); }));
    ASSERT_FALSE(m_tree->nodesAt(treeText("/home/u/docs/a new one")).isEmpty());
    EXPECT_EQ(selectedURL(), treeText("/home/u/docs/b"));
    EXPECT_TRUE(chosen.isEmpty()) << chosen.first().first().toString().toStdString();
}

}  // namespace
