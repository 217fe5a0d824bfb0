#include "ExplorerCore/CommandCatalog.h"

#include <map>

#include "ExplorerCore/DriveListing.h"
#include "QuorvelleCore/Foundation/L.h"

namespace qv::explorer {

namespace {

using C = CommandID;
using K = KeyCode;

struct Row {
    CommandID id;
    const char* symbol;
    std::optional<CommandShortcut> shortcut;
    CommandKind kind;
};

CommandShortcut primary(KeyCode key, bool shift = false)
{
    return CommandShortcut{key, true, shift, false, false};
}

CommandShortcut plain(KeyCode key, bool shift = false, bool option = false, bool command = false)
{
    return CommandShortcut{key, false, shift, option, command};
}

std::vector<Row> rows()
{
    const auto radio = [](const char* group) { return CommandKind::radio(QString::fromLatin1(group)); };
    const CommandKind push = CommandKind::push();
    const CommandKind toggle = CommandKind::toggle();
    const std::nullopt_t none = std::nullopt;
    return {
        {C::open, "folder", none, push},
        {C::openWith, "square.grid.2x2", none, push},
        {C::openNewTab, "plus.square.on.square", none, push},
        {C::openNewWindow, "macwindow.badge.plus", none, push},
        {C::openInTerminal, "terminal", none, push},
        {C::quickLook, "eye", none, push},
        {C::cut, "scissors", primary(K::x), push},
        {C::copy, "doc.on.doc", primary(K::c), push},
        {C::paste, "doc.on.clipboard", primary(K::v), push},
        {C::copyPath, "link", none, push},
        {C::copyContents, "doc.plaintext", none, push},
        {C::undo, "arrow.uturn.backward", primary(K::z), push},
        {C::redo, "arrow.uturn.forward", primary(K::y), push},
        {C::createShortcut, "arrowshape.turn.up.right", none, push},
        {C::delete_, "trash", plain(K::forwardDelete), push},
        {C::deletePermanently, "trash.slash", plain(K::forwardDelete, true), push},
        {C::rename, "pencil", plain(K::f2), push},
        {C::compress, "archivebox", none, push},
        {C::restoreFromTrash, "arrow.uturn.left.circle", none, push},
        {C::new_, "plus.circle", none, push},
        {C::newFolder, "folder.badge.plus", primary(K::n, true), push},
        {C::newShortcut, "arrowshape.turn.up.right.circle", none, push},
        {C::newTextDocument, "doc.badge.plus", none, push},
        {C::newImage, "photo", none, push},
        {C::selectAll, "checkmark.circle", primary(K::a), push},
        {C::selectNone, "circle", none, push},
        {C::invertSelection, "circle.lefthalf.filled", none, push},
        {C::play, "play.circle", none, push},
        {C::rotateLeft, "rotate.left", none, push},
        {C::rotateRight, "rotate.right", none, push},
        {C::setAsWallpaper, "photo.on.rectangle", none, push},
        {C::properties, "info.circle", plain(K::enter, false, true), push},
        {C::share, "square.and.arrow.up", none, push},
        {C::refresh, "arrow.clockwise", plain(K::f5), push},
        {C::eject, "eject", none, push},
        {C::emptyTrash, "trash.circle", none, push},
        {C::addFavorite, "star", none, push},
        {C::removeFavorite, "star.slash", none, push},
        {C::sort, "arrow.up.arrow.down", none, push},
        {C::sortByName, "", none, radio("sortField")},
        {C::sortByModified, "", none, radio("sortField")},
        {C::sortByCreated, "", none, radio("sortField")},
        {C::sortByKind, "", none, radio("sortField")},
        {C::sortBySize, "", none, radio("sortField")},
        {C::sortAscending, "arrow.up", none, radio("sortDirection")},
        {C::sortDescending, "arrow.down", none, radio("sortDirection")},
        {C::groupBy, "rectangle.3.group", none, push},
        {C::groupByNone, "", none, radio("groupField")},
        {C::groupByName, "", none, radio("groupField")},
        {C::groupByCreated, "", none, radio("groupField")},
        {C::groupByModified, "", none, radio("groupField")},
        {C::groupByKind, "", none, radio("groupField")},
        {C::groupBySize, "", none, radio("groupField")},
        {C::groupByTags, "", none, radio("groupField")},
        {C::view, "square.grid.2x2", none, push},
        {C::viewSmallIcons, "square.grid.4x3.fill", none, radio("viewMode")},
        {C::viewMediumIcons, "square.grid.3x3", none, radio("viewMode")},
        {C::viewLargeIcons, "square.grid.2x2", none, radio("viewMode")},
        {C::viewExtraLargeIcons, "square", none, radio("viewMode")},
        {C::viewList, "list.bullet", none, radio("viewMode")},
        {C::viewDetails, "list.bullet.rectangle", none, radio("viewMode")},
        {C::viewTiles, "rectangle.grid.1x2", none, radio("viewMode")},
        {C::viewContent, "text.below.photo", none, radio("viewMode")},
        {C::zoomIn, "plus.magnifyingglass", primary(K::equal), push},
        {C::zoomOut, "minus.magnifyingglass", primary(K::minus), push},
        {C::iconStyle, "photo.on.rectangle.angled", none, push},
        {C::iconStyleGeneric, "", none, radio("iconStyle")},
        {C::iconStyleByType, "", none, radio("iconStyle")},
        {C::iconStyleThumbnail, "", none, radio("iconStyle")},
        {C::showSubmenu, "eye", none, push},
        {C::showNavigationPane, "sidebar.left", none, toggle},
        {C::showPreviewPane, "sidebar.right", none, toggle},
        {C::showPreviewDetails, "info.square", none, toggle},
        {C::showExtensions, "doc.text", none, toggle},
        {C::showCheckboxes, "checkmark.square", none, toggle},
        {C::showStatusBar, "rectangle.bottomthird.inset.filled", none, toggle},
        {C::showTooltips, "text.bubble", none, toggle},
        {C::showHidden, "eye.slash", primary(K::period, true), toggle},
        {C::showSystemItems, "gearshape", none, toggle},
        {C::fitColumns, "arrow.left.and.right", none, push},
        {C::back, "chevron.left", plain(K::left, false, true), push},
        {C::forward, "chevron.right", plain(K::right, false, true), push},
        {C::up, "arrow.up", plain(K::up, false, false, true), push},
        {C::find, "magnifyingglass", primary(K::f), push},
        {C::newWindow, "macwindow", primary(K::n), push},
        {C::newTab, "plus.square", primary(K::t), push},
        {C::closeTab, "xmark.square", primary(K::w), push},
        {C::closeWindow, "xmark", none, push},
        {C::options, "gearshape", none, push},
        {C::collapseRibbon, "chevron.up", primary(K::f1), toggle},
        {C::optimizeFolder, "wand.and.stars", none, push},
        {C::optimizeFolderForGeneralItems, "", none, radio("folderTemplate")},
        {C::optimizeFolderForDocuments, "", none, radio("folderTemplate")},
        {C::optimizeFolderForPictures, "", none, radio("folderTemplate")},
        {C::optimizeFolderForMusic, "", none, radio("folderTemplate")},
        {C::optimizeFolderForVideos, "", none, radio("folderTemplate")},
        {C::services, "gearshape.2", none, push},
        {C::quickActions, "bolt", none, push},
        {C::moveTo, "folder", none, push},
        {C::copyTo, "doc.on.doc", none, push},
        {C::recents, "clock", none, push},
        {C::file, "", none, push},
        {C::edit, "", none, push},
        {C::media, "play.rectangle", none, push},
        {C::more, "ellipsis.circle", none, push},
    };
}

const std::vector<CommandDescriptor>& table()
{
    static const std::vector<CommandDescriptor> descriptors = [] {
        std::vector<CommandDescriptor> out(qv::allCases<CommandID>().size());
        for (const Row& row : rows())
            out[size_t(row.id)] = CommandDescriptor{row.id, QStringLiteral("explorer.menu.") + rawString(row.id),
                                                    QString::fromLatin1(row.symbol), row.shortcut, row.kind};
        return out;
    }();
    return descriptors;
}

const std::map<CommandID, ViewMode>& viewCommands()
{
    static const std::map<CommandID, ViewMode> map{
        {C::viewSmallIcons, ViewMode::smallIcons},
        {C::viewMediumIcons, ViewMode::mediumIcons},
        {C::viewLargeIcons, ViewMode::largeIcons},
        {C::viewExtraLargeIcons, ViewMode::extraLargeIcons},
        {C::viewList, ViewMode::list},
        {C::viewDetails, ViewMode::details},
        {C::viewTiles, ViewMode::tiles},
        {C::viewContent, ViewMode::content},
    };
    return map;
}

const std::map<CommandID, SortField>& sortCommands()
{
    static const std::map<CommandID, SortField> map{
        {C::sortByName, SortField::name},       {C::sortByModified, SortField::modified},
        {C::sortByCreated, SortField::created}, {C::sortByKind, SortField::kind},
        {C::sortBySize, SortField::size},
    };
    return map;
}

const std::map<CommandID, GroupField>& groupCommands()
{
    static const std::map<CommandID, GroupField> map{
        {C::groupByNone, GroupField::none},       {C::groupByName, GroupField::name},
        {C::groupByCreated, GroupField::created}, {C::groupByModified, GroupField::modified},
        {C::groupByKind, GroupField::kind},       {C::groupBySize, GroupField::size},
        {C::groupByTags, GroupField::tags},
    };
    return map;
}

const std::map<CommandID, IconStyle>& iconStyleCommands()
{
    static const std::map<CommandID, IconStyle> map{
        {C::iconStyleGeneric, IconStyle::generic},
        {C::iconStyleByType, IconStyle::byType},
        {C::iconStyleThumbnail, IconStyle::thumbnail},
    };
    return map;
}

/// The settings a toggle command shows, in the order of the commands.
std::optional<bool> toggleValue(CommandID id, const ExplorerSettings& s)
{
    switch (id) {
    case C::showNavigationPane:
        return s.showsTree;
    case C::showPreviewPane:
        return s.showsPreview;
    case C::showPreviewDetails:
        return s.showsPreviewDetails;
    case C::showExtensions:
        return s.showsExtensions;
    case C::showCheckboxes:
        return s.usesCheckboxes;
    case C::showStatusBar:
        return s.showsStatusBar;
    case C::showTooltips:
        return s.showsTooltips;
    case C::showHidden:
        return s.filter.showsHidden;
    case C::showSystemItems:
        return s.filter.showsSystem;
    case C::collapseRibbon:
        return s.ribbonCollapsed;
    default:
        return std::nullopt;
    }
}

QList<CommandNode> commands(std::initializer_list<CommandID> ids)
{
    QList<CommandNode> out;
    for (const CommandID id : ids)
        out.append(CommandNode::command(id));
    return out;
}

template <class T>
const T* alternative(const SelectionKind::Value& selection)
{
    return std::get_if<T>(&selection);
}

bool hasSelection(const CommandContext& c)
{
    return !alternative<SelectionKind::None>(c.selection);
}

bool isOneFile(const CommandContext& c)
{
    const auto* files = alternative<SelectionKind::Files>(c.selection);
    return files && files->count == 1;
}

bool isOneFolder(const CommandContext& c)
{
    return alternative<SelectionKind::Folder>(c.selection) != nullptr;
}

bool isOneVolume(const CommandContext& c)
{
    return alternative<SelectionKind::Volume>(c.selection) != nullptr;
}

bool isOnlyImages(const QSet<ContentClass>& types)
{
    return types == QSet<ContentClass>{ContentClass::image};
}

bool isOnlyAudioOrVideo(const QSet<ContentClass>& types)
{
    if (types.isEmpty())
        return false;
    for (const ContentClass t : types)
        if (t != ContentClass::audio && t != ContentClass::video)
            return false;
    return true;
}

bool writesIntoFolder(CommandID id)
{
    return id == C::paste || id == C::new_ || id == C::newFolder || id == C::newShortcut || id == C::newTextDocument
           || id == C::newImage || id == C::compress;
}

bool changesSelectedItems(CommandID id)
{
    return id == C::cut || id == C::delete_ || id == C::deletePermanently || id == C::rename || id == C::rotateLeft
           || id == C::rotateRight;
}

bool needsSelection(CommandID id)
{
    static const QSet<CommandID> set{C::open,     C::quickLook,      C::cut,        C::copy,
                                     C::copyPath, C::createShortcut, C::delete_,    C::deletePermanently,
                                     C::compress, C::share,          C::selectNone, C::moveTo,
                                     C::copyTo,   C::quickActions,   C::services};
    return set.contains(id);
}

}  // namespace

const CommandDescriptor& CommandCatalog::descriptor(CommandID id)
{
    return table()[size_t(id)];
}

QList<CommandShortcut::Binding> CommandCatalog::bindings(CommandID id, const ShortcutPolicy& policy)
{
    const auto& shortcut = descriptor(id).shortcut;
    if (!shortcut)
        return {};
    using M = ModifierCombo;
    QList<CommandShortcut::Binding> candidates;
    if (id == C::redo) {
        const CommandShortcut::Binding shiftZ{K::z, policy.primary | M::shift};
        // Under the command key, redo is shift-command-Z, as everywhere there.
        candidates.append(policy.primary.contains(M::command) ? shiftZ : shortcut->binding(policy.primary));
        candidates.append(shiftZ);
        if (policy.grantsCommandTwin(QStringLiteral("z"), M::shift))
            candidates.append({K::z, M::command | M::shift});
    } else {
        candidates.append(shortcut->binding(policy.primary));
        if (shortcut->primary && policy.grantsCommandTwin(shortcut->keyCharacter(), shortcut->extra()))
            candidates.append({shortcut->key, shortcut->extra() | M::command});
    }
    if (id == C::showHidden)
        candidates.append({K::period, M::command | M::shift});
    QList<CommandShortcut::Binding> kept;
    for (const auto& candidate : std::as_const(candidates))
        if (!kept.contains(candidate))
            kept.append(candidate);
    return kept;
}

QString CommandCatalog::menuTitle(CommandID id, const CommandContext& context, const std::optional<QString>& language)
{
    const auto label = id == C::undo ? context.undoLabelKey : id == C::redo ? context.redoLabelKey : std::nullopt;
    if (label) {
        const QString key =
            id == C::undo ? QStringLiteral("explorer.menu.undoNamed") : QStringLiteral("explorer.menu.redoNamed");
        return L::string(key, language).arg(L::string(*label, language));
    }
    if (id == C::addFavorite && context.isFavorite)
        return L::string(descriptor(C::removeFavorite).titleKey, language);
    return L::string(descriptor(id).titleKey, language);
}

CommandState CommandCatalog::state(CommandID id, const CommandContext& context)
{
    const auto on = [](bool value) { return value ? CommandState::on : CommandState::off; };
    if (const auto it = viewCommands().find(id); it != viewCommands().end())
        return on(it->second == context.viewMode);
    if (const auto it = sortCommands().find(id); it != sortCommands().end())
        return on(it->second == context.sort.field);
    if (id == C::sortAscending || id == C::sortDescending)
        return on(context.sort.ascending == (id == C::sortAscending));
    if (const auto it = groupCommands().find(id); it != groupCommands().end())
        return on(it->second == context.groupField);
    if (const auto it = iconStyleCommands().find(id); it != iconStyleCommands().end())
        return on(it->second == context.settings.iconStyle);
    if (const auto value = folderTemplate(id))
        return on(context.folderTemplate == value);
    if (const auto value = toggleValue(id, context.settings))
        return on(*value);
    return CommandState::off;
}

bool CommandCatalog::isEnabled(CommandID id, const CommandContext& c)
{
    if (c.isPickingFolder && commandsHiddenWhilePickingFolder().contains(id))
        return false;
    if (writesIntoFolder(id) && (!c.isFolderWritable || c.isSearching || c.isInTrash))
        return false;
    if (id == C::paste && !c.clipboardHasContent)
        return false;
    if (changesSelectedItems(id) && !c.isFolderWritable && !c.isSearching)
        return false;
    if (needsSelection(id) && !hasSelection(c))
        return false;
    switch (id) {
    case C::undo:
        return c.canUndo;
    case C::redo:
        return c.canRedo;
    case C::back:
        return c.canGoBack;
    case C::forward:
        return c.canGoForward;
    case C::up:
        return c.canGoUp;
    case C::openWith:
        return isOneFile(c);
    case C::rename:
        return isOneFile(c) || isOneFolder(c);
    case C::setAsWallpaper:
        return isOneFile(c) && isOnlyImages(c.selectionTypes);
    case C::openNewTab:
    case C::openNewWindow:
        return isOneFolder(c) || isOneVolume(c) || !hasSelection(c);
    case C::play:
        return isOnlyAudioOrVideo(c.selectionTypes);
    case C::rotateLeft:
    case C::rotateRight:
        return isOnlyImages(c.selectionTypes);
    case C::copyContents:
        return c.selectionIsPlainText;
    case C::restoreFromTrash:
        return c.canRestore;
    case C::emptyTrash:
        return c.trashHasItems;
    case C::eject:
        return c.ejectableVolume.has_value();
    case C::addFavorite:
        return !c.isFavorite;
    case C::removeFavorite:
        return c.isFavorite;
    case C::selectAll:
    case C::invertSelection:
        return c.itemCount > 0;
    case C::openInTerminal:
        return !ComputerLocation::isComputer(c.folder);
    case C::fitColumns:
        return c.viewMode == ViewMode::details;
    case C::zoomIn:
        return explorer::zoomIn(c.viewMode) != c.viewMode;
    case C::zoomOut:
        return explorer::zoomOut(c.viewMode) != c.viewMode;
    case C::collapseRibbon:
        return c.settings.commandSurface == CommandSurface::ribbon;
    case C::optimizeFolder:
    case C::optimizeFolderForGeneralItems:
    case C::optimizeFolderForDocuments:
    case C::optimizeFolderForPictures:
    case C::optimizeFolderForMusic:
    case C::optimizeFolderForVideos:
        if (hasSelection(c))
            return isOneFolder(c);
        return c.isFolderWritable && !c.isSearching && !c.isPickingFolder;
    default:
        return true;
    }
}

QList<CommandNode> CommandCatalog::viewModes()
{
    return commands({C::viewSmallIcons, C::viewMediumIcons, C::viewLargeIcons, C::viewExtraLargeIcons, C::viewList,
                     C::viewDetails, C::viewTiles, C::viewContent});
}

QList<CommandNode> CommandCatalog::sortFields()
{
    return commands({C::sortByName, C::sortByModified, C::sortByCreated, C::sortByKind, C::sortBySize})
           + QList<CommandNode>{CommandNode::separator()} + commands({C::sortAscending, C::sortDescending});
}

QList<CommandNode> CommandCatalog::groupFields()
{
    return QList<CommandNode>{CommandNode::command(C::groupByNone), CommandNode::separator()}
           + commands(
               {C::groupByName, C::groupByCreated, C::groupByModified, C::groupByKind, C::groupBySize, C::groupByTags});
}

QList<CommandNode> CommandCatalog::iconStyles()
{
    return commands({C::iconStyleGeneric, C::iconStyleByType, C::iconStyleThumbnail});
}

QList<CommandNode> CommandCatalog::showMenu()
{
    const CommandNode separator = CommandNode::separator();
    return commands({C::showNavigationPane, C::showPreviewPane, C::showPreviewDetails}) + QList{separator}
           + commands({C::showCheckboxes, C::showExtensions, C::showHidden, C::showSystemItems}) + QList{separator}
           + commands({C::showStatusBar, C::showTooltips});
}

QList<CommandNode> CommandCatalog::newMenu()
{
    return commands({C::newFolder, C::newShortcut, C::newTextDocument, C::newImage});
}

QList<CommandNode> CommandCatalog::mainMenu(const CommandContext&)
{
    const CommandNode separator = CommandNode::separator();
    const auto c = [](CommandID id) { return CommandNode::command(id); };
    const QList<CommandNode> file{
        c(C::newWindow),
        c(C::newTab),
        separator,
        CommandNode::menu(C::new_, newMenu()),
        separator,
        c(C::open),
        c(C::openWith),
        c(C::openNewTab),
        c(C::openNewWindow),
        c(C::openInTerminal),
        c(C::quickLook),
        separator,
        c(C::createShortcut),
        c(C::compress),
        c(C::rename),
        CommandNode::menu(C::media, commands({C::play, C::rotateLeft, C::rotateRight, C::setAsWallpaper})),
        separator,
        c(C::delete_),
        c(C::deletePermanently),
        c(C::restoreFromTrash),
        c(C::emptyTrash),
        separator,
        c(C::addFavorite),
        c(C::properties),
        separator,
        c(C::closeTab),
        c(C::closeWindow),
    };
    const QList<CommandNode> edit{
        c(C::undo),   c(C::redo),     separator,          c(C::cut),        c(C::copy),
        c(C::paste),  c(C::copyPath), c(C::copyContents), separator,        c(C::moveTo),
        c(C::copyTo), separator,      c(C::selectAll),    c(C::selectNone), c(C::invertSelection),
        separator,    c(C::find),
    };
    const QList<CommandNode> view = viewModes()
                                    + QList<CommandNode>{
                                        separator,
                                        c(C::zoomIn),
                                        c(C::zoomOut),
                                        separator,
                                        CommandNode::menu(C::sort, sortFields()),
                                        CommandNode::menu(C::groupBy, groupFields()),
                                        CommandNode::menu(C::iconStyle, iconStyles()),
                                        c(C::optimizeFolder),
                                        separator,
                                        CommandNode::menu(C::showSubmenu, showMenu()),
                                        c(C::fitColumns),
                                        separator,
                                        c(C::back),
                                        c(C::forward),
                                        c(C::up),
                                        c(C::refresh),
                                    };
    return {CommandNode::menu(C::file, file), CommandNode::menu(C::edit, edit), CommandNode::menu(C::view, view)};
}

QList<CommandNode> CommandCatalog::commandBar(const CommandContext&)
{
    const CommandNode separator = CommandNode::separator();
    return QList<CommandNode>{CommandNode::menu(C::new_, newMenu())}
           + commands({C::cut, C::copy, C::paste, C::rename, C::share, C::delete_})
           + QList<CommandNode>{
               separator,
               CommandNode::menu(C::sort, sortFields()),
               CommandNode::menu(C::view,
                                 viewModes() + QList{separator, CommandNode::menu(C::showSubmenu, showMenu())}),
               CommandNode::menu(C::more, commands({C::selectAll, C::selectNone, C::invertSelection})
                                              + QList{separator, CommandNode::command(C::properties), separator,
                                                      CommandNode::command(C::options)}),
           };
}

QList<RibbonTab> CommandCatalog::ribbon(const CommandContext&)
{
    using G = RibbonGroupID;
    using S = RibbonButtonSize;
    const CommandNode separator = CommandNode::separator();
    const auto body = [](QList<RibbonGroup> groups) { return RibbonTabBody::ofGroups(std::move(groups)); };
    return {
        RibbonTab{RibbonTabID::file,
                  RibbonTabBody::ofMenu(commands({C::newWindow, C::newTab}) + QList{separator} + commands({C::recents})
                                        + QList{separator} + commands({C::options, C::closeWindow}))},
        RibbonTab{
            RibbonTabID::home,
            body({
                {G::clipboard,
                 commands({C::copy, C::paste}) + QList{separator} + commands({C::cut, C::copyPath, C::addFavorite}),
                 S::large, true},
                {G::organize, commands({C::moveTo, C::copyTo, C::delete_, C::rename}), S::large, true},
                {G::new_, {CommandNode::command(C::newFolder), CommandNode::menu(C::new_, newMenu())}, S::large, true},
                {G::open, commands({C::properties, C::open}), S::large, true},
                {G::select, commands({C::selectAll, C::selectNone, C::invertSelection}), S::small, true},
            })},
        RibbonTab{RibbonTabID::share, body({{G::send, commands({C::share, C::compress}), S::large, true}})},
        RibbonTab{RibbonTabID::view,
                  body({
                      {G::panes, commands({C::showNavigationPane, C::showPreviewPane}), S::large, true},
                      {G::layout, viewModes(), S::small, true},
                      {G::currentView,
                       {CommandNode::menu(C::sort, sortFields()), CommandNode::menu(C::groupBy, groupFields()),
                        CommandNode::command(C::fitColumns)},
                       S::large,
                       true},
                      {G::showHide, commands({C::showCheckboxes, C::showExtensions, C::showHidden, C::showSystemItems}),
                       S::small, true},
                      {G::options, commands({C::options}), S::large, false},
                  })},
        RibbonTab{RibbonTabID::drive, body({{G::driveMedia, commands({C::eject}), S::large, true}})},
    };
}

bool CommandCatalog::isTabVisible(RibbonTabID tab, const CommandContext& context)
{
    if (tab != RibbonTabID::drive)
        return true;
    return context.ejectableVolume.has_value() && !context.isPickingFolder;
}

const QSet<CommandID>& CommandCatalog::dynamicHeads()
{
    static const QSet<CommandID> set{C::openWith,     C::optimizeFolder, C::services,
                                     C::quickActions, C::moveTo,         C::copyTo};
    return set;
}

const QSet<CommandID>& CommandCatalog::commandsHiddenWhilePickingFolder()
{
    static const QSet<CommandID> set{
        C::openNewTab,
        C::openNewWindow,
        C::eject,
        C::services,
        C::quickActions,
        C::cut,
        C::paste,
        C::undo,
        C::redo,
        C::moveTo,
        C::copyTo,
        C::createShortcut,
        C::delete_,
        C::deletePermanently,
        C::rename,
        C::compress,
        C::emptyTrash,
        C::restoreFromTrash,
        C::new_,
        C::newFolder,
        C::newShortcut,
        C::newTextDocument,
        C::newImage,
        C::newWindow,
        C::newTab,
        C::media,
        C::rotateLeft,
        C::rotateRight,
        C::setAsWallpaper,
        C::optimizeFolder,
        C::optimizeFolderForGeneralItems,
        C::optimizeFolderForDocuments,
        C::optimizeFolderForPictures,
        C::optimizeFolderForMusic,
        C::optimizeFolderForVideos,
    };
    return set;
}

}  // namespace qv::explorer
