// The navigation tree's drops: favorites added and reordered, folder rows copied or moved to by volume, the trash
// row, the rows that refuse, and the drop log's lines.
#include <QDir>
#include <QMimeData>
#include <QSemaphore>
#include <QUrl>

#include "Common/LogCapture.h"
#include "ExplorerApp/DragSessionCache.h"
#include "ExplorerApp/DropLog.h"
#include "ExplorerCore/DriveListing.h"
#include "TreeTestSupport.h"

namespace {

using qv::explorer::TreeNode;
using qv::explorer::TreeSection;
using qv::explorerapp::DragOperations;
using qv::explorerapp::DropLog;
using qv::explorerapp::OperationRunner;
using qv::explorerapp::PendingOperations;
using qv::explorerapp::TreeViewController;
using qv::test::treeText;

const QString kTreeDropCategory = QStringLiteral("app.quorvelle.explorer.drop");
const DragOperations kTreeCopyMove{DragOperations::copy, DragOperations::move};
// The explorer's own drags: copy, move and generic, generic travelling as link.
const DragOperations kTreeOwnDrag{DragOperations::copy, DragOperations::move, DragOperations::link};

std::unique_ptr<QMimeData> treeDragOf(const QStringList& paths)
{
    QByteArray list;
    for (const QString& path : paths)
        list += QUrl::fromLocalFile(path).toEncoded() + "\r\n";
    auto data = std::make_unique<QMimeData>();
    data->setData(QStringLiteral("text/uri-list"), list);
    return data;
}

class TreeDropBench : public qv::test::TreeRunnerBench {
protected:
    TreeDropBench()
    {
        for (const char* folder : {"/home/u/A", "/home/u/B", "/home/u/C", "/home/u/X", "/home/u/Y", "/home/u/Z"})
            m_fs->add(treeText(folder), true);
        m_fs->add(treeText("/home/u/notes.txt"), false);
        m_fs->add(treeText("/home/u/Tool.app"), true, 0, false, true);
        m_fs->add(treeText("/media/u/Stick/file"), false);
        m_fs->setVolume(treeText("disk"), treeText("/"));
        m_fs->setVolume(treeText("stick"), treeText("/media/u/Stick"));
    }

    /// The favorites, as the window shows them after the model told it.
    void setFavorites(const QStringList& paths)
    {
        const QStringList current = m_model->favorites();
        for (const QString& path : current)
            m_model->removeFavorite(path);
        for (const QString& path : paths)
            m_model->addFavorite(path);
        m_model->invalidateRoots();
        reload();
    }

    /// One movement of a new drag.
    TreeViewController::DropAnswer validate(const QStringList& paths, const TreeNode::Ptr& node, int childIndex = -1,
                                            DragOperations mask = kTreeOwnDrag, bool control = false)
    {
        m_sequence = qv::explorerapp::DragSessionCache::nextDragSequence();
        const auto data = treeDragOf(paths);
        return m_tree->validateDrop(data.get(), mask, m_sequence, node, childIndex, control);
    }

    /// Validates until the volumes of the drag and of the row are known, as a drag's later movements see them.
    TreeViewController::DropAnswer settled(const QStringList& paths, const TreeNode::Ptr& node,
                                           DragOperations mask = kTreeOwnDrag, bool control = false)
    {
        const qint64 sequence = qv::explorerapp::DragSessionCache::nextDragSequence();
        m_tree->dragSession()->clear();
        const auto data = treeDragOf(paths);
        m_tree->validateDrop(data.get(), mask, sequence, node, -1, control);
        EXPECT_TRUE(qv::test::waitUntil([&] {
            return m_tree->dragSession()->sharedIdentifier(paths) && m_tree->dragSession()->identifier(*node->url());
        }));
        return m_tree->validateDrop(data.get(), mask, sequence, node, -1, control);
    }

    /// Drops as the outline does: where validation put the drop.
    bool drop(const QStringList& paths, const TreeNode::Ptr& node, int childIndex = -1, DragOperations mask = kTreeOwnDrag,
              bool control = false)
    {
        m_sequence = qv::explorerapp::DragSessionCache::nextDragSequence();
        const auto data = treeDragOf(paths);
        const TreeViewController::DropAnswer answer =
            m_tree->validateDrop(data.get(), mask, m_sequence, node, childIndex, control);
        const TreeViewController::DropTarget target =
            answer.target.node ? answer.target : TreeViewController::DropTarget{node, childIndex};
        return m_tree->acceptDrop(data.get(), mask, m_sequence, target.node, target.childIndex, control);
    }

    /// Drops on the favorites and waits for the drop to end.
    int dropOnFavorites(const QStringList& paths, const TreeNode::Ptr& node, int childIndex)
    {
        QSignalSpy finished(m_tree.get(), &TreeViewController::favoritesDropFinished);
        EXPECT_TRUE(drop(paths, node, childIndex));
        EXPECT_TRUE(qv::test::waitUntil([&] { return !finished.isEmpty(); }));
        return finished.isEmpty() ? -1 : finished.first().first().toInt();
    }

    TreeNode::Ptr favorite(const QString& path) const
    {
        for (const TreeNode::Ptr& node : root(TreeSection::favorites)->children().value_or(QList<TreeNode::Ptr>()))
            if (node->url() == path)
                return node;
        return nullptr;
    }

    qint64 m_sequence = qv::explorerapp::DragSessionCache::nextDragSequence();
};

TEST_F(TreeDropBench, FavoritesAreReorderedAndInsertedWhereTheyAreDropped)
{
    startWithRunner();
    const QString a = treeText("/home/u/A"), b = treeText("/home/u/B"), c = treeText("/home/u/C");
    const QString x = treeText("/home/u/X"), y = treeText("/home/u/Y"), z = treeText("/home/u/Z");
    struct Row {
        const char* what;
        QStringList dragged;
        // The row dropped on: the header (empty) or a favorite; and the gap among the favorites, or -1.
        QString onto;
        int childIndex;
        QStringList favorites;
    };
    const Row rows[] = {
        {"above the first favorite: to the top", {c}, {}, 0, {c, a, b}},
        {"onto the header: to the end", {a}, {}, -1, {b, c, a}},
        {"onto a favorite's row: just before it", {c}, b, -1, {a, c, b}},
        {"three new folders between the second and third", {x, y, z}, {}, 2, {a, b, x, y, z, c}},
        {"a favorite with a new folder: moved, not doubled", {x, a}, {}, 1, {x, a, b, c}},
        {"a folder and a file: the folder only", {treeText("/home/u/notes.txt"), x}, {}, -1, {a, b, c, x}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        setFavorites({a, b, c});
        const TreeNode::Ptr onto = row.onto.isEmpty() ? root(TreeSection::favorites) : favorite(row.onto);
        ASSERT_TRUE(onto);
        const int folders = int(row.dragged.size() - row.dragged.count(treeText("/home/u/notes.txt")));
        EXPECT_EQ(dropOnFavorites(row.dragged, onto, row.childIndex), folders);
        EXPECT_EQ(m_model->favorites(), row.favorites);
    }
    EXPECT_EQ(m_beeps, 0);

    setFavorites({a, b});
    EXPECT_EQ(dropOnFavorites({treeText("/home/u/notes.txt"), treeText("/home/u/Tool.app")},
                              root(TreeSection::favorites), -1),
              0);
    EXPECT_EQ(m_model->favorites(), (QStringList{a, b})) << "files and packages are no favorites";
    EXPECT_EQ(m_beeps, 1);
}

TEST_F(TreeDropBench, AnotherProgramsDragOnTheFavoritesNeedsLink)
{
    startWithRunner();
    DropLog::resetValidation();
    const qv::test::LogCapture log;
    const TreeNode::Ptr header = root(TreeSection::favorites);
    EXPECT_EQ(validate({treeText("/home/u/X")}, header, -1, kTreeCopyMove).action, Qt::IgnoreAction);
    const TreeViewController::DropAnswer linked =
        validate({treeText("/home/u/X")}, header->children()->first(), -1, {DragOperations::copy, DragOperations::link});
    EXPECT_EQ(linked.action, Qt::LinkAction);
    EXPECT_EQ(linked.target.node, header) << "a drop on a favorite's row goes to the header";
    EXPECT_EQ(linked.target.childIndex, 0);
    EXPECT_EQ(log.messages(kTreeDropCategory),
              (QStringList{QStringLiteral("validar árvore (favoritos): 0 item(ns), efeito=nenhum, máscara=copy+move, "
                                          "resposta=[]"),
                           QStringLiteral("validar árvore (favoritos): 0 item(ns), efeito=nenhum, máscara=copy+link, "
                                          "resposta=link")}));
}

TEST_F(TreeDropBench, ASecondFavoritesDropCancelsTheFirst)
{
    startWithRunner();
    const QStringList before = m_model->favorites();
    QSignalSpy finished(m_tree.get(), &TreeViewController::favoritesDropFinished);
    const TreeNode::Ptr header = root(TreeSection::favorites);
    // The items are read off the window's thread; the reads are held until both drops have begun, so the first
    // ends at its read, without a change or a reload.
    auto reading = std::make_shared<QSemaphore>();
    m_fs->setOnEntry([reading] { reading->acquire(); });
    ASSERT_TRUE(drop({treeText("/home/u/X")}, header, -1));
    ASSERT_TRUE(drop({treeText("/home/u/Y")}, header, -1));
    reading->release(2);
    m_fs->setOnEntry({});
    ASSERT_TRUE(qv::test::waitUntil([&] { return !finished.isEmpty(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(m_model->favorites(), before + QStringList{treeText("/home/u/Y")});
}

TEST_F(TreeDropBench, FolderRowsRefuseTheItemsOwnPlacesAndMoveOrCopyByVolume)
{
    m_fs->add(treeText("/home/u/A/inner"), true);
    startWithRunner();
    revealAndWait(treeText("/home/u/A/inner"));
    const TreeNode::Ptr homeNode = home();
    const TreeNode::Ptr a = nodeAt(treeText("/home/u/A"));
    const TreeNode::Ptr inner = nodeAt(treeText("/home/u/A/inner"));
    const TreeNode::Ptr docs = childTitled(homeNode, treeText("Documents"));
    const TreeNode::Ptr stick = root(TreeSection::volumes)->children()->first();
    ASSERT_TRUE(homeNode && a && inner && docs && stick);
    const QStringList fromA{treeText("/home/u/A")};
    struct Row {
        const char* what;
        QStringList dragged;
        TreeNode::Ptr onto;
        DragOperations mask;
        bool control;
        Qt::DropAction answer;
    };
    const Row rows[] = {
        {"onto its own parent", fromA, homeNode, kTreeOwnDrag, false, Qt::IgnoreAction},
        {"onto itself", fromA, a, kTreeOwnDrag, false, Qt::IgnoreAction},
        {"into its own subfolder", fromA, inner, kTreeOwnDrag, false, Qt::IgnoreAction},
        {"one volume: move", fromA, docs, kTreeOwnDrag, false, Qt::MoveAction},
        {"one volume with Control: copy", fromA, docs, kTreeOwnDrag, true, Qt::CopyAction},
        {"another volume: copy", fromA, stick, kTreeOwnDrag, false, Qt::CopyAction},
        {"another volume with Control: move", fromA, stick, kTreeOwnDrag, true, Qt::MoveAction},
        {"a source that only copies, one volume", fromA, docs, {DragOperations::copy}, false, Qt::CopyAction},
        {"a source that only moves, another volume", fromA, stick, {DragOperations::move}, false, Qt::IgnoreAction},
    };
    for (const Row& row : rows) {
        const TreeViewController::DropAnswer answer = settled(row.dragged, row.onto, row.mask, row.control);
        EXPECT_EQ(answer.action, row.answer) << row.what;
        if (row.answer != Qt::IgnoreAction)
            EXPECT_EQ(answer.target.node, row.onto) << row.what << ": onto the row, not between rows";
    }

    const qv::test::LogCapture log;
    ASSERT_TRUE(drop({treeText("/media/u/Stick/file")}, docs));
    ASSERT_TRUE(qv::test::waitUntil(
        [&] { return m_fs->exists(treeText("/home/u/Documents/file")) && PendingOperations::count() == 0; }));
    EXPECT_TRUE(m_fs->exists(treeText("/home/u/Documents/file")));
    EXPECT_TRUE(m_fs->exists(treeText("/media/u/Stick/file"))) << "across volumes a drop copies";
    EXPECT_TRUE(log.messages(kTreeDropCategory).contains(QStringLiteral("soltar árvore: 1 item(ns), aceito=true ")));
}

TEST_F(TreeDropBench, TheTrashRowTakesItemsButNeverHomeAMountRootOrItself)
{
    startWithRunner();
    const QString trash = treeText("/home/u/.local/share/Trash/files");
    TreeNode::Ptr trashRow;
    for (const TreeNode::Ptr& node : root(TreeSection::locations)->children().value_or(QList<TreeNode::Ptr>()))
        if (node->url() == trash)
            trashRow = node;
    ASSERT_TRUE(trashRow) << "the locations show the trash";
    struct Row {
        const char* what;
        QStringList dragged;
        DragOperations mask;
        Qt::DropAction answer;
    };
    const Row rows[] = {
        {"a folder", {treeText("/home/u/X")}, kTreeOwnDrag, Qt::MoveAction},
        {"a folder, from a source that only copies", {treeText("/home/u/X")}, {DragOperations::copy}, Qt::IgnoreAction},
        {"with the home folder", {treeText("/home/u/X"), QDir::homePath()}, kTreeOwnDrag, Qt::IgnoreAction},
        {"with a volume's root", {treeText("/media/u/Stick/")}, kTreeOwnDrag, Qt::IgnoreAction},
        {"the trash itself", {trash}, kTreeOwnDrag, Qt::IgnoreAction},
        {"the root folder", {treeText("/")}, kTreeOwnDrag, Qt::IgnoreAction},
    };
    for (const Row& row : rows)
        EXPECT_EQ(validate(row.dragged, trashRow, -1, row.mask).action, row.answer) << row.what;

    const qv::test::LogCapture log;
    EXPECT_FALSE(drop({treeText("/media/u/Stick")}, trashRow));
    EXPECT_TRUE(drop({treeText("/home/u/X")}, trashRow));
    ASSERT_TRUE(qv::test::waitUntil([&] { return !m_fs->trashed().isEmpty() && PendingOperations::count() == 0; }));
    EXPECT_EQ(m_fs->trashed(), QStringList{treeText("/home/u/X")});
    const QStringList lines = log.messages(kTreeDropCategory);
    EXPECT_TRUE(lines.contains(QStringLiteral(
        "soltar árvore (Lixeira): 1 item(ns), aceito=false (raiz de volume, pasta pessoal ou a própria Lixeira)")));
    EXPECT_TRUE(lines.contains(QStringLiteral("soltar árvore (Lixeira): 1 item(ns), aceito=true ")));
}

TEST_F(TreeDropBench, RowsWithoutAFolderRefuseAndSoDoesATreeWithoutARunner)
{
    m_recents.recordFile(treeText("/home/u/notes.txt"));
    startWithRunner();
    DropLog::resetValidation();
    const TreeNode::Ptr recentFile = root(TreeSection::recentFiles)->children()->first();
    const TreeNode::Ptr machine = qv::explorer::TreeModel::machineNode(m_tree->roots());
    {
        const qv::test::LogCapture log;
        struct Row {
            const char* what;
            TreeNode::Ptr onto;
        };
        for (const Row& row : {Row{"This computer", machine}, Row{"the volumes header", root(TreeSection::volumes)},
                               Row{"a recent file", recentFile}, Row{"beside the rows", nullptr}})
            EXPECT_EQ(validate({treeText("/home/u/X")}, row.onto).action, Qt::IgnoreAction) << row.what;
        const QString tail = QStringLiteral(": 0 item(ns), efeito=nenhum, máscara=copy+move+link, resposta=[]");
        EXPECT_EQ(log.messages(kTreeDropCategory), (QStringList{QStringLiteral("validar árvore (sem pasta)") + tail,
                                                                QStringLiteral("validar árvore (sem pasta)") + tail,
                                                                QStringLiteral("validar árvore (recente)") + tail,
                                                                QStringLiteral("validar árvore") + tail}));
        for (const TreeNode::Ptr& node : {machine, root(TreeSection::volumes), recentFile, TreeNode::Ptr()})
            EXPECT_FALSE(drop({treeText("/home/u/X")}, node));
    }

    loadedFolder(home());
    m_tree->setRunner(nullptr);
    const qv::test::LogCapture withoutRunner;
    EXPECT_FALSE(drop({treeText("/home/u/X")}, childTitled(home(), treeText("Documents"))));
    EXPECT_EQ(withoutRunner.messages(kTreeDropCategory).filter(QStringLiteral("soltar")),
              QStringList{QStringLiteral(
                  "soltar árvore: 1 item(ns), aceito=false (nó sem pasta, cabeçalho ou sem executor)")});
}

TEST(TreeDropPlace, TheEdgesOfARowMeanBetweenRows)
{
    using Place = qv::explorerapp::ExplorerOutlineView::DropPlace;
    struct Row {
        int y;
        Place place;
    };
    // A 22-pixel row from y = 44: a band of 4 pixels at either edge.
    const QRect row(0, 44, 200, 22);
    for (const Row& c : {Row{44, Place::above}, Row{47, Place::above}, Row{48, Place::on}, Row{55, Place::on},
                         Row{61, Place::on}, Row{62, Place::below}, Row{65, Place::below}})
        EXPECT_EQ(qv::explorerapp::ExplorerOutlineView::dropPlace(row, c.y), c.place) << c.y;
    EXPECT_EQ(qv::explorerapp::ExplorerOutlineView::dropPlace(QRect(), 10), Place::beside);
}

TEST_F(TreeDropBench, RowsDragOutAsFilesAndHeadersDoNot)
{
    start();
    const std::unique_ptr<QMimeData> folder(m_tree->dragData(nodeAt(treeText("/home/u/Documents"))));
    ASSERT_TRUE(folder);
    EXPECT_EQ(qv::explorerapp::DragPasteboard::urls(folder.get()), QStringList{treeText("/home/u/Documents")});
    EXPECT_EQ(m_tree->dragData(root(TreeSection::favorites)), nullptr);
    EXPECT_EQ(m_tree->dragData(qv::explorer::TreeModel::machineNode(m_tree->roots())), nullptr);
    EXPECT_TRUE(m_tree->outline()->flags(indexOf(home())) & Qt::ItemIsDragEnabled);
}

}  // namespace
