// The navigation tree's controller and outline over the in-memory file system, offscreen: the visible-children
// cache, filtering, header expansion across roots reloads, highlight, keys, clicks and the outline's rows.
#include <QAbstractItemModelTester>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTreeView>

#include <gtest/gtest.h>

#include "Common/WaitUntil.h"
#include "ExplorerApp/TreeOutlineModel.h"
#include "ExplorerApp/TreeViewController.h"
#include "ExplorerCore/DiskFileSystem.h"
#include "ExplorerCore/DriveListing.h"
#include "ExplorerCore/FakeFileSystem.h"
#include "ExplorerCore/RecentsStore.h"
#include "ExplorerCore/TreeModel.h"
#include "Platform/MountTable.h"
#include "QuorvelleCore/Settings/InProcessPreferences.h"

namespace {

using qv::explorer::ExplorerSettings;
using qv::explorer::SectionExpansion;
using qv::explorer::TreeModel;
using qv::explorer::TreeNode;
using qv::explorer::TreeSection;
using qv::explorerapp::TreeOutlineModel;
using qv::explorerapp::TreeViewController;
using namespace std::chrono_literals;

QString treeText(const char* text)
{
    return QString::fromUtf8(text);
}

// A name that is not UTF-8 on disk reaches the tree as the codec's text; a line feed and accents stay as they are.
const QString kOddFolder = treeText("/home/u/docs/Ré\nsumé");

class TreeControllerBench : public ::testing::Test {
protected:
    TreeControllerBench()
    {
        for (const char* folder : {"/home/u/Desktop", "/home/u/Documents", "/home/u/docs/b", "/media/u/Stick/a",
                                   "/home/u/.local/share/Trash/files", "/home/u/docs/explorer.tree.favorites"})
            m_fs->add(treeText(folder), true);
        m_fs->add(kOddFolder, true);
        m_fs->add(treeText("/home/u/docs/.hidden"), true, 0, true);
        m_fs->setHomePaths({treeText("/home/u")});
        m_fs->setVolumePaths({treeText("/media/u/Stick")});
    }

    void start(ExplorerSettings settings = {})
    {
        m_model = std::make_unique<TreeModel>(
            m_fs, treeText("Box"), m_preferences, &m_recents, settings,
            [](const QString&) { return std::optional<QString>(); }, treeText("/home/u/.local/share/Trash/files"),
            treeText("/home/u"), [this] { return m_now; });
        ASSERT_TRUE(qv::test::waitUntil([&] { return m_model->loaded().isFinished(); }));
        m_tree = std::make_unique<TreeViewController>(m_model.get(), m_fs);
        m_tester = std::make_unique<QAbstractItemModelTester>(m_tree->outline(),
                                                              QAbstractItemModelTester::FailureReportingMode::Fatal);
        m_tree->resize(300, 600);
        reload();
    }

    void reload()
    {
        QSignalSpy done(m_tree.get(), &TreeViewController::rootsReloaded);
        m_tree->reloadRoots();
        ASSERT_TRUE(qv::test::waitUntil([&] { return done.count() > 0; }));
    }

    TreeNode::Ptr root(TreeSection section) const
    {
        for (const TreeNode::Ptr& node : m_tree->roots())
            if (node->section() == section)
                return node;
        return nullptr;
    }

    TreeNode::Ptr childTitled(const TreeNode::Ptr& node, const QString& title) const
    {
        for (const TreeNode::Ptr& child : node->children().value_or(QList<TreeNode::Ptr>()))
            if (child->title() == title)
                return child;
        return nullptr;
    }

    TreeNode::Ptr loadedFolder(const TreeNode::Ptr& node)
    {
        QSignalSpy loaded(m_tree.get(), &TreeViewController::childrenLoaded);
        m_tree->loadAndExpand(node);
        EXPECT_TRUE(qv::test::waitUntil([&] {
            // Another read of the same folder can report first; the row is open once this one ended.
            for (const QList<QVariant>& args : loaded)
                if (args.first().value<TreeNode::Ptr>() == node && m_tree->isExpanded(node))
                    return true;
            return false;
        }));
        return node;
    }

    TreeNode::Ptr home()
    {
        TreeNode::Ptr locations = root(TreeSection::locations);
        for (const TreeNode::Ptr& child : locations->children().value_or(QList<TreeNode::Ptr>()))
            if (child->url() == treeText("/home/u"))
                return child;
        return nullptr;
    }

    std::shared_ptr<qv::explorer::FakeFileSystem> m_fs = std::make_shared<qv::explorer::FakeFileSystem>();
    std::shared_ptr<qv::InProcessPreferences> m_preferences = std::make_shared<qv::InProcessPreferences>();
    qv::explorer::RecentsStore m_recents{m_preferences};
    qv::SteadyClock::time_point m_now{100s};
    std::unique_ptr<TreeModel> m_model;
    std::unique_ptr<TreeViewController> m_tree;
    std::unique_ptr<QAbstractItemModelTester> m_tester;
};

TEST_F(TreeControllerBench, TheVisibleChildrenCacheCountsOnlyRecomputations)
{
    start();
    auto bare = std::make_shared<TreeNode>(treeText("/nowhere"), treeText("nowhere"), TreeSection::locations);
    const int before = m_tree->visibleChildrenFilterCount();
    EXPECT_TRUE(m_tree->visibleChildren(bare).isEmpty()) << "absent children are no children";
    EXPECT_TRUE(m_tree->visibleChildren(bare).isEmpty());
    EXPECT_EQ(m_tree->visibleChildrenFilterCount(), before + 1) << "the empty list is cached under its revision";
    bare->setChildren({std::make_shared<TreeNode>(treeText("/nowhere/x"), treeText("x"), TreeSection::locations)});
    EXPECT_EQ(m_tree->visibleChildren(bare).size(), 1);
    EXPECT_EQ(m_tree->visibleChildren(bare).size(), 1);
    EXPECT_EQ(m_tree->visibleChildrenFilterCount(), before + 2) << "a new revision is computed once";
}

TEST_F(TreeControllerBench, SystemItemsAreFilteredOnlyUnderNormalFoldersAndHiddenOnesByTheirFlag)
{
    start();
    struct Row {
        const char* parent;
        const char* child;
        bool hidden;
        qv::explorer::ListingFilter filter;
        bool shown;
    };
    const Row rows[] = {
        {"/", "/usr", false, {false, false}, false},
        {"/", "/usr", false, {false, true}, true},
        {"/usr", "/usr/lib", false, {false, false}, true},
        {"/home/u", "/home/u/.cache", true, {false, false}, false},
        {"/home/u", "/home/u/.cache", true, {true, false}, true},
        {"/home/u", "/home/u/docs", false, {false, false}, true},
    };
    for (const Row& row : rows) {
        auto parent = std::make_shared<TreeNode>(treeText(row.parent), treeText(row.parent), TreeSection::locations);
        parent->setChildren({std::make_shared<TreeNode>(treeText(row.child), treeText(row.child),
                                                        TreeSection::locations, false, row.hidden)});
        m_tree->applyFilter(row.filter);
        EXPECT_EQ(m_tree->visibleChildren(parent).size(), row.shown ? 1 : 0) << row.child;
    }
}

TEST_F(TreeControllerBench, AnEqualFilterDoesNotReloadNorClearTheCache)
{
    start();
    QSignalSpy resets(m_tree->outline(), &QAbstractItemModel::modelReset);
    const int before = m_tree->visibleChildrenFilterCount();
    m_tree->applyFilter({});
    m_tree->visibleChildren(root(TreeSection::favorites));
    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(m_tree->visibleChildrenFilterCount(), before);
    m_tree->applyFilter({true, false});
    EXPECT_EQ(resets.count(), 1);
    EXPECT_TRUE(m_tree->isExpanded(root(TreeSection::favorites))) << "open headers stay open across a filter";
}

TEST_F(TreeControllerBench, HeadersKeepTheUsersCollapseAcrossARootsReloadAndRecentsFollowTheirSetting)
{
    m_recents.recordFolder(treeText("/home/u/docs"));
    ExplorerSettings settings;
    settings.recentFoldersExpansion = SectionExpansion::collapsed;
    start(settings);
    EXPECT_TRUE(m_tree->isExpanded(root(TreeSection::favorites)));
    EXPECT_TRUE(m_tree->isExpanded(root(TreeSection::volumes)));
    EXPECT_FALSE(m_tree->isExpanded(root(TreeSection::recentFolders))) << "its setting says collapsed";
    EXPECT_TRUE(m_tree->expansionPolicy().collapsed.isEmpty()) << "the controller's own expansions are not the user's";

    m_tree->setExpandedByUser(root(TreeSection::volumes), false);
    EXPECT_TRUE(m_tree->expansionPolicy().collapsed.contains(treeText("header:volumes")));
    m_model->invalidateRoots();
    reload();
    EXPECT_FALSE(m_tree->isExpanded(root(TreeSection::volumes)));
    EXPECT_TRUE(m_tree->isExpanded(root(TreeSection::favorites)));
    EXPECT_FALSE(m_model->rememberedExpansion().contains(treeText("header:volumes")))
        << "only recents headers are remembered";

    m_tree->setExpandedByUser(root(TreeSection::recentFolders), true);
    EXPECT_EQ(m_model->rememberedExpansion().value(treeText("header:recentFolders")), true);
}

TEST_F(TreeControllerBench, AHighlightIsRestoredUnlessTheWindowNavigatedMeanwhile)
{
    start();
    const TreeNode::Ptr favorites = root(TreeSection::favorites);
    const TreeNode::Ptr desktop = childTitled(favorites, treeText("Desktop"));
    const TreeNode::Ptr documents = childTitled(favorites, treeText("Documents"));
    ASSERT_TRUE(desktop && documents);
    struct Row {
        bool navigates;
        TreeNode::Ptr expected;
    };
    for (const Row& row : {Row{false, desktop}, Row{true, documents}}) {
        m_tree->setRevealedURL(treeText("/home/u/Desktop"));
        m_tree->view()->setCurrentIndex(m_tree->outline()->indexOf(desktop.get()));
        m_tree->highlight(home());
        m_tree->highlight(documents);
        EXPECT_EQ(m_tree->selectedNode(), documents);
        if (row.navigates)
            m_tree->setRevealedURL(treeText("/home/u/Documents"));
        m_tree->restoreHighlight();
        EXPECT_EQ(m_tree->selectedNode(), row.expected) << row.navigates;
    }
}

TEST_F(TreeControllerBench, DeleteRemovesAFavoriteAndBackspaceGoesToTheList)
{
    start();
    bool listAnswer = true;
    int listKeys = 0;
    QObject::connect(m_tree.get(), &TreeViewController::listKey, [&](QKeyEvent*, bool* handled) {
        ++listKeys;
        *handled = listAnswer;
    });
    struct Row {
        const char* what;
        bool onFavorite;
        int key;
        Qt::KeyboardModifiers mods;
        bool handled;
        int listKeys;
    };
    const Row rows[] = {
        {"delete on a volume", false, Qt::Key_Delete, Qt::NoModifier, false, 0},
        {"super-backspace on a volume", false, Qt::Key_Backspace, Qt::MetaModifier, false, 0},
        {"backspace on a volume", false, Qt::Key_Backspace, Qt::NoModifier, true, 1},
        {"escape with shift", false, Qt::Key_Escape, Qt::ShiftModifier, true, 1},
        {"delete on a favorite", true, Qt::Key_Delete, Qt::NoModifier, true, 0},
        {"super-backspace on a favorite", true, Qt::Key_Backspace, Qt::MetaModifier, true, 0},
    };
    for (const Row& row : rows) {
        listKeys = 0;
        m_model->invalidateRoots();
        reload();
        const TreeNode::Ptr volume = root(TreeSection::volumes)->children()->first();
        const int favoritesBefore = int(m_model->favorites().size());
        const TreeNode::Ptr target = row.onFavorite ? root(TreeSection::favorites)->children()->first() : volume;
        m_tree->view()->setCurrentIndex(m_tree->outline()->indexOf(target.get()));
        QKeyEvent press(QEvent::KeyPress, row.key, row.mods);
        EXPECT_EQ(m_tree->handleKey(&press), row.handled) << row.what;
        EXPECT_EQ(listKeys, row.listKeys) << row.what;
        EXPECT_EQ(m_model->favorites().size(), favoritesBefore - (row.onFavorite ? 1 : 0)) << row.what;
    }
}

TEST_F(TreeControllerBench, ClicksOnTheLocationsHeaderOpenThisComputerOnlyOffTheArrowAndOutsideAPicker)
{
    start();
    const TreeNode::Ptr locations = root(TreeSection::locations);
    const TreeNode::Ptr machine = TreeModel::machineNode(m_tree->roots());
    ASSERT_TRUE(machine);
    struct Row {
        bool allows;
        bool onArrow;
        int opened;
    };
    for (const Row& row : {Row{true, false, 1}, Row{true, true, 0}, Row{false, false, 0}}) {
        m_tree->setAllowsComputerLocation(row.allows);
        QSignalSpy selected(m_tree.get(), &TreeViewController::folderSelected);
        m_tree->handleClick(locations, row.onArrow);
        ASSERT_EQ(selected.count(), row.opened);
        if (row.opened)
            EXPECT_EQ(selected.first().first().toString(), QString::fromLatin1(qv::explorer::ComputerLocation::url));
        EXPECT_EQ(m_tree->navigationURL(*machine).has_value(), row.allows);
    }
    const bool wasOpen = m_tree->isExpanded(locations);
    m_tree->handleDoubleClick(locations, false);
    EXPECT_EQ(m_tree->isExpanded(locations), wasOpen) << "a double click on a header does nothing";
}

TEST_F(TreeControllerBench, TheTrashRowHasItsTooltipAlsoWithATrailingSlash)
{
    start();
    struct Row {
        const char* url;
        bool tip;
    };
    for (const Row& row : {Row{"/home/u/.local/share/Trash/files/", true},
                           Row{"/home/u/.local/share/Trash/files", true}, Row{"/home/u/.local/share/Trash", false}}) {
        TreeNode node(treeText(row.url), treeText("t"), TreeSection::locations);
        EXPECT_EQ(!m_tree->tooltip(node).isEmpty(), row.tip) << row.url;
    }
}

TEST_F(TreeControllerBench, AFolderLoadsOnceAcrossExpandCollapseExpandAndShowsOddNamesAsTheyAre)
{
    start();
    const TreeNode::Ptr homeNode = loadedFolder(home());
    const TreeNode::Ptr docs = childTitled(homeNode, treeText("docs"));
    ASSERT_TRUE(docs);
    // The model tester reads rows as the view would; either way a folder is read once.
    m_tree->setExpandedByUser(docs, true);
    ASSERT_TRUE(qv::test::waitUntil([&] { return docs->isLoaded() && !m_tree->isLoading(docs); }));
    QSignalSpy loads(m_tree.get(), &TreeViewController::childrenLoaded);
    for (bool open : {false, true, false, true})
        m_tree->setExpandedByUser(docs, open);
    QCoreApplication::processEvents();
    EXPECT_EQ(loads.count(), 0);
    QStringList shown;
    const QModelIndex docsAt = m_tree->outline()->indexOf(docs.get());
    for (int row = 0; row < m_tree->outline()->rowCount(docsAt); ++row)
        shown.append(m_tree->outline()->index(row, 0, docsAt).data().toString());
    shown.sort();
    EXPECT_EQ(shown, (QStringList{treeText("Ré\nsumé"), treeText("b"), treeText("explorer.tree.favorites")}))
        << "the hidden folder is filtered; a folder named like a key shows its name";
    EXPECT_TRUE(m_tree->isExpanded(docs));
    EXPECT_FALSE(m_tree->expansionPolicy().collapsed.contains(docs->id()));
}

TEST_F(TreeControllerBench, HeadersAndSpacersCannotBeSelectedAndSelectionsAreReported)
{
    start();
    const TreeNode::Ptr favorites = root(TreeSection::favorites);
    EXPECT_FALSE(m_tree->outline()->flags(m_tree->outline()->indexOf(favorites.get())) & Qt::ItemIsSelectable);
    QSignalSpy selected(m_tree.get(), &TreeViewController::folderSelected);
    const TreeNode::Ptr desktop = childTitled(favorites, treeText("Desktop"));
    m_tree->view()->setCurrentIndex(m_tree->outline()->indexOf(desktop.get()));
    ASSERT_EQ(selected.count(), 1);
    EXPECT_EQ(selected.first().first().toString(), treeText("/home/u/Desktop"));
    m_tree->highlight(home());
    EXPECT_EQ(selected.count(), 1) << "the controller's own selections are not reported";
    loadedFolder(home());
    const QList<TreeNode::Ptr> both = m_tree->nodesAt(treeText("/home/u/Desktop/"));
    ASSERT_EQ(both.size(), 2) << "the favorite and the folder under the home folder";
    EXPECT_EQ(both.first(), desktop);
    EXPECT_EQ(both.last()->section(), TreeSection::locations);
}

}  // namespace

namespace {

class TreeRevealBench : public TreeControllerBench {
protected:
    void revealAndWait(const QString& url)
    {
        QSignalSpy finished(m_tree.get(), &TreeViewController::revealFinished);
        m_tree->reveal(url);
        ASSERT_TRUE(qv::test::waitUntil([&] { return !finished.isEmpty(); }));
    }

    QString selectedURL() const
    {
        const TreeNode::Ptr node = m_tree->selectedNode();
        return node ? m_tree->navigationURL(*node).value_or(QString()) : QString();
    }
};

TEST_F(TreeRevealBench, TheRowsAboveADeepFolderOpenAndTheFolderIsSelectedWithoutBeingReported)
{
    start();
    QSignalSpy reported(m_tree.get(), &TreeViewController::folderSelected);
    struct Row {
        QString url;
        QString selected;
    };
    const Row rows[] = {
        {treeText("/home/u/docs/b"), treeText("/home/u/docs/b")},
        {kOddFolder, kOddFolder},
        {QString::fromLatin1(qv::explorer::ComputerLocation::url),
         QString::fromLatin1(qv::explorer::ComputerLocation::url)},
        {treeText("/media/u/Stick/a/"), treeText("/media/u/Stick/a")},
    };
    for (const Row& row : rows) {
        revealAndWait(row.url);
        EXPECT_EQ(selectedURL(), row.selected) << qPrintable(row.url);
        EXPECT_EQ(m_tree->revealedURL(), row.url);
    }
    const QList<TreeNode::Ptr> docs = m_tree->nodesAt(treeText("/home/u/docs"));
    ASSERT_FALSE(docs.isEmpty());
    EXPECT_TRUE(m_tree->isExpanded(docs.first()));
    EXPECT_FALSE(m_tree->isExpanded(m_tree->nodesAt(treeText("/home/u/docs/b")).first()))
        << "only the rows above the folder open";
    EXPECT_TRUE(m_tree->expansionPolicy().collapsed.isEmpty());
    EXPECT_EQ(reported.count(), 0);
}

TEST_F(TreeRevealBench, AMiddleFolderTheUserCollapsedIsRespected)
{
    start();
    revealAndWait(treeText("/home/u/docs/b"));
    const TreeNode::Ptr docs = m_tree->nodesAt(treeText("/home/u/docs")).first();
    m_tree->setExpandedByUser(docs, false);
    revealAndWait(kOddFolder);
    EXPECT_EQ(m_tree->selectedNode(), docs) << "the walk stops at the row the user collapsed";
    EXPECT_FALSE(m_tree->isExpanded(docs));
}

TEST_F(TreeRevealBench, ANewerRevealWins)
{
    start();
    // Past the model's reuse window every folder is read again, each read slowed so that the reveals overlap.
    m_now += 10s;
    m_fs->setDelay(std::chrono::milliseconds(30));
    QSignalSpy finished(m_tree.get(), &TreeViewController::revealFinished);
    m_tree->reveal(treeText("/home/u/docs/b"));
    m_tree->reveal(treeText("/media/u/Stick/a"));
    ASSERT_TRUE(qv::test::waitUntil([&] { return !finished.isEmpty(); }));
    EXPECT_EQ(finished.count(), 1) << "the older reveal ends without touching the selection";
    EXPECT_EQ(selectedURL(), treeText("/media/u/Stick/a"));
    m_fs->setDelay({});
    revealAndWait(treeText("/media/u/Stick"));
    EXPECT_EQ(finished.count(), 2) << "the older reveal never finished";
}

}  // namespace

namespace {

class TreeWatchBench : public TreeControllerBench {
protected:
    void startWatching(QStringList remote = {})
    {
        start();
        TreeViewController::WatchSources sources;
        sources.now = [this] { return m_watchClock; };
        sources.schedule = [this](double, std::function<void()> action) { m_scheduled.append(std::move(action)); };
        sources.remoteMounts = [remote] { return remote; };
        m_tree->setWatchSources(std::move(sources));
    }

    /// The clock passes the window and every delayed run due runs.
    void runScheduled()
    {
        m_watchClock += 1.0;
        const QList<std::function<void()>> due = std::exchange(m_scheduled, {});
        for (const auto& action : due)
            action();
    }

    void revealAndWaitFor(const QString& url)
    {
        QSignalSpy finished(m_tree.get(), &TreeViewController::revealFinished);
        m_tree->reveal(url);
        ASSERT_TRUE(qv::test::waitUntil([&] { return !finished.isEmpty(); }));
    }

    double m_watchClock = 0;
    QList<std::function<void()>> m_scheduled;
};

TEST_F(TreeWatchBench, ABurstOfChangesGivesOnePlanAndStoppingDuringAPlanStartsNothing)
{
    startWatching();
    const TreeNode::Ptr homeNode = loadedFolder(home());
    const TreeNode::Ptr docs = childTitled(homeNode, treeText("docs"));
    for (bool open : {true, false, true})
        m_tree->setExpandedByUser(docs, open);
    runScheduled();
    EXPECT_EQ(m_tree->watchGeneration(), 1);
    EXPECT_TRUE(m_tree->watchPlan().folders.contains(treeText("/home/u/docs")));

    m_tree->setExpandedByUser(docs, false);
    m_tree->stopWatchingFolders();
    runScheduled();
    EXPECT_EQ(m_tree->watchGeneration(), 1);
    EXPECT_TRUE(m_tree->watchPlan().folders.isEmpty());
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
    runScheduled();
    QStringList watched = m_tree->watchPlan().folders.keys();
    EXPECT_TRUE(watched.contains(treeText("/home/u")));
    EXPECT_TRUE(watched.contains(treeText("/home/u/docs")));
    EXPECT_FALSE(watched.contains(treeText("/media/u/Stick"))) << "a remote mount";
    m_tree->setExpandedByUser(homeNode, false);
    runScheduled();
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
    runScheduled();
    EXPECT_EQ(m_tree->watchPlan().folders.size(), 2);
    EXPECT_GT(treeInotifyWatchCount(), before) << "the open subfolder is watched";

    const QString name = treeText("Ré\nsumé");
    m_fs->add(top + u'/' + name, true);
    m_now += 10s;
    ASSERT_TRUE(QDir(top).mkdir(name));
    EXPECT_TRUE(qv::test::waitUntil([&] { return !m_tree->nodesAt(top + u'/' + name).isEmpty(); }));

    m_tree->setExpandedByUser(volume, false);
    runScheduled();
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
        revealAndWaitFor(treeText("/home/u/docs/b"));
        const TreeNode::Ptr docs = m_tree->nodesAt(treeText("/home/u/docs")).first();
        m_fs->failEnumerate(treeText("/home/u/docs"), error);
        m_now += 10s;
        QSignalSpy refreshed(m_tree.get(), &TreeViewController::folderRefreshed);
        m_tree->refreshFolder(treeText("/home/u/docs"), false);
        ASSERT_TRUE(qv::test::waitUntil([&] { return !refreshed.isEmpty(); }));
        const QModelIndex at = m_tree->outline()->indexOf(docs.get());
        EXPECT_EQ(m_tree->outline()->rowCount(at), 0) << int(error);
        EXPECT_FALSE(m_tree->outline()->hasChildren(at)) << "no triangle";
        EXPECT_TRUE(qv::test::waitUntil([&] { return m_tree->selectedNode() == docs; }))
            << "the selected row went; the reveal reaches the deepest row left";
        m_tree.reset();
        m_fs = std::make_shared<qv::explorer::FakeFileSystem>();
        for (const char* folder : {"/home/u/docs/b", "/media/u/Stick/a"})
            m_fs->add(treeText(folder), true);
        m_fs->setHomePaths({treeText("/home/u")});
        m_fs->setVolumePaths({treeText("/media/u/Stick")});
    }
}

}  // namespace
