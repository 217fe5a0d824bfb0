// The navigation tree's model over the in-memory file system: roots per settings, lazy loading with its reuse
// window (an injected clock), merging reloads, unreadable folders, favorites, phones and remembered expansion.
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include "ExplorerCore/FakeFileSystem.h"
#include "ExplorerCore/RecentsStore.h"
#include "ExplorerCore/TreeModel.h"
#include "ExplorerTestSupport.h"
#include "QuorvelleCore/Settings/InProcessPreferences.h"
#include "QuorvelleCore/Settings/RecordCoding.h"
#include "QuorvelleCore/System/ConnectedPhones.h"

using namespace qv::explorer;
using namespace std::chrono_literals;

namespace {

using qv::explorer::test::s;

using qv::explorer::test::finishes;

struct Header {
    QString id;
    QStringList children;
    bool operator==(const Header&) const = default;
};

void PrintTo(const Header& h, std::ostream* os)
{
    *os << qPrintable(h.id) << " [" << qPrintable(h.children.join(u", ")) << "]";
}

QList<Header> shape(const QList<TreeNode::Ptr>& roots)
{
    QList<Header> headers;
    for (const TreeNode::Ptr& root : roots) {
        Header h{root->id(), {}};
        for (const TreeNode::Ptr& child : root->children().value_or(QList<TreeNode::Ptr>()))
            h.children.append(child->id());
        headers.append(h);
    }
    return headers;
}

TreeNode::Ptr child(const TreeNode::Ptr& node, const char* title)
{
    for (const TreeNode::Ptr& c : node->children().value_or(QList<TreeNode::Ptr>()))
        if (c->title() == QString::fromUtf8(title))
            return c;
    return nullptr;
}

QStringList titles(const TreeNode::Ptr& node)
{
    QStringList out;
    for (const TreeNode::Ptr& child : node->children().value_or(QList<TreeNode::Ptr>()))
        out.append(child->title());
    return out;
}

class TreeModelTest : public ::testing::Test {
protected:
    TreeModelTest()
    {
        for (const char* folder : {"/home/u/Desktop", "/home/u/Documents", "/home/u/docs/b", "/home/u/docs/a",
                                   "/media/u/Stick", "/home/u/.local/share/Trash/files"})
            m_fs->add(s(folder), true);
        m_fs->add(s("/home/u/docs/.hidden"), true, 0, true);
        m_fs->add(s("/home/u/docs/note.txt"), false, 3);
        m_fs->setHomePaths({s("/home/u")});
        m_fs->setVolumePaths({s("/media/u/Stick")});
    }

    std::unique_ptr<TreeModel> model(ExplorerSettings settings = {})
    {
        auto made = std::make_unique<TreeModel>(
            m_fs, s("Box"), m_preferences, &m_recents, settings,
            [](const QString& path) -> std::optional<QString> {
                if (path == u"/home/u/Desktop")
                    return s("Área de trabalho");
                return std::nullopt;
            },
            s("/home/u/.local/share/Trash/files"), s("/home/u"), [this] { return m_now; });
        EXPECT_TRUE(finishes(made->loaded()));
        return made;
    }

    QList<TreeNode::Ptr> rootsOf(TreeModel& model)
    {
        const auto roots = model.roots();
        EXPECT_TRUE(finishes(roots));
        return roots.resultCount() ? roots.result() : QList<TreeNode::Ptr>();
    }

    TreeNode::Ptr loaded(TreeModel& model, const QString& path)
    {
        auto node = std::make_shared<TreeNode>(path, path, TreeSection::locations);
        EXPECT_TRUE(finishes(model.loadChildren(node)));
        return node;
    }

    std::shared_ptr<FakeFileSystem> m_fs = std::make_shared<FakeFileSystem>();
    std::shared_ptr<qv::InProcessPreferences> m_preferences = std::make_shared<qv::InProcessPreferences>();
    RecentsStore m_recents{m_preferences};
    qv::SteadyClock::time_point m_now{100s};
};

TEST_F(TreeModelTest, RootsFollowTheSettingsAndLeaveEmptySectionsOut)
{
    m_recents.recordFolder(s("/home/u/docs"));
    auto tree = model();
    const QList<Header> expected{
        {s("header:favorites"), {s("favorites||/home/u/Desktop"), s("favorites||/home/u/Documents")}},
        {s("header:locations"),
         {s("machine"), s("locations||/home/u"), s("locations||/home/u/.local/share/Trash/files")}},
        {s("header:volumes"), {s("volumes||/media/u/Stick")}},
        {s("header:recentFolders"), {s("recentFolders||/home/u/docs")}},
    };
    const QList<TreeNode::Ptr> roots = rootsOf(*tree);
    EXPECT_EQ(shape(roots), expected);
    ASSERT_FALSE(roots.isEmpty());
    EXPECT_TRUE(roots[0]->titleIsKey());
    EXPECT_EQ(roots[0]->title(), s("explorer.tree.favorites"));
    EXPECT_EQ(titles(roots[0]), (QStringList{s("Área de trabalho"), s("Documents")}));
    const TreeNode::Ptr machine = TreeModel::machineNode(roots);
    ASSERT_TRUE(machine);
    EXPECT_EQ(machine->title(), s("Box"));
    EXPECT_FALSE(machine->url());
    EXPECT_EQ(roots[1]->children()->last()->title(), s("explorer.tree.trash"));
    EXPECT_FALSE(TreeModel::machineNode({}));
    EXPECT_EQ(rootsOf(*tree), roots) << "cached until invalidated";

    QSignalSpy rebuilt(tree.get(), &TreeModel::rootsChanged);
    ExplorerSettings settings;
    settings.showsRecentFolders = false;
    settings.showsRecentFiles = true;
    settings.recentsLimit = 4;
    tree->setSettings(settings);
    EXPECT_EQ(rebuilt.count(), 1);
    EXPECT_EQ(m_recents.limit(), 4);
    m_recents.recordFile(s("/home/u/docs/note.txt"));
    const QList<Header> files = shape(rootsOf(*tree));
    ASSERT_EQ(files.size(), 4);
    EXPECT_EQ(files[3], (Header{s("header:recentFiles"), {s("recentFiles||/home/u/docs/note.txt")}}));
    EXPECT_TRUE(TreeModel::machineNode(rootsOf(*tree)) == machine) << "rebuilt roots reuse their nodes";
    tree->invalidateRoots();
    EXPECT_FALSE(TreeModel::machineNode(rootsOf(*tree)) == machine);
}

TEST_F(TreeModelTest, PhonesOfTheSharedRecordMakeTheDevicesSection)
{
    auto tree = model();
    QSignalSpy phonesChanged(tree.get(), &TreeModel::connectedPhonesChanged);
    qv::ConnectedPhones phones;
    qv::ConnectedPhone phone;
    phone.id = s("SER1");
    phone.name = s("Pocket");
    phone.url = QUrl::fromLocalFile(s("/run/user/1/quorvelle/phones/Quorvelle-Pocket/"));
    phones.phones = {phone};
    ASSERT_TRUE(finishes(m_preferences->setData(qv::RecordCoding::encode(phones).value(), qv::ConnectedPhones::key)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return phonesChanged.count() == 1; }, 10'000));
    EXPECT_EQ(tree->connectedPhones().size(), 1);
    const QList<TreeNode::Ptr> roots = rootsOf(*tree);
    ASSERT_EQ(roots.size(), 4);
    const TreeNode::Ptr device = roots[3]->children()->value(0);
    ASSERT_TRUE(device);
    EXPECT_EQ(device->title(), s("Pocket"));
    EXPECT_EQ(device->origin(), s("/run/user/1/quorvelle/phones/Quorvelle-Pocket"));
    EXPECT_EQ(device->id(), s("devices|/run/user/1/quorvelle/phones/Quorvelle-Pocket|"
                              "/run/user/1/quorvelle/phones/Quorvelle-Pocket"));
}

TEST_F(TreeModelTest, ChildrenLoadLazilyAndAListingIsReusedForTwoSeconds)
{
    auto tree = model();
    auto node = std::make_shared<TreeNode>(s("/home/u/docs"), s("docs"), TreeSection::favorites);
    EXPECT_FALSE(node->children());
    EXPECT_FALSE(node->isLoaded());
    ASSERT_TRUE(finishes(tree->loadChildren(node)));
    EXPECT_TRUE(node->isLoaded());
    EXPECT_EQ(titles(node), (QStringList{s("a"), s("b")})) << "folders only, hidden ones left out, by name";
    EXPECT_EQ(node->children()->first()->section(), TreeSection::favorites);
    const quint64 first = node->childrenRevision();

    m_fs->add(s("/home/u/docs/c"), true);
    m_now += 1900ms;
    ASSERT_TRUE(finishes(tree->loadChildren(node)));
    EXPECT_EQ(titles(node), (QStringList{s("a"), s("b")})) << "read less than 2 s earlier";
    const quint64 second = node->childrenRevision();
    EXPECT_GT(second, first);

    m_now += 200ms;
    ASSERT_TRUE(finishes(tree->loadChildren(node)));
    EXPECT_EQ(titles(node), (QStringList{s("a"), s("b"), s("c")}));
    EXPECT_GT(node->childrenRevision(), second);
    EXPECT_GT(loaded(*tree, s("/home/u"))->childrenRevision(), node->childrenRevision())
        << "one counter for every node";

    ExplorerSettings showsHidden;
    showsHidden.filter.showsHidden = true;
    tree->setSettings(showsHidden);
    m_now += 5s;
    ASSERT_TRUE(finishes(tree->loadChildren(node)));
    EXPECT_EQ(titles(node).size(), 4);
    EXPECT_TRUE(titles(node).contains(s(".hidden")));
}

// The rows a read makes are looked into off the main thread: each learns which folders its own folder holds before
// anyone opens it, and a row whose folder changed is looked into again.
TEST_F(TreeModelTest, UnreadRowsLearnWhetherTheirFoldersHoldFolders)
{
    auto tree = model();
    QSignalSpy found(tree.get(), &TreeModel::subfoldersFound);
    const QList<TreeNode::Ptr> roots = rootsOf(*tree);
    ASSERT_GE(roots.size(), 2);
    const TreeNode::Ptr desktop = child(roots[0], "Área de trabalho");
    ASSERT_TRUE(desktop);
    ASSERT_TRUE(QTest::qWaitFor([&] { return desktop->subfolders().has_value(); }, 10'000));
    EXPECT_EQ(desktop->subfolders(), Subfolders{}) << "an empty folder among the favorites";
    EXPECT_FALSE(found.isEmpty()) << "the rows are told";
    TreeNode::Ptr home;
    for (const TreeNode::Ptr& row : roots[1]->children().value_or(QList<TreeNode::Ptr>()))
        if (row->id() == u"locations||/home/u")
            home = row;
    ASSERT_TRUE(home);

    ASSERT_TRUE(finishes(tree->loadChildren(home)));
    const TreeNode::Ptr docs = child(home, "docs");
    ASSERT_TRUE(docs);
    ASSERT_TRUE(QTest::qWaitFor([&] { return docs->subfolders().has_value(); }, 10'000));
    EXPECT_TRUE(docs->subfolders()->plain);
    EXPECT_TRUE(docs->subfolders()->hidden);

    m_fs->add(s("/home/u/Desktop/novo"), true);
    (void)tree->reloadChildren(s("/home/u/Desktop"), false);
    EXPECT_TRUE(QTest::qWaitFor([&] { return desktop->subfolders() && desktop->subfolders()->plain; }, 10'000))
        << "a changed folder is looked into again";
}

// Unread rows handed back (rows the user looks at again) are looked into once more, in one job: of them, only a row
// whose folder another program changed is told, and it learns the folder it holds now.
TEST_F(TreeModelTest, UnreadRowsLookedIntoAgainTellOnlyAChangedAnswer)
{
    auto tree = model();
    const QList<TreeNode::Ptr> roots = rootsOf(*tree);
    ASSERT_GE(roots.size(), 2);
    const TreeNode::Ptr desktop = child(roots[0], "Área de trabalho");
    ASSERT_TRUE(desktop);
    TreeNode::Ptr home;
    for (const TreeNode::Ptr& row : roots[1]->children().value_or(QList<TreeNode::Ptr>()))
        if (row->id() == u"locations||/home/u")
            home = row;
    ASSERT_TRUE(home);
    ASSERT_TRUE(finishes(tree->loadChildren(home)));
    const TreeNode::Ptr docs = child(home, "docs");
    ASSERT_TRUE(docs);
    ASSERT_TRUE(QTest::qWaitFor([&] { return desktop->subfolders() && docs->subfolders(); }, 10'000));
    ASSERT_FALSE(desktop->subfolders()->plain);
    const std::optional<Subfolders> docsBefore = docs->subfolders();

    QSignalSpy found(tree.get(), &TreeModel::subfoldersFound);
    m_fs->add(s("/home/u/Desktop/novo"), true);
    tree->lookAgainInto({desktop, docs, nullptr});
    ASSERT_TRUE(found.wait(10'000));
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found.first().first().value<QList<TreeNode::Ptr>>(), QList<TreeNode::Ptr>{desktop})
        << "the unchanged row is not told";
    EXPECT_TRUE(desktop->subfolders()->plain);
    EXPECT_EQ(docs->subfolders(), docsBefore);
}

TEST_F(TreeModelTest, AnUnreadableFolderGetsNoChildrenAndItsError)
{
    m_fs->failEnumerate(s("/home/u/docs"), FileSystemError::permissionDenied);
    auto tree = model();
    const TreeNode::Ptr node = loaded(*tree, s("/home/u/docs"));
    EXPECT_TRUE(node->isLoaded());
    ASSERT_TRUE(node->children());
    EXPECT_TRUE(node->children()->isEmpty());
    EXPECT_EQ(node->lastError(), FileSystemError::permissionDenied);
    EXPECT_EQ(loaded(*tree, s("/nowhere"))->lastError(), FileSystemError::notFound);
}

TEST_F(TreeModelTest, AReloadMergesSoUnchangedNodesKeepTheirIdentity)
{
    auto tree = model();
    const QList<TreeNode::Ptr> roots = rootsOf(*tree);
    const TreeNode::Ptr home = roots[1]->children()->at(1);
    ASSERT_EQ(home->url(), s("/home/u"));
    ASSERT_TRUE(finishes(tree->loadChildren(home)));
    const TreeNode::Ptr docs = child(home, "docs");
    ASSERT_TRUE(docs);
    ASSERT_TRUE(finishes(tree->loadChildren(docs)));
    const TreeNode::Ptr a = docs->children()->at(0);
    EXPECT_EQ(tree->loadedFolderURLs(), (QStringList{s("/home/u"), s("/home/u/docs")}));

    m_fs->add(s("/home/u/docs/0"), true);
    m_fs->add(s("/home/u/Documents/x"), true);
    const auto shallow = tree->reloadChildren(s("/home/u/"), false);
    ASSERT_TRUE(finishes(shallow));
    EXPECT_EQ(shallow.result(), QList<TreeNode::Ptr>{home});
    EXPECT_EQ(child(home, "docs"), docs);
    EXPECT_EQ(titles(docs), (QStringList{s("a"), s("b")}));

    const auto deep = tree->reloadChildren(s("/home/u"), true);
    ASSERT_TRUE(finishes(deep));
    EXPECT_EQ(deep.result(), (QList<TreeNode::Ptr>{home, docs}));
    EXPECT_EQ(titles(docs), (QStringList{s("0"), s("a"), s("b")}));
    EXPECT_EQ(docs->children()->at(1), a);

    const auto none = tree->reloadChildren(s("/elsewhere"), true);
    ASSERT_TRUE(finishes(none));
    EXPECT_TRUE(none.result().isEmpty());
}

TEST_F(TreeModelTest, FavoritesAreAddedMovedRemovedStoredAndAnnounced)
{
    auto tree = model();
    EXPECT_EQ(tree->favorites(), QStringList()) << "the defaults come with the first roots";
    rootsOf(*tree);
    EXPECT_EQ(tree->favorites(), (QStringList{s("/home/u/Desktop"), s("/home/u/Documents")}));
    QSignalSpy changed(tree.get(), &TreeModel::favoritesChanged);
    tree->addFavorite(s("/home/u/docs/"));
    tree->addFavorite(s("/home/u/./docs"));
    EXPECT_EQ(tree->indexOfFavorite(s("/home/u/docs")), 2);
    EXPECT_EQ(tree->indexOfFavorite(s("/home/u")), std::nullopt);
    tree->moveFavorite(2, 0);
    tree->moveFavorite(1, 1);
    tree->moveFavorite(0, 3);
    tree->moveFavorite(-1, 0);
    tree->removeFavorite(s("/home/u/Desktop/"));
    tree->removeFavorite(s("/not/a/favorite"));
    const QStringList expected{s("/home/u/docs"), s("/home/u/Documents")};
    EXPECT_EQ(tree->favorites(), expected);
    ASSERT_EQ(changed.count(), 3);
    EXPECT_EQ(changed.last().first().toStringList(), expected);
    ASSERT_TRUE(finishes(tree->favoritesSettled()));
    auto read = m_preferences->data(TreeModel::favoritesKey);
    ASSERT_TRUE(finishes(read));
    EXPECT_EQ(read.result(), QByteArray(R"(["/home/u/docs","/home/u/Documents"])"));
    EXPECT_EQ(shape(rootsOf(*tree)).first().children,
              (QStringList{s("favorites||/home/u/docs"), s("favorites||/home/u/Documents")}));

    auto again = model();
    EXPECT_EQ(again->favorites(), expected);
    ASSERT_TRUE(finishes(m_preferences->setData(R"(["/x"])", TreeModel::favoritesKey)));
    EXPECT_TRUE(QTest::qWaitFor([&] { return again->favorites() == QStringList{s("/x")}; }, 10'000));
}

TEST_F(TreeModelTest, ExpansionIsRememberedAndRestored)
{
    {
        auto tree = model();
        EXPECT_TRUE(tree->rememberedExpansion().isEmpty());
        tree->rememberExpansion(s("header:recentFiles"), false);
        tree->rememberExpansion(s("header:volumes"), true);
        tree->rememberExpansion(s("header:volumes"), true);
        ASSERT_TRUE(finishes(tree->favoritesSettled()));
    }
    auto read = m_preferences->data(TreeModel::expansionKey);
    ASSERT_TRUE(finishes(read));
    EXPECT_EQ(read.result(), QByteArray(R"({"header:recentFiles":false,"header:volumes":true})"));
    auto tree = model();
    const QHash<QString, bool> expected{{s("header:recentFiles"), false}, {s("header:volumes"), true}};
    EXPECT_EQ(tree->rememberedExpansion(), expected);
}

}  // namespace
