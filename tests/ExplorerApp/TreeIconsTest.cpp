#include <functional>

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "Common/WaitUntil.h"
#include "ExplorerApp/KnownFolderIcon.h"
#include "ExplorerApp/ListTableModel.h"
#include "ExplorerApp/ListViewController.h"
#include "ExplorerApp/TreeOutlineModel.h"
#include "ExplorerApp/TreeViewController.h"
#include "ExplorerCore/DiskFileSystem.h"
#include "ExplorerCore/RecentsStore.h"
#include "ExplorerCore/TreeModel.h"
#include "QuorvelleCore/Settings/InProcessPreferences.h"
#include "QuorvelleUI/SymbolImages.h"

namespace {

using qv::explorer::TreeNode;
using qv::explorer::TreeSection;
using qv::explorerapp::ListViewController;
using qv::explorerapp::TreeViewController;

QImage treeIconImage(const QIcon& icon)
{
    return icon.pixmap(QSize(16, 16)).toImage();
}

// Every kind of row of the tree shows the icon the listing shows for the same kind of item: a plain folder, a recent
// folder, "/" and the trash (even before it exists) the listing's folder, a recent file the listing's file; a known
// folder its drawn icon and This computer its symbol. Read on real folders, as the window reads them.
TEST(TreeIcons, EachKindOfRowShowsTheListingsIcon)
{
    QTemporaryDir dir(QDir::homePath() + u"/tree-icons-XXXXXX"_qs);
    ASSERT_TRUE(dir.isValid());
    // A trash not made yet, as a new user's.
    const QString trash = dir.filePath(u"Trash/files"_qs);
    ASSERT_TRUE(QDir(dir.path()).mkdir(u"recent"_qs));
    const QString file = dir.filePath(u"notes.txt"_qs);
    {
        QFile notes(file);
        ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    }

    // The listing's icons for a folder and a file of that folder.
    auto fs = std::make_shared<qv::explorer::DiskFileSystem>();
    ListViewController::Services listServices;
    listServices.fs = fs;
    ListViewController list(std::move(listServices));
    QSignalSpy adopted(&list, &ListViewController::listingAdopted);
    list.show(dir.path());
    ASSERT_TRUE(qv::test::waitUntil([&] { return !adopted.isEmpty() && list.hasLoaded(); }));
    QImage listedFolder;
    QImage listedFile;
    for (int row = 0; row < list.model()->rowCount(); ++row) {
        const QModelIndex index = list.model()->index(row, 0);
        const QString name = index.data().toString();
        if (name == u"recent")
            listedFolder = treeIconImage(index.data(Qt::DecorationRole).value<QIcon>());
        else if (name == u"notes.txt")
            listedFile = treeIconImage(index.data(Qt::DecorationRole).value<QIcon>());
    }
    ASSERT_FALSE(listedFolder.isNull());
    ASSERT_FALSE(listedFile.isNull());
    ASSERT_NE(listedFolder, listedFile);

    auto preferences = std::make_shared<qv::InProcessPreferences>();
    qv::explorer::RecentsStore recents(preferences);
    recents.recordFolder(dir.filePath(u"recent"_qs));
    recents.recordFile(file);
    const QString home = QDir::homePath();
    qv::explorer::TreeModel model(fs, u"Box"_qs, preferences, &recents, {}, {}, trash, home);
    ASSERT_TRUE(qv::test::waitUntil([&] { return model.loaded().isFinished(); }));
    TreeViewController tree(&model, fs);
    QSignalSpy reloaded(&tree, &TreeViewController::rootsReloaded);
    tree.reloadRoots();
    ASSERT_TRUE(qv::test::waitUntil([&] { return !reloaded.isEmpty(); }));
    // The temporary folder is a plain folder under home.
    const QList<TreeNode::Ptr> homes = tree.nodesAt(home);
    ASSERT_FALSE(homes.isEmpty());
    tree.loadAndExpand(homes.first());
    ASSERT_TRUE(qv::test::waitUntil([&] { return !tree.nodesAt(dir.path()).isEmpty(); }));

    // The row as the view reaches it: the outline tells rows as they are asked for.
    const std::function<QModelIndex(const TreeNode*, const QModelIndex&)> rowOf = [&](const TreeNode* node,
                                                                                      const QModelIndex& parent) {
        for (int row = 0; row < tree.outline()->rowCount(parent); ++row) {
            const QModelIndex index = tree.outline()->index(row, 0, parent);
            if (tree.outline()->node(index).get() == node)
                return index;
            if (const QModelIndex inside = rowOf(node, index); inside.isValid())
                return inside;
        }
        return QModelIndex();
    };
    const auto rowIcon = [&](const TreeNode::Ptr& node) {
        const QModelIndex index = rowOf(node.get(), QModelIndex());
        EXPECT_TRUE(index.isValid());
        return treeIconImage(index.data(Qt::DecorationRole).value<QIcon>());
    };
    const auto rowAt = [&](TreeSection section, const std::optional<QString>& url) -> TreeNode::Ptr {
        for (const TreeNode::Ptr& root : tree.roots())
            if (root->section() == section)
                for (const TreeNode::Ptr& child : root->children().value_or(QList<TreeNode::Ptr>()))
                    if (child->url() == url && !child->isSpacer())
                        return child;
        return nullptr;
    };
    const struct {
        const char* kind;
        TreeNode::Ptr node;
        QImage expected;
    } rows[] = {
        {"a plain folder", tree.nodesAt(dir.path()).value(0), listedFolder},
        {"a recent folder", rowAt(TreeSection::recentFolders, dir.filePath(u"recent"_qs)), listedFolder},
        {"the root volume", rowAt(TreeSection::volumes, u"/"_qs), listedFolder},
        {"the trash", rowAt(TreeSection::locations, trash), listedFolder},
        {"a recent file", rowAt(TreeSection::recentFiles, file), listedFile},
        {"home, a known folder", homes.first(),
         treeIconImage(qv::explorerapp::KnownFolderIcon::image(qv::explorer::KnownFolder::home))},
        {"This computer", rowAt(TreeSection::locations, std::nullopt),
         treeIconImage(qv::ui::SymbolImages::icon(u"desktopcomputer"_qs))},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.kind);
        ASSERT_NE(row.node, nullptr);
        EXPECT_EQ(rowIcon(row.node), row.expected);
    }
}

}  // namespace
