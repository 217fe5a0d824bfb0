// The command catalogue: the descriptor table, key bindings under every shortcut policy, state, availability and
// titles in contexts that differ in one field, the main menu, and the context menu over every target.
#include <array>
#include <functional>

#include <QSet>

#include <gtest/gtest.h>

#include "ExplorerCore/CommandCatalog.h"
#include "ExplorerCore/ContextMenuModel.h"
#include "ExplorerCore/DriveListing.h"
#include "ExplorerTestSupport.h"
#include "QuorvelleCore/Foundation/L.h"

using namespace qv::explorer;
using Cmd = CommandID;
using Mods = qv::ModifierCombo;
using qv::KeyCode;

namespace {

using qv::explorer::test::neutral;

TEST(CommandCatalogTest, EveryCommandHasOneDescriptorWithAKeyInBothTables)
{
    QSet<QString> keys;
    QHash<QString, QList<CommandID>> groups;
    QSet<CommandID> toggles;
    for (const CommandID id : qv::allCases<CommandID>()) {
        const CommandDescriptor& d = CommandCatalog::descriptor(id);
        SCOPED_TRACE(qv::rawString(id).toStdString());
        EXPECT_EQ(d.id, id);
        EXPECT_EQ(d.titleKey, u"explorer.menu."_qs + qv::rawString(id));
        keys.insert(d.titleKey);
        for (const char* language : {"en", "pt-BR"})
            EXPECT_NE(qv::L::string(d.titleKey, QString::fromLatin1(language)), d.titleKey) << language;
        if (d.kind.kind == CommandKind::Case::radio)
            groups[d.kind.radioGroup].append(id);
        else
            EXPECT_TRUE(d.kind.radioGroup.isEmpty());
        if (d.kind.kind == CommandKind::Case::toggle)
            toggles.insert(id);
    }
    EXPECT_EQ(keys.size(), 105);
    EXPECT_EQ(groups.value(u"viewMode"_qs).size(), 8);
    EXPECT_EQ(groups.value(u"sortField"_qs), (QList<CommandID>{Cmd::sortByName, Cmd::sortByModified, Cmd::sortByCreated,
                                                               Cmd::sortByKind, Cmd::sortBySize}));
    EXPECT_EQ(groups.value(u"sortDirection"_qs), (QList<CommandID>{Cmd::sortAscending, Cmd::sortDescending}));
    EXPECT_EQ(groups.value(u"groupField"_qs).size(), 7);
    EXPECT_EQ(groups.value(u"iconStyle"_qs).size(), 3);
    EXPECT_EQ(groups.value(u"folderTemplate"_qs).size(), 5);
    EXPECT_EQ(groups.size(), 6) << "every radio command in exactly one of the six groups";
    EXPECT_EQ(toggles, (QSet<CommandID>{Cmd::showNavigationPane, Cmd::showPreviewPane, Cmd::showPreviewDetails,
                                        Cmd::showExtensions, Cmd::showCheckboxes, Cmd::showStatusBar, Cmd::showTooltips,
                                        Cmd::showHidden, Cmd::showSystemItems, Cmd::collapseRibbon}));
    const CommandDescriptor& collapse = CommandCatalog::descriptor(Cmd::collapseRibbon);
    EXPECT_EQ(collapse.symbolName, u"chevron.up"_qs);
    EXPECT_EQ(collapse.shortcut, (CommandShortcut{KeyCode::f1, true, false, false, false}));
    EXPECT_EQ(CommandCatalog::descriptor(Cmd::sortByName).symbolName, QString()) << "radio items show no image";
    EXPECT_EQ(CommandCatalog::descriptor(Cmd::file).symbolName, QString());
    for (const char* language : {"en", "pt-BR"})
        for (const char* key : {"explorer.menu.undoNamed", "explorer.menu.redoNamed"})
            EXPECT_TRUE(qv::L::string(QString::fromLatin1(key), QString::fromLatin1(language)).contains(u"%1"));
}

TEST(CommandCatalogTest, BindingsUnderEveryPolicy)
{
    using B = CommandShortcut::Binding;
    using Bs = QList<B>;
    const Mods ctrl = Mods::control;
    const Mods cmd = Mods::command;
    const Mods shift = Mods::shift;
    const qv::ShortcutPolicy controlFive{ctrl, qv::TwinRule::universalFive};
    const qv::ShortcutPolicy controlAll{ctrl, qv::TwinRule::commandEverywhere};
    const qv::ShortcutPolicy commandFive{cmd, qv::TwinRule::universalFive};
    const qv::ShortcutPolicy commandAll{cmd, qv::TwinRule::commandEverywhere};
    struct Case {
        CommandID id;
        qv::ShortcutPolicy policy;
        Bs bindings;
    };
    const B shiftZ{KeyCode::z, cmd | shift};
    const B hidden{KeyCode::period, cmd | shift};
    const std::array cases{
        Case{Cmd::redo, controlFive, Bs{{KeyCode::y, ctrl}, {KeyCode::z, ctrl | shift}}},
        Case{Cmd::redo, controlAll, Bs{{KeyCode::y, ctrl}, {KeyCode::z, ctrl | shift}, shiftZ}},
        Case{Cmd::redo, commandFive, Bs{shiftZ}},
        Case{Cmd::redo, commandAll, Bs{shiftZ}},
        Case{Cmd::showHidden, controlFive, Bs{{KeyCode::period, ctrl | shift}, hidden}},
        Case{Cmd::showHidden, controlAll, Bs{{KeyCode::period, ctrl | shift}, hidden}},
        Case{Cmd::showHidden, commandFive, Bs{hidden}},
        Case{Cmd::showHidden, commandAll, Bs{hidden}},
        Case{Cmd::copy, controlFive, Bs{{KeyCode::c, ctrl}, {KeyCode::c, cmd}}},
        Case{Cmd::copy, commandFive, Bs{{KeyCode::c, cmd}}},
        Case{Cmd::find, controlFive, Bs{{KeyCode::f, ctrl}}},
        Case{Cmd::find, controlAll, Bs{{KeyCode::f, ctrl}, {KeyCode::f, cmd}}},
        Case{Cmd::newFolder, controlAll, Bs{{KeyCode::n, ctrl | shift}, {KeyCode::n, cmd | shift}}},
        Case{Cmd::collapseRibbon, controlAll, Bs{{KeyCode::f1, ctrl}, {KeyCode::f1, cmd}}},
        Case{Cmd::rename, controlAll, Bs{{KeyCode::f2, {}}}},
        Case{Cmd::rename, commandFive, Bs{{KeyCode::f2, {}}}},
        Case{Cmd::properties, controlAll, Bs{{KeyCode::enter, Mods::option}}},
        Case{Cmd::up, controlFive, Bs{{KeyCode::up, cmd}}},
        Case{Cmd::open, controlAll, Bs{}},
        Case{Cmd::open, commandFive, Bs{}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(qv::rawString(c.id).toStdString() + " " + std::to_string(c.policy.primary.rawValue()) + " "
                     + qv::rawString(c.policy.twins).toStdString());
        EXPECT_EQ(CommandCatalog::bindings(c.id, c.policy), c.bindings);
    }
}

TEST(CommandCatalogTest, StateFollowsTheContext)
{
    using Change = std::function<void(CommandContext&)>;
    struct Case {
        const char* what;
        CommandID id;
        Change change;
        CommandState before;
        CommandState after;
    };
    const CommandState off = CommandState::off;
    const CommandState on = CommandState::on;
    const std::array cases{
        Case{"view mode", Cmd::viewList, [](CommandContext& c) { c.viewMode = ViewMode::list; }, off, on},
        Case{"view mode away", Cmd::viewDetails, [](CommandContext& c) { c.viewMode = ViewMode::list; }, on, off},
        Case{"sort field", Cmd::sortBySize, [](CommandContext& c) { c.sort.field = SortField::size; }, off, on},
        Case{"sort direction", Cmd::sortDescending, [](CommandContext& c) { c.sort.ascending = false; }, off, on},
        Case{"sort direction", Cmd::sortAscending, [](CommandContext& c) { c.sort.ascending = false; }, on, off},
        Case{"group", Cmd::groupByKind, [](CommandContext& c) { c.groupField = GroupField::kind; }, off, on},
        Case{"group none", Cmd::groupByNone, [](CommandContext& c) { c.groupField = GroupField::tags; }, on, off},
        Case{"icon style", Cmd::iconStyleThumbnail,
             [](CommandContext& c) { c.settings.iconStyle = IconStyle::thumbnail; }, off, on},
        Case{"template", Cmd::optimizeFolderForMusic,
             [](CommandContext& c) { c.folderTemplate = FolderTemplate::music; }, off, on},
        Case{"tree", Cmd::showNavigationPane, [](CommandContext& c) { c.settings.showsTree = false; }, on, off},
        Case{"preview", Cmd::showPreviewPane, [](CommandContext& c) { c.settings.showsPreview = true; }, off, on},
        Case{"preview details", Cmd::showPreviewDetails,
             [](CommandContext& c) { c.settings.showsPreviewDetails = true; }, off, on},
        Case{"extensions", Cmd::showExtensions, [](CommandContext& c) { c.settings.showsExtensions = false; }, on, off},
        Case{"check boxes", Cmd::showCheckboxes, [](CommandContext& c) { c.settings.usesCheckboxes = true; }, off, on},
        Case{"status bar", Cmd::showStatusBar, [](CommandContext& c) { c.settings.showsStatusBar = false; }, on, off},
        Case{"tooltips", Cmd::showTooltips, [](CommandContext& c) { c.settings.showsTooltips = false; }, on, off},
        Case{"hidden", Cmd::showHidden, [](CommandContext& c) { c.settings.filter.showsHidden = true; }, off, on},
        Case{"system", Cmd::showSystemItems, [](CommandContext& c) { c.settings.filter.showsSystem = true; }, off, on},
        Case{"ribbon", Cmd::collapseRibbon, [](CommandContext& c) { c.settings.ribbonCollapsed = true; }, off, on},
        Case{"push command", Cmd::copy, [](CommandContext& c) { c.selection = SelectionKind::Files{1}; }, off, off},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CommandContext context = neutral();
        EXPECT_EQ(CommandCatalog::state(c.id, context), c.before);
        c.change(context);
        EXPECT_EQ(CommandCatalog::state(c.id, context), c.after);
    }
}

TEST(CommandCatalogTest, AvailabilityFollowsTheContextOneFieldAtATime)
{
    using Change = std::function<void(CommandContext&)>;
    const auto files = [](qint64 n) {
        return Change([n](CommandContext& c) { c.selection = SelectionKind::Files{n}; });
    };
    const Change folder = [](CommandContext& c) { c.selection = SelectionKind::Folder{}; };
    struct Case {
        const char* what;
        CommandID id;
        Change base;    // applied to the neutral context first
        Change change;  // the one field that differs
        bool before;
        bool after;
    };
    const Change nothing = [](CommandContext&) {};
    const Change inTrash = [](CommandContext& c) { c.isInTrash = true; };
    const std::vector<Case> cases{
        {"undo", Cmd::undo, nothing, [](CommandContext& c) { c.canUndo = true; }, false, true},
        {"redo", Cmd::redo, nothing, [](CommandContext& c) { c.canRedo = true; }, false, true},
        {"back", Cmd::back, nothing, [](CommandContext& c) { c.canGoBack = true; }, false, true},
        {"forward", Cmd::forward, nothing, [](CommandContext& c) { c.canGoForward = true; }, false, true},
        {"up", Cmd::up, nothing, [](CommandContext& c) { c.canGoUp = true; }, false, true},
        {"paste needs the clipboard", Cmd::paste, nothing, [](CommandContext& c) { c.clipboardHasContent = true; },
         false, true},
        {"paste into a read-only folder", Cmd::paste, [](CommandContext& c) { c.clipboardHasContent = true; },
         [](CommandContext& c) { c.isFolderWritable = false; }, true, false},
        {"paste into search results", Cmd::paste, [](CommandContext& c) { c.clipboardHasContent = true; },
         [](CommandContext& c) { c.isSearching = true; }, true, false},
        {"new folder while searching", Cmd::newFolder, nothing, [](CommandContext& c) { c.isSearching = true; }, true,
         false},
        {"new folder while picking", Cmd::newFolder, nothing, [](CommandContext& c) { c.isPickingFolder = true; }, true,
         false},
        {"paste into a trash", Cmd::paste, [](CommandContext& c) { c.clipboardHasContent = true; }, inTrash, true,
         false},
        {"new folder in a trash", Cmd::newFolder, nothing, inTrash, true, false},
        {"new text document in a trash", Cmd::newTextDocument, nothing, inTrash, true, false},
        {"the New menu in a trash", Cmd::new_, nothing, inTrash, true, false},
        {"delete in a trash", Cmd::delete_, files(1), inTrash, true, true},
        {"put back in a trash", Cmd::restoreFromTrash,
         [](CommandContext& c) {
             c.selection = SelectionKind::Files{1};
             c.canRestore = true;
         },
         inTrash, true, true},
        {"cut needs a selection", Cmd::cut, nothing, files(2), false, true},
        {"cut in a read-only folder", Cmd::cut, files(2), [](CommandContext& c) { c.isFolderWritable = false; }, true,
         false},
        {"delete from read-only search results", Cmd::delete_,
         [](CommandContext& c) {
             c.selection = SelectionKind::Files{1};
             c.isFolderWritable = false;
         },
         [](CommandContext& c) { c.isSearching = true; }, false, true},
        {"copy needs a selection", Cmd::copy, nothing, files(3), false, true},
        {"copy while picking", Cmd::copy, files(1), [](CommandContext& c) { c.isPickingFolder = true; }, true, true},
        {"compress in a read-only folder", Cmd::compress, files(1),
         [](CommandContext& c) { c.isFolderWritable = false; }, true, false},
        {"open with one file", Cmd::openWith, files(1), files(2), true, false},
        {"open with a folder", Cmd::openWith, files(1), folder, true, false},
        {"rename one folder", Cmd::rename, files(2), folder, false, true},
        {"rename while picking", Cmd::rename, folder, [](CommandContext& c) { c.isPickingFolder = true; }, true, false},
        {"open in a new tab: a volume", Cmd::openNewTab, files(1),
         [](CommandContext& c) { c.selection = SelectionKind::Volume{}; }, false, true},
        {"open in a new tab: nothing", Cmd::openNewTab, files(1),
         [](CommandContext& c) { c.selection = SelectionKind::None{}; }, false, true},
        {"play", Cmd::play, files(2),
         [](CommandContext& c) {
             c.selectionTypes = {ContentClass::audio, ContentClass::video};
         },
         false, true},
        {"play with a document", Cmd::play, [](CommandContext& c) { c.selectionTypes = {ContentClass::audio}; },
         [](CommandContext& c) { c.selectionTypes.insert(ContentClass::document); }, true, false},
        {"rotate images", Cmd::rotateLeft, files(2),
         [](CommandContext& c) { c.selectionTypes = {ContentClass::image}; }, false, true},
        {"rotate in a read-only folder", Cmd::rotateRight,
         [](CommandContext& c) {
             c.selection = SelectionKind::Files{1};
             c.selectionTypes = {ContentClass::image};
         },
         [](CommandContext& c) { c.isFolderWritable = false; }, true, false},
        {"wallpaper: one image", Cmd::setAsWallpaper,
         [](CommandContext& c) {
             c.selection = SelectionKind::Files{1};
             c.selectionTypes = {ContentClass::image};
         },
         files(2), true, false},
        {"copy contents", Cmd::copyContents, files(1), [](CommandContext& c) { c.selectionIsPlainText = true; }, false,
         true},
        {"put back", Cmd::restoreFromTrash, files(1), [](CommandContext& c) { c.canRestore = true; }, false, true},
        {"empty trash", Cmd::emptyTrash, nothing, [](CommandContext& c) { c.trashHasItems = true; }, false, true},
        {"eject", Cmd::eject, nothing, [](CommandContext& c) { c.ejectableVolume = u"/media/ana/Disk"_qs; }, false,
         true},
        {"add favourite", Cmd::addFavorite, nothing, [](CommandContext& c) { c.isFavorite = true; }, true, false},
        {"remove favourite", Cmd::removeFavorite, nothing, [](CommandContext& c) { c.isFavorite = true; }, false, true},
        {"select all", Cmd::selectAll, nothing, [](CommandContext& c) { c.itemCount = 1; }, false, true},
        {"invert", Cmd::invertSelection, nothing, [](CommandContext& c) { c.itemCount = 4; }, false, true},
        {"select none", Cmd::selectNone, nothing, files(1), false, true},
        {"terminal on This computer", Cmd::openInTerminal, nothing,
         [](CommandContext& c) { c.folder = QString::fromLatin1(ComputerLocation::url); }, true, false},
        {"fit columns", Cmd::fitColumns, nothing, [](CommandContext& c) { c.viewMode = ViewMode::list; }, true, false},
        {"zoom in at the end", Cmd::zoomIn, nothing, [](CommandContext& c) { c.viewMode = zoomScale().back(); }, true,
         false},
        {"zoom out at the start", Cmd::zoomOut, nothing, [](CommandContext& c) { c.viewMode = zoomScale().front(); },
         true, false},
        {"collapse the ribbon", Cmd::collapseRibbon, nothing,
         [](CommandContext& c) { c.settings.commandSurface = CommandSurface::ribbon; }, false, true},
        {"optimize: read-only", Cmd::optimizeFolder, nothing, [](CommandContext& c) { c.isFolderWritable = false; },
         true, false},
        {"optimize: searching", Cmd::optimizeFolderForMusic, nothing, [](CommandContext& c) { c.isSearching = true; },
         true, false},
        {"optimize: picking", Cmd::optimizeFolder, nothing, [](CommandContext& c) { c.isPickingFolder = true; }, true,
         false},
        {"optimize: one selected folder", Cmd::optimizeFolder, files(1), folder, false, true},
        {"optimize: a selected folder in a read-only folder", Cmd::optimizeFolderForVideos, folder,
         [](CommandContext& c) { c.isFolderWritable = false; }, true, true},
        {"refresh is always on", Cmd::refresh, nothing, [](CommandContext& c) { c.isPickingFolder = true; }, true,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CommandContext context = neutral();
        c.base(context);
        EXPECT_EQ(CommandCatalog::isEnabled(c.id, context), c.before);
        c.change(context);
        EXPECT_EQ(CommandCatalog::isEnabled(c.id, context), c.after);
    }
    for (const CommandID id : CommandCatalog::commandsHiddenWhilePickingFolder()) {
        CommandContext context = neutral();
        context.isPickingFolder = true;
        context.selection = SelectionKind::Files{1};
        EXPECT_FALSE(CommandCatalog::isEnabled(id, context)) << qv::rawString(id).toStdString();
    }
}

TEST(CommandCatalogTest, MenuTitlesNameTheStepAndTheFavourite)
{
    const QString en = u"en"_qs;
    CommandContext context = neutral();
    EXPECT_EQ(CommandCatalog::menuTitle(Cmd::undo, context, en), u"Undo"_qs);
    context.undoLabelKey = u"explorer.menu.rename"_qs;
    EXPECT_EQ(CommandCatalog::menuTitle(Cmd::undo, context, en), u"Undo Rename"_qs);
    EXPECT_EQ(CommandCatalog::menuTitle(Cmd::redo, context, en), u"Redo"_qs) << "the redo label is its own";
    context.redoLabelKey = u"explorer.menu.delete"_qs;
    EXPECT_EQ(CommandCatalog::menuTitle(Cmd::redo, context, en), u"Redo Delete"_qs);
    EXPECT_EQ(CommandCatalog::menuTitle(Cmd::redo, context, u"pt-BR"_qs), u"Refazer Excluir"_qs);
    EXPECT_EQ(CommandCatalog::menuTitle(Cmd::addFavorite, context, en), u"Add to Favorites"_qs);
    context.isFavorite = true;
    EXPECT_EQ(CommandCatalog::menuTitle(Cmd::addFavorite, context, en), u"Remove from Favorites"_qs);
    EXPECT_EQ(CommandCatalog::menuTitle(Cmd::copy, context, en), u"Copy"_qs);
}

/// Every command of a tree, heads included.
void collect(const QList<CommandNode>& nodes, QList<CommandID>& out)
{
    for (const CommandNode& node : nodes) {
        if (node.isSeparator())
            continue;
        out.append(node.id);
        collect(node.children, out);
    }
}

TEST(CommandCatalogTest, TheMainMenuIsFileEditAndView)
{
    const auto menu = CommandCatalog::mainMenu(neutral());
    ASSERT_EQ(menu.size(), 3);
    EXPECT_EQ(menu[0].id, Cmd::file);
    EXPECT_EQ(menu[1].id, Cmd::edit);
    EXPECT_EQ(menu[2].id, Cmd::view);
    for (const CommandNode& node : menu)
        EXPECT_TRUE(node.isMenu());
    EXPECT_EQ(menu[0].children[3], CommandNode::menu(Cmd::new_, CommandCatalog::newMenu()));
    EXPECT_EQ(menu[2].children.mid(0, 8), CommandCatalog::viewModes());
    EXPECT_EQ(menu[2].children.last(), CommandNode::command(Cmd::refresh));
    CommandContext other = neutral();
    other.selection = SelectionKind::Files{3};
    other.isPickingFolder = true;
    EXPECT_EQ(CommandCatalog::mainMenu(other), menu) << "the same for every context";
    QList<CommandID> ids;
    collect(menu, ids);
    EXPECT_EQ(QSet<CommandID>(ids.cbegin(), ids.cend()).size(), ids.size()) << "no command twice";
    EXPECT_EQ(CommandCatalog::sortFields().size(), 8);
    EXPECT_TRUE(CommandCatalog::sortFields()[5].isSeparator());
    EXPECT_EQ(CommandCatalog::groupFields().size(), 8);
    EXPECT_TRUE(CommandCatalog::groupFields()[1].isSeparator());
    EXPECT_EQ(CommandCatalog::showMenu().size(), 11);
    EXPECT_EQ(CommandCatalog::dynamicHeads(), (QSet<CommandID>{Cmd::openWith, Cmd::optimizeFolder, Cmd::services,
                                                               Cmd::quickActions, Cmd::moveTo, Cmd::copyTo}));
    EXPECT_NE(CommandNode::command(Cmd::copy), CommandNode::menu(Cmd::copy, {}));
    EXPECT_EQ(CommandNode::separator(), CommandNode::separator());
}

TEST(ContextMenuModelTest, EveryTargetAndCondition)
{
    using Ids = QList<CommandID>;
    using Types = QSet<ContentClass>;
    struct Flags {
        bool clipboard = false;
        bool favorite = false;
        Types types;
        bool restore = false;
        bool trashFolder = false;
        bool plainText = false;
        bool ejectable = false;
    };
    struct Case {
        const char* what;
        MenuTarget target;
        Flags flags;
        Ids items;
    };
    const QStringList one{u"/f/a.txt"_qs};
    const QStringList two{u"/f/a.png"_qs, u"/f/b.png"_qs};
    const Ids fileBase{Cmd::quickLook,    Cmd::cut,      Cmd::copy,      Cmd::createShortcut,
                       Cmd::delete_,      Cmd::compress, Cmd::copyPath,  Cmd::share,
                       Cmd::quickActions, Cmd::services, Cmd::properties};
    const Ids oneFile{Cmd::open,           Cmd::openWith,     Cmd::quickLook, Cmd::cut,       Cmd::copy,
                      Cmd::createShortcut, Cmd::delete_,      Cmd::rename,    Cmd::compress,  Cmd::copyPath,
                      Cmd::share,          Cmd::quickActions, Cmd::services,  Cmd::properties};
    const std::vector<Case> cases{
        {"no files", MenuTarget::file({}), {.clipboard = true}, {}},
        {"several files", MenuTarget::file(two), {}, fileBase},
        {"one file", MenuTarget::file(one), {}, oneFile},
        {"one plain-text file",
         MenuTarget::file(one),
         {.plainText = true},
         Ids{Cmd::open, Cmd::openWith, Cmd::quickLook, Cmd::cut, Cmd::copy, Cmd::createShortcut, Cmd::delete_,
             Cmd::rename, Cmd::compress, Cmd::copyPath, Cmd::copyContents, Cmd::share, Cmd::quickActions, Cmd::services,
             Cmd::properties}},
        {"plain text needs one file", MenuTarget::file(two), {.plainText = true}, fileBase},
        {"restorable files", MenuTarget::file(two), {.restore = true}, Ids{Cmd::restoreFromTrash} + fileBase},
        {"images",
         MenuTarget::file(two),
         {.types = {ContentClass::image}},
         Ids{Cmd::rotateLeft, Cmd::rotateRight, Cmd::quickLook, Cmd::cut, Cmd::copy, Cmd::createShortcut, Cmd::delete_,
             Cmd::compress, Cmd::copyPath, Cmd::share, Cmd::quickActions, Cmd::services, Cmd::properties}},
        {"one image",
         MenuTarget::file(one),
         {.types = {ContentClass::image}},
         Ids{Cmd::open, Cmd::openWith, Cmd::rotateLeft, Cmd::rotateRight, Cmd::setAsWallpaper, Cmd::quickLook, Cmd::cut,
             Cmd::copy, Cmd::createShortcut, Cmd::delete_, Cmd::rename, Cmd::compress, Cmd::copyPath, Cmd::share,
             Cmd::quickActions, Cmd::services, Cmd::properties}},
        {"images and a document",
         MenuTarget::file(two),
         {.types = {ContentClass::image, ContentClass::document}},
         fileBase},
        {"audio and video",
         MenuTarget::file(two),
         {.types = {ContentClass::audio, ContentClass::video}},
         Ids{Cmd::play} + fileBase},
        {"audio and other", MenuTarget::file(two), {.types = {ContentClass::audio, ContentClass::other}}, fileBase},
        {"files ignore the folder flags",
         MenuTarget::file(two),
         {.clipboard = true, .favorite = true, .trashFolder = true, .ejectable = true},
         fileBase},
        {"a folder",
         MenuTarget::folder(u"/f"_qs),
         {},
         Ids{Cmd::open, Cmd::openNewTab, Cmd::openNewWindow, Cmd::openInTerminal, Cmd::quickLook, Cmd::cut, Cmd::copy,
             Cmd::createShortcut, Cmd::delete_, Cmd::rename, Cmd::compress, Cmd::copyPath, Cmd::share, Cmd::addFavorite,
             Cmd::quickActions, Cmd::services, Cmd::optimizeFolder, Cmd::properties}},
        {"a favourite folder with a clipboard, restorable",
         MenuTarget::folder(u"/f"_qs),
         {.clipboard = true, .favorite = true, .restore = true},
         Ids{Cmd::restoreFromTrash, Cmd::open,         Cmd::openNewTab, Cmd::openNewWindow,  Cmd::openInTerminal,
             Cmd::quickLook,        Cmd::cut,          Cmd::copy,       Cmd::paste,          Cmd::createShortcut,
             Cmd::delete_,          Cmd::rename,       Cmd::compress,   Cmd::copyPath,       Cmd::share,
             Cmd::removeFavorite,   Cmd::quickActions, Cmd::services,   Cmd::optimizeFolder, Cmd::properties}},
        {"a volume",
         MenuTarget::volume(u"/media/ana/Disk"_qs),
         {},
         Ids{Cmd::open, Cmd::openNewTab, Cmd::openNewWindow, Cmd::openInTerminal, Cmd::copyPath, Cmd::addFavorite,
             Cmd::properties}},
        {"an ejectable favourite volume",
         MenuTarget::volume(u"/media/ana/Disk"_qs),
         {.clipboard = true, .favorite = true, .ejectable = true},
         Ids{Cmd::open, Cmd::openNewTab, Cmd::openNewWindow, Cmd::openInTerminal, Cmd::eject, Cmd::copyPath,
             Cmd::removeFavorite, Cmd::properties}},
        {"items with a volume",
         MenuTarget::volumes({u"/a"_qs, u"/media/ana/Disk"_qs}),
         {.clipboard = true, .ejectable = true},
         Ids{Cmd::copyPath, Cmd::properties}},
        {"the empty area",
         MenuTarget::emptyArea(u"/f"_qs),
         {},
         Ids{Cmd::view, Cmd::sort, Cmd::groupBy, Cmd::refresh, Cmd::openInTerminal, Cmd::new_, Cmd::optimizeFolder,
             Cmd::properties}},
        {"the empty area of a trash with a clipboard",
         MenuTarget::emptyArea(u"/t"_qs),
         {.clipboard = true, .trashFolder = true},
         Ids{Cmd::view, Cmd::sort, Cmd::groupBy, Cmd::refresh, Cmd::openInTerminal, Cmd::paste, Cmd::new_,
             Cmd::emptyTrash, Cmd::optimizeFolder, Cmd::properties}},
        {"the trash",
         MenuTarget::trash(u"/t"_qs),
         {.clipboard = true, .favorite = true, .restore = true},
         Ids{Cmd::open, Cmd::emptyTrash, Cmd::properties}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Flags& f = c.flags;
        EXPECT_EQ(ContextMenuModel::items(c.target, f.clipboard, f.favorite, f.types, f.restore, f.trashFolder,
                                          f.plainText, f.ejectable),
                  c.items);
    }
    const QList<CommandID>& order = ContextMenuModel::order();
    EXPECT_EQ(order.size(), 34);
    EXPECT_EQ(QSet<CommandID>(order.cbegin(), order.cend()).size(), 34);
    EXPECT_EQ(order.first(), Cmd::restoreFromTrash);
    EXPECT_EQ(order.last(), Cmd::properties);
}

}  // namespace
