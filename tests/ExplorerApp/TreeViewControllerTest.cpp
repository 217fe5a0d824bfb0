// The navigation tree's controller and outline over the in-memory file system, offscreen: the visible-children
// cache, filtering, header expansion across roots reloads, highlight, keys, clicks and the outline's rows.
#include <QKeyEvent>
#include <QTest>

#include "Common/LogCapture.h"
#include "ExplorerCore/DriveListing.h"
#include "TreeTestSupport.h"

namespace {

using qv::explorer::ExplorerSettings;
using qv::explorer::SectionExpansion;
using qv::explorer::TreeModel;
using qv::explorer::TreeNode;
using qv::explorer::TreeSection;
using qv::explorerapp::TreeOutlineModel;
using qv::explorerapp::TreeViewController;
using qv::test::treeText;
using namespace std::chrono_literals;

const QString kOddFolder = qv::test::kTreeOddFolder;

class TreeControllerBench : public qv::test::TreeBench {};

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

// The trash is read with the tree, so its row shows an arrow only when a folder lies in it.
TEST_F(TreeControllerBench, TheTrashRowHasAnArrowOnlyWhileAFolderLiesInTheTrash)
{
    const QString trash = treeText("/home/u/.local/share/Trash/files");
    struct Case {
        const char* item;  // added to what the cases before put in the trash
        bool isFolder;
        bool arrow;
    };
    for (const Case& c :
         {Case{"", false, false}, Case{"velho.txt", false, false}, Case{"Fotos de março", true, true}}) {
        if (*c.item)
            m_fs->add(trash + u'/' + treeText(c.item), c.isFolder);
        m_tester.reset();
        m_tree.reset();
        m_model.reset();
        start();
        const TreeNode::Ptr node = nodeAt(trash);
        ASSERT_TRUE(node) << c.item;
        EXPECT_TRUE(qv::test::waitUntil([&] { return node->isLoaded() && !m_tree->isLoading(node); })) << c.item;
        EXPECT_EQ(m_tree->outline()->hasChildren(indexOf(node)), c.arrow) << c.item;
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
    // The line feed on its row's one line, as its picture.
    EXPECT_EQ(shown, (QStringList{treeText("Ré\u240Asumé"), treeText("b"), treeText("explorer.tree.favorites")}))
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

class TreeRevealBench : public qv::test::TreeBench {};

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

// A roots reload (every new recent folder brings one) shows the rows again before the view asked for them: the
// window's folder is selected again under its opened rows, and the rows the user opened elsewhere stay open.
TEST_F(TreeRevealBench, ARootsReloadKeepsTheWindowsFolderSelectedAndTheOpenRowsOpen)
{
    start();
    // The tester reads every row at once, as no view does.
    m_tester.reset();
    revealAndWait(treeText("/home/u/docs/b"));
    const TreeNode::Ptr stick = root(TreeSection::volumes)->children()->first();
    loadedFolder(stick);
    m_tree->setExpandedByUser(stick, true);

    QSignalSpy revealed(m_tree.get(), &TreeViewController::revealFinished);
    m_model->invalidateRoots();
    reload();
    ASSERT_TRUE(qv::test::waitUntil([&] { return !revealed.isEmpty(); }));
    EXPECT_EQ(selectedURL(), treeText("/home/u/docs/b"));
    EXPECT_TRUE(m_tree->isExpanded(m_tree->nodesAt(treeText("/home/u/docs")).first()));
    EXPECT_TRUE(m_tree->isExpanded(m_tree->nodesAt(treeText("/media/u/Stick")).first()))
        << "a row the user opened off the window's folder";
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

class TreeOutlineBench : public qv::test::TreeBench {
protected:
    /// On the offscreen screen, whose plugin only says that it cannot pass size hints on.
    void startShown()
    {
        start();
        m_capture = std::make_unique<qv::test::LogCapture>();
        m_tree->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_tree.get()));
    }

    void TearDown() override
    {
        if (m_capture)
            for (const QString& message : m_capture->messages())
                EXPECT_TRUE(message.contains(QStringLiteral("propagateSizeHints"))) << message.toStdString();
    }

    QWidget* viewport() const { return m_tree->view()->viewport(); }
    QRect rowRect(const TreeNode::Ptr& node) const { return m_tree->view()->visualRect(indexOf(node)); }

    std::unique_ptr<qv::test::LogCapture> m_capture;
};

TEST_F(TreeOutlineBench, HeadersToggleByTheirArrowOnlyAndTheLocationsHeaderOpensThisComputer)
{
    startShown();
    const TreeNode::Ptr volumes = root(TreeSection::volumes);
    ASSERT_TRUE(m_tree->isExpanded(volumes));
    QTest::mouseClick(viewport(), Qt::LeftButton, {}, rowRect(volumes).center());
    EXPECT_TRUE(m_tree->isExpanded(volumes)) << "a click on the title";
    QTest::mouseDClick(viewport(), Qt::LeftButton, {}, rowRect(volumes).center());
    EXPECT_TRUE(m_tree->isExpanded(volumes)) << "a double click on the title";
    QTest::mouseClick(viewport(), Qt::LeftButton, {}, m_tree->view()->arrowRect(indexOf(volumes)).center());
    EXPECT_FALSE(m_tree->isExpanded(volumes)) << "a click on the arrow";
    EXPECT_TRUE(m_tree->expansionPolicy().collapsed.contains(volumes->id())) << "the user's collapse";

    QSignalSpy selected(m_tree.get(), &TreeViewController::folderSelected);
    const TreeNode::Ptr locations = root(TreeSection::locations);
    QTest::mouseClick(viewport(), Qt::LeftButton, {}, m_tree->view()->arrowRect(indexOf(locations)).center());
    EXPECT_TRUE(selected.isEmpty()) << "the arrow of the locations header only toggles it";
    QTest::mouseClick(viewport(), Qt::LeftButton, {}, rowRect(locations).center());
    ASSERT_EQ(selected.count(), 1);
    EXPECT_EQ(selected.first().first().toString(), QString::fromLatin1(qv::explorer::ComputerLocation::url));

    // A folder row opens on a double click off its arrow, as the user's expansion.
    const TreeNode::Ptr homeNode = home();
    m_tree->setExpandedByUser(locations, true);
    m_tree->handleDoubleClick(homeNode, true);
    EXPECT_FALSE(m_tree->isExpanded(homeNode)) << "on the arrow the arrow's own click decides";
    m_tree->handleDoubleClick(homeNode, false);
    EXPECT_TRUE(m_tree->isExpanded(homeNode));
}

// Clicks on folder rows one after another: each opens the folder of the row clicked, not of the row selected before.
TEST_F(TreeOutlineBench, AClickOnAFolderRowOpensThatRowsFolder)
{
    startShown();
    const TreeNode::Ptr favorite = childTitled(root(TreeSection::favorites), treeText("Desktop"));
    const TreeNode::Ptr stick = root(TreeSection::volumes)->children()->first();
    QSignalSpy selected(m_tree.get(), &TreeViewController::folderSelected);
    for (const TreeNode::Ptr& node : {home(), favorite, stick, home()}) {
        ASSERT_TRUE(node);
        QTest::mouseClick(viewport(), Qt::LeftButton, {}, rowRect(node).center());
        ASSERT_FALSE(selected.isEmpty()) << qPrintable(*node->url());
        EXPECT_EQ(selected.takeLast().first().toString(), *node->url());
    }
}

TEST_F(TreeOutlineBench, ALineSeparatesEverySectionButTheFirst)
{
    startShown();
    const TreeNode::Ptr first = m_tree->roots().first();
    const TreeNode::Ptr later = root(TreeSection::volumes);
    ASSERT_NE(first, later);
    EXPECT_FALSE(m_tree->view()->separatorRect(indexOf(first)));
    EXPECT_FALSE(m_tree->view()->separatorRect(indexOf(home())));
    const std::optional<QRect> line = m_tree->view()->separatorRect(indexOf(later));
    ASSERT_TRUE(line);
    // The current row's focus frame stays off the headers.
    m_tree->view()->setCurrentIndex(indexOf(home()));
    EXPECT_EQ(*line, QRect(10, rowRect(later).top(), viewport()->width() - 20, 1));

    const QImage image = viewport()->grab().toImage();
    const qreal scale = image.devicePixelRatio();
    auto pixel = [&](int x, int y) { return image.pixelColor(int(x * scale), int(y * scale)); };
    const int right = viewport()->width() - 12;
    const int top = rowRect(later).top();
    EXPECT_NE(pixel(right, top), pixel(right, top + 2)) << "the line at the header's top edge";
    EXPECT_EQ(pixel(viewport()->width() - 5, top), pixel(viewport()->width() - 5, top + 2)) << "inset at the right";
    EXPECT_EQ(pixel(5, top), pixel(5, top + 2)) << "inset at the left";
    const int firstTop = rowRect(first).top();
    EXPECT_EQ(pixel(right, firstTop), pixel(right, firstTop + 2)) << "no line above the first section";
}

TEST_F(TreeOutlineBench, RowsShowTheirIconsAndSpacersAreInert)
{
    start();
    auto icon = [&](const TreeNode::Ptr& node) { return indexOf(node).data(Qt::DecorationRole).value<QIcon>(); };
    EXPECT_FALSE(icon(qv::explorer::TreeModel::machineNode(m_tree->roots())).isNull()) << "This computer";
    EXPECT_FALSE(icon(home()).isNull()) << "a folder";
    EXPECT_FALSE(indexOf(root(TreeSection::favorites)).data(Qt::DecorationRole).isValid()) << "a header";

    auto spacer = std::make_shared<TreeNode>(std::nullopt, treeText("explorer.tree.favorites"), TreeSection::locations,
                                             false, false, QString(), true, true);
    TreeOutlineModel rows([](const TreeNode::Ptr&) { return QList<TreeNode::Ptr>(); },
                          [](const TreeNode&) { return QString(); });
    rows.setRoots({spacer});
    const QModelIndex at = rows.index(0, 0);
    EXPECT_EQ(rows.flags(at), Qt::NoItemFlags) << "neither selected nor dragged";
    EXPECT_EQ(at.data().toString(), QString()) << "no text";
    EXPECT_FALSE(rows.hasChildren(at));
    EXPECT_TRUE(m_tree->image(*spacer).isNull());
}

}  // namespace

namespace {

TEST_F(TreeControllerBench, AFolderWhoseChildrenAreAllFilteredLosesItsArrowUntilTheFilterShowsOne)
{
    m_fs->add(treeText("/home/u/quiet/.only"), true, 0, true);
    // The model keeps hidden folders; the window's listing filter hides them.
    ExplorerSettings settings;
    settings.filter = {true, false};
    start(settings);
    const TreeNode::Ptr homeNode = loadedFolder(home());
    const TreeNode::Ptr quiet = childTitled(homeNode, treeText("quiet"));
    ASSERT_TRUE(quiet);
    loadedFolder(quiet);
    EXPECT_FALSE(m_tree->outline()->hasChildren(indexOf(quiet))) << "only a hidden folder inside";
    m_tree->applyFilter({true, false});
    EXPECT_TRUE(m_tree->outline()->hasChildren(m_tree->outline()->indexOf(quiet.get())));
}

}  // namespace
