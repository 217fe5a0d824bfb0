// The navigation tree's context menus per kind of row, and folders renamed in place through the runner.
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QTest>

#include "Common/LogCapture.h"
#include "ExplorerApp/RenameField.h"
#include "ExplorerCore/DriveListing.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleCoreUI/RerurToolTip.h"
#include "TreeTestSupport.h"

namespace {

using qv::explorer::CommandID;
using qv::explorer::TreeNode;
using qv::explorer::TreeSection;
using qv::explorerapp::PendingOperations;
using qv::explorerapp::RenameField;
using qv::explorerapp::TreeViewController;
using qv::test::treeText;

/// A menu as lines: command names, "-" for a separator, a submenu's items indented under its name, "(dimmed)"
/// after a command that cannot be chosen.
QStringList treeMenuLayout(const QMenu& menu, const QString& indent = {})
{
    QStringList lines;
    for (QAction* action : menu.actions()) {
        if (action->isSeparator()) {
            lines.append(indent + QStringLiteral("-"));
            continue;
        }
        const QString name = action->objectName().section(u'.', -1);
        lines.append(indent + name + (action->isEnabled() ? QString() : QStringLiteral(" (dimmed)")));
        if (action->menu() && action->menu()->objectName() == QStringLiteral("macOSOptions"))
            lines += treeMenuLayout(*action->menu(), indent + QStringLiteral("  "));
    }
    return lines;
}

QStringList treeLines(std::initializer_list<const char*> texts)
{
    QStringList out;
    for (const char* text : texts)
        out.append(QString::fromUtf8(text));
    return out;
}

class TreeMenuBench : public qv::test::TreeRunnerBench {
protected:
    void startWithSources()
    {
        startWithRunner();
        TreeViewController::WindowSources sources;
        sources.beep = [this] { ++m_beeps; };
        sources.clipboardHasContent = [this] { return m_clipboard; };
        sources.trashHasContent = [this](const QString&) { return m_trashFull; };
        sources.isEjectable = [this](const QString& volume) -> std::optional<bool> {
            if (m_undecided.contains(volume))
                return std::nullopt;
            return m_ejectable.contains(volume);
        };
        m_tree->setWindowSources(sources);
    }

    /// The menu of a row, laid out; empty when the row has none.
    QStringList menuOf(const TreeNode::Ptr& node)
    {
        std::unique_ptr<QMenu> menu(m_tree->contextMenu(node));
        if (!menu)
            return {};
        QStringList layout = treeMenuLayout(*menu);
        m_tree->menuClosed();
        return layout;
    }

    TreeNode::Ptr trashRow() const { return nodeAt(treeText("/home/u/.local/share/Trash/files")); }

    bool m_clipboard = false;
    bool m_trashFull = true;
    QStringList m_ejectable;
    /// Volumes the window is still finding out about.
    QStringList m_undecided;
};

TEST_F(TreeMenuBench, RowsWithoutAFolderHaveNoMenu)
{
    m_recents.recordFolder(treeText("/home/u/Documents"));
    m_recents.recordFile(treeText("/home/u/Documents"));
    startWithSources();
    struct Row {
        const char* what;
        TreeNode::Ptr node;
    };
    for (const Row& row : {Row{"below the last row", nullptr}, Row{"a header", root(TreeSection::volumes)},
                           Row{"This computer", qv::explorer::TreeModel::machineNode(m_tree->roots())},
                           Row{"a recent folder", root(TreeSection::recentFolders)->children()->first()},
                           Row{"a recent file", root(TreeSection::recentFiles)->children()->first()}})
        EXPECT_EQ(m_tree->contextMenu(row.node), nullptr) << row.what;
}

TEST_F(TreeMenuBench, EachKindOfRowHasItsMenu)
{
    startWithSources();
    loadedFolder(home());
    const TreeNode::Ptr stick = root(TreeSection::volumes)->children()->first();
    loadedFolder(stick);
    m_ejectable = {treeText("/media/u/Stick"), treeText("/media/u/Stick/a")};
    const QStringList folder =
        treeLines({"open",        "openNewTab", "openNewWindow",  "openInTerminal", "-",      "cut",
                   "copy",        "-",          "createShortcut", "delete",         "rename", "-",
                   "compress",    "copyPath",   "share",          "addFavorite",    "-",      "macOSOptions",
                   "  quickLook", "-",          "properties"});
    EXPECT_EQ(menuOf(nodeAt(treeText("/home/u/docs"))), folder);
    QStringList favorite = folder;
    favorite.removeOne(QStringLiteral("rename"));
    favorite.replace(favorite.indexOf(QStringLiteral("addFavorite")), QStringLiteral("removeFavorite"));
    const TreeNode::Ptr desktopFavorite = root(TreeSection::favorites)->children()->first();
    EXPECT_EQ(menuOf(desktopFavorite), favorite) << "a favorite is not renamed";
    QStringList sameUnderHome = folder;
    sameUnderHome.replace(sameUnderHome.indexOf(QStringLiteral("addFavorite")), QStringLiteral("removeFavorite"));
    EXPECT_EQ(menuOf(childTitled(home(), treeText("Desktop"))), sameUnderHome) << "the folder itself is";
    EXPECT_EQ(menuOf(stick), treeLines({"open", "openNewTab", "openNewWindow", "openInTerminal", "-", "eject", "-",
                                        "copyPath", "addFavorite", "-", "properties"}));
    m_ejectable.clear();
    EXPECT_FALSE(menuOf(stick).contains(QStringLiteral("eject"))) << "not ejectable";
    m_ejectable = {treeText("/media/u/Stick/a")};
    EXPECT_FALSE(menuOf(childTitled(stick, treeText("a"))).contains(QStringLiteral("eject")))
        << "a folder inside a volume";
    EXPECT_EQ(menuOf(trashRow()), treeLines({"open", "-", "emptyTrash", "-", "properties"}));
    m_trashFull = false;
    EXPECT_EQ(menuOf(trashRow()), treeLines({"open", "-", "emptyTrash (dimmed)", "-", "properties"}));
}

TEST_F(TreeMenuBench, PasteFollowsTheClipboardAndTheWindowHidesCommands)
{
    startWithSources();
    loadedFolder(home());
    const TreeNode::Ptr docs = nodeAt(treeText("/home/u/docs"));
    EXPECT_FALSE(menuOf(docs).contains(QStringLiteral("paste")));
    m_clipboard = true;
    EXPECT_TRUE(menuOf(docs).contains(QStringLiteral("paste")));
    m_tree->setHiddenCommands({CommandID::share, CommandID::openInTerminal});
    const QStringList hidden = menuOf(docs);
    EXPECT_FALSE(hidden.contains(QStringLiteral("share")));
    EXPECT_FALSE(hidden.contains(QStringLiteral("openInTerminal")));
}

TEST_F(TreeMenuBench, MenuCommandsGoToTheWindowWithTheRowAndTheHighlightReturns)
{
    startWithSources();
    loadedFolder(home());
    const TreeNode::Ptr docs = nodeAt(treeText("/home/u/docs"));
    const TreeNode::Ptr desktop = root(TreeSection::favorites)->children()->first();
    m_tree->view()->setCurrentIndex(indexOf(desktop));
    QSignalSpy actions(m_tree.get(), &TreeViewController::menuAction);
    for (const char* name : {"delete", "addFavorite"}) {
        std::unique_ptr<QMenu> menu(m_tree->contextMenu(docs));
        ASSERT_TRUE(menu);
        EXPECT_EQ(m_tree->selectedNode(), docs) << "the row looks chosen while its menu is open";
        QAction* action = menu->findChild<QAction*>(QString::fromUtf8(name));
        ASSERT_TRUE(action) << name;
        if (QByteArray(name) == "delete")
            EXPECT_TRUE(
                action->text().endsWith(u'\t' + QKeySequence(Qt::Key_Delete).toString(QKeySequence::NativeText)));
        action->trigger();
        m_tree->menuClosed();
        EXPECT_EQ(m_tree->selectedNode(), desktop) << "the selection from before the menu";
    }
    ASSERT_EQ(actions.count(), 2);
    EXPECT_EQ(actions.at(0).at(0).value<CommandID>(), CommandID::delete_);
    EXPECT_EQ(actions.at(0).at(1).toString(), treeText("/home/u/docs"));
    EXPECT_EQ(actions.at(1).at(0).value<CommandID>(), CommandID::addFavorite);
}

// A volume's menu opened while the window is still finding out whether it can be ejected: Eject joins the open menu
// in its place once the window knows, and chosen, reaches the window with the volume; a menu already closed or a
// volume found not ejectable gains nothing.
TEST_F(TreeMenuBench, AVolumeFoundEjectableWhileItsMenuIsOpenGainsEject)
{
    startWithSources();
    const TreeNode::Ptr stick = root(TreeSection::volumes)->children()->first();
    const QString volume = treeText("/media/u/Stick");
    QSignalSpy actions(m_tree.get(), &TreeViewController::menuAction);
    struct Case {
        const char* name;
        bool ejectable;
        QStringList expected;
    };
    const Case cases[] = {
        {"found ejectable", true,
         treeLines({"open", "openNewTab", "openNewWindow", "openInTerminal", "-", "eject", "-", "copyPath",
                    "addFavorite", "-", "properties"})},
        {"found not ejectable", false,
         treeLines({"open", "openNewTab", "openNewWindow", "openInTerminal", "-", "copyPath", "addFavorite", "-",
                    "properties"})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_ejectable.clear();
        m_undecided = {volume};
        std::unique_ptr<QMenu> menu(m_tree->contextMenu(stick));
        ASSERT_TRUE(menu);
        EXPECT_FALSE(treeMenuLayout(*menu).contains(QStringLiteral("eject")));
        m_tree->ejectabilityChanged();
        EXPECT_FALSE(treeMenuLayout(*menu).contains(QStringLiteral("eject"))) << "still finding out";
        m_undecided.clear();
        if (c.ejectable)
            m_ejectable = {volume};
        m_tree->ejectabilityChanged();
        EXPECT_EQ(treeMenuLayout(*menu), c.expected);
        m_tree->ejectabilityChanged();
        EXPECT_EQ(treeMenuLayout(*menu), c.expected) << "added once";
        if (QAction* eject = menu->findChild<QAction*>(QStringLiteral("eject")))
            eject->trigger();
        m_tree->menuClosed();
    }
    ASSERT_EQ(actions.count(), 1);
    EXPECT_EQ(actions.at(0).at(0).value<CommandID>(), CommandID::eject);
    EXPECT_EQ(actions.at(0).at(1).toString(), volume);

    // Closed before the window knew.
    m_undecided = {volume};
    delete m_tree->contextMenu(stick);
    m_tree->menuClosed();
    m_undecided.clear();
    m_ejectable = {volume};
    m_tree->ejectabilityChanged();
    EXPECT_EQ(actions.count(), 1);
}

}  // namespace

namespace {

class TreeRenameBench : public TreeMenuBench {
protected:
    /// Starts renaming a row through its menu.
    RenameField* renameFromMenu(const TreeNode::Ptr& node)
    {
        std::unique_ptr<QMenu> menu(m_tree->contextMenu(node));
        EXPECT_TRUE(menu);
        if (!menu)
            return nullptr;
        QAction* rename = menu->findChild<QAction*>(QStringLiteral("rename"));
        EXPECT_TRUE(rename);
        if (!rename)
            return nullptr;
        m_tree->menuClosed();
        rename->trigger();
        return m_tree->renamingField();
    }

    static void type(RenameField* field, const QString& text, int key)
    {
        field->selectAll();
        field->insert(text);
        QTest::keyClick(field, Qt::Key(key));
    }

    QString shownTitle(const TreeNode::Ptr& node) const { return indexOf(node).data().toString(); }
};

TEST_F(TreeRenameBench, ALocalizedRowRenamesFromItsNameOnDiskAndAnUnchangedNameDoesNothing)
{
    m_localized = [](const QString& path) {
        return path == treeText("/home/u/Desktop") ? std::optional(treeText("Área de Trabalho")) : std::nullopt;
    };
    startWithSources();
    loadedFolder(home());
    const TreeNode::Ptr desktop = nodeAt(treeText("/home/u/Desktop"));
    const TreeNode::Ptr underHome = childTitled(home(), treeText("Área de Trabalho"));
    ASSERT_TRUE(underHome);
    RenameField* field = renameFromMenu(underHome);
    ASSERT_TRUE(field);
    EXPECT_EQ(field->text(), treeText("Desktop")) << "the name on disk, not the title";
    EXPECT_EQ(field->selectedText(), treeText("Desktop"));
    m_tree->beginRename(nodeAt(treeText("/home/u/docs")));
    EXPECT_EQ(m_tree->renamingField(), field) << "a second rename is ignored";
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_FALSE(m_tree->isRenaming());
    QCoreApplication::processEvents();
    EXPECT_EQ(PendingOperations::count(), 0) << "nothing to rename";
    EXPECT_TRUE(m_fs->exists(treeText("/home/u/Desktop")));
}

TEST_F(TreeRenameBench, ASlashBeepsAndEditingGoesOnAndEscapeRestoresTheTitle)
{
    startWithSources();
    loadedFolder(home());
    const TreeNode::Ptr docs = nodeAt(treeText("/home/u/docs"));
    RenameField* field = renameFromMenu(docs);
    ASSERT_TRUE(field);
    type(field, treeText("a/b"), Qt::Key_Return);
    EXPECT_EQ(m_beeps, 1);
    EXPECT_TRUE(m_tree->isRenaming()) << "editing goes on";
    EXPECT_EQ(qv::rerurToolTip(field), qv::L::string(QStringLiteral("explorer.name.error.containsSlash")));
    // Said beside the field too, outside the tree's view, which assistive technology reads by its rows.
    const QPointer<QLabel> label =
        field->window()->findChild<QLabel*>(QStringLiteral("explorerTreeRenameField.refusal"));
    ASSERT_TRUE(label);
    EXPECT_EQ(label->accessibleName(), qv::L::string(QStringLiteral("explorer.name.error.containsSlash")));
    EXPECT_FALSE(label->isHidden());
    EXPECT_FALSE(m_tree->view()->isAncestorOf(label));
    EXPECT_EQ(label->mapToGlobal(QPoint(0, 0)), field->mapToGlobal(QPoint(0, field->height())));
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_FALSE(m_tree->isRenaming());
    EXPECT_EQ(shownTitle(docs), treeText("docs"));
    QCoreApplication::processEvents();
    EXPECT_EQ(PendingOperations::count(), 0);
}

// Names the tree read beside the row, a folder's or a file's, and its own: only another item's is refused, in the
// field, which stays open with the reason; nothing reaches the runner.
TEST_F(TreeRenameBench, ANameAnotherItemOfTheFolderHoldsIsRefusedInTheField)
{
    m_fs->add(treeText("/home/u/notes.txt"), false);
    startWithSources();
    loadedFolder(home());
    const TreeNode::Ptr docs = nodeAt(treeText("/home/u/docs"));
    RenameField* field = renameFromMenu(docs);
    ASSERT_TRUE(field);
    for (const char* taken : {"Desktop", "notes.txt"}) {
        SCOPED_TRACE(taken);
        type(field, treeText(taken), Qt::Key_Return);
        EXPECT_TRUE(m_tree->isRenaming());
        EXPECT_EQ(qv::rerurToolTip(field), qv::L::string(QStringLiteral("explorer.name.error.exists")));
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(PendingOperations::count(), 0);
    EXPECT_TRUE(m_dialogs->asked.isEmpty());
    // Its own name is no other item's: the rename ends, renaming nothing.
    type(field, treeText("docs"), Qt::Key_Return);
    EXPECT_FALSE(m_tree->isRenaming());
    EXPECT_TRUE(m_fs->exists(treeText("/home/u/docs")));
}

// A name another program took after the tree read the folder is refused on disk by the runner.
TEST_F(TreeRenameBench, ANameThatExistsIsRefusedByTheRunnerAndTheOldNameShows)
{
    startWithSources();
    loadedFolder(home());
    m_fs->add(treeText("/home/u/Taken"), true);
    const TreeNode::Ptr docs = nodeAt(treeText("/home/u/docs"));
    RenameField* field = renameFromMenu(docs);
    ASSERT_TRUE(field);
    type(field, treeText("Taken"), Qt::Key_Return);
    EXPECT_FALSE(m_tree->isRenaming());
    ASSERT_TRUE(qv::test::waitUntil([&] { return PendingOperations::count() == 0 && !m_dialogs->asked.isEmpty(); }));
    EXPECT_TRUE(m_fs->exists(treeText("/home/u/docs")));
    EXPECT_EQ(shownTitle(docs), treeText("docs"));

    m_now += std::chrono::seconds(10);
    field = renameFromMenu(docs);
    ASSERT_TRUE(field);
    type(field, treeText("papers"), Qt::Key_Return);
    ASSERT_TRUE(qv::test::waitUntil([&] { return PendingOperations::count() == 0; }));
    EXPECT_TRUE(m_fs->exists(treeText("/home/u/papers")));
}

TEST_F(TreeRenameBench, ARefreshOfTheParentOrARevealCancelsTheRename)
{
    startWithSources();
    loadedFolder(home());
    const TreeNode::Ptr docs = nodeAt(treeText("/home/u/docs"));
    ASSERT_TRUE(renameFromMenu(docs));
    QSignalSpy refreshed(m_tree.get(), &TreeViewController::folderRefreshed);
    m_tree->refreshFolder(treeText("/home/u"), false);
    ASSERT_TRUE(qv::test::waitUntil([&] { return !refreshed.isEmpty(); }));
    EXPECT_FALSE(m_tree->isRenaming());

    RenameField* field = renameFromMenu(docs);
    ASSERT_TRUE(field);
    field->insert(treeText("half typed"));
    revealAndWait(treeText("/home/u/docs/b"));
    EXPECT_FALSE(m_tree->isRenaming());
    QCoreApplication::processEvents();
    EXPECT_EQ(PendingOperations::count(), 0) << "the name being typed was dropped";
    EXPECT_TRUE(m_fs->exists(treeText("/home/u/docs")));
}

// The window closing as the tree goes takes the keyboard from a name being typed: the tree, gone by then, neither
// checks the name (no beep for the slash) nor commits it.
TEST_F(TreeRenameBench, ATreeClosedWhileANameIsTypedChecksAndCommitsNothing)
{
    startWithSources();
    loadedFolder(home());
    const qv::test::LogCapture capture;
    m_tree->show();
    m_tree->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_tree.get()));
    RenameField* field = renameFromMenu(nodeAt(treeText("/home/u/docs")));
    ASSERT_TRUE(field);
    ASSERT_TRUE(qv::test::waitUntil([&] { return field->hasFocus(); }));
    field->selectAll();
    field->insert(treeText("a/b"));
    m_tester.reset();
    m_tree.reset();
    QCoreApplication::processEvents();
    EXPECT_EQ(m_beeps, 0);
    EXPECT_EQ(PendingOperations::count(), 0);
    EXPECT_TRUE(m_fs->exists(treeText("/home/u/docs")));
    // The offscreen platform's word on showing a window is the only line expected.
    for (const QString& message : capture.messages())
        EXPECT_TRUE(message.contains(QStringLiteral("propagateSizeHints"))) << message.toStdString();
}

}  // namespace
