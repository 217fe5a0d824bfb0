#include <QMenu>

#include "ExplorerApp/CommandActions.h"
#include "ExplorerApp/CommandMenus.h"
#include "ExplorerApp/ExplorerDialogs.h"
#include "ExplorerApp/ExplorerWindowController.h"
#include "ExplorerApp/ListViewController.h"
#include "ExplorerApp/OperationReportRow.h"
#include "ExplorerApp/PasteboardMirror.h"
#include "ExplorerCore/CommandCatalog.h"
#include "ExplorerCore/DriveListing.h"
#include "ExplorerCore/FolderTemplateStore.h"
#include "ExplorerCore/OperationError.h"
#include "QuorvelleCore/Foundation/L.h"

namespace qv::explorerapp {

using explorer::CommandID;

namespace {

std::optional<explorer::ViewMode> viewModeOf(CommandID command)
{
    using explorer::ViewMode;
    switch (command) {
    case CommandID::viewSmallIcons:
        return ViewMode::smallIcons;
    case CommandID::viewMediumIcons:
        return ViewMode::mediumIcons;
    case CommandID::viewLargeIcons:
        return ViewMode::largeIcons;
    case CommandID::viewExtraLargeIcons:
        return ViewMode::extraLargeIcons;
    case CommandID::viewList:
        return ViewMode::list;
    case CommandID::viewDetails:
        return ViewMode::details;
    case CommandID::viewTiles:
        return ViewMode::tiles;
    case CommandID::viewContent:
        return ViewMode::content;
    default:
        return std::nullopt;
    }
}

std::optional<explorer::SortField> sortFieldOf(CommandID command)
{
    using explorer::SortField;
    switch (command) {
    case CommandID::sortByName:
        return SortField::name;
    case CommandID::sortByModified:
        return SortField::modified;
    case CommandID::sortByCreated:
        return SortField::created;
    case CommandID::sortByKind:
        return SortField::kind;
    case CommandID::sortBySize:
        return SortField::size;
    default:
        return std::nullopt;
    }
}

std::optional<explorer::GroupField> groupFieldOf(CommandID command)
{
    using explorer::GroupField;
    switch (command) {
    case CommandID::groupByNone:
        return GroupField::none;
    case CommandID::groupByName:
        return GroupField::name;
    case CommandID::groupByCreated:
        return GroupField::created;
    case CommandID::groupByModified:
        return GroupField::modified;
    case CommandID::groupByKind:
        return GroupField::kind;
    case CommandID::groupBySize:
        return GroupField::size;
    case CommandID::groupByTags:
        return GroupField::tags;
    default:
        return std::nullopt;
    }
}

std::optional<explorer::IconStyle> iconStyleOf(CommandID command)
{
    using explorer::IconStyle;
    switch (command) {
    case CommandID::iconStyleGeneric:
        return IconStyle::generic;
    case CommandID::iconStyleByType:
        return IconStyle::byType;
    case CommandID::iconStyleThumbnail:
        return IconStyle::thumbnail;
    default:
        return std::nullopt;
    }
}

}  // namespace

bool ExplorerWindowController::performPresentation(CommandID command)
{
    // How items are shown is a setting of every window; how they are sorted and filtered is the listing's.
    if (const auto mode = viewModeOf(command)) {
        setViewMode(*mode);
        return true;
    }
    explorer::ExplorerSettings settings = m_settings;
    if (const auto group = groupFieldOf(command))
        settings.groupField = *group;
    else if (const auto style = iconStyleOf(command))
        settings.iconStyle = *style;
    else if (command == CommandID::showExtensions)
        settings.showsExtensions = !settings.showsExtensions;
    else if (command == CommandID::showCheckboxes)
        settings.usesCheckboxes = !settings.usesCheckboxes;
    else if (command == CommandID::showTooltips)
        settings.showsTooltips = !settings.showsTooltips;
    if (!(settings == m_settings)) {
        commit(settings);
        return true;
    }
    if (const auto field = sortFieldOf(command)) {
        m_list->sortBy(*field);
        return true;
    }
    switch (command) {
    case CommandID::sortAscending:
    case CommandID::sortDescending:
        m_list->sortAscending(command == CommandID::sortAscending);
        return true;
    case CommandID::showHidden:
        m_list->toggleFilter(ListViewController::FilterFlag::showsHidden);
        return true;
    case CommandID::showSystemItems:
        m_list->toggleFilter(ListViewController::FilterFlag::showsSystem);
        return true;
    case CommandID::fitColumns:
        m_list->fitColumns();
        return true;
    default:
        // A choice already in force (a view mode chosen again) is taken and changes nothing.
        return groupFieldOf(command) || iconStyleOf(command);
    }
}

explorer::ViewMode ExplorerWindowController::currentViewMode() const
{
    if (m_windowViewMode)
        return *m_windowViewMode;
    if (!m_folderTemplate)
        return m_settings.defaultViewMode;
    return explorer::presentation(m_folderTemplate->folderTemplate).viewMode;
}

explorer::ListingSortOrder ExplorerWindowController::currentSort() const
{
    if (m_folderSort)
        return *m_folderSort;
    if (!m_folderTemplate)
        return m_settings.defaultSort;
    return m_folderTemplate->sort.value_or(explorer::presentation(m_folderTemplate->folderTemplate).sort);
}

void ExplorerWindowController::setViewMode(explorer::ViewMode mode)
{
    if (!m_folderTemplate) {
        if (m_settings.defaultViewMode == mode)
            return;
        explorer::ExplorerSettings settings = m_settings;
        settings.defaultViewMode = mode;
        commit(settings);
        return;
    }
    // A template's folder keeps its own look: the choice stays in this window and is never stored.
    if (currentViewMode() == mode)
        return;
    m_windowViewMode = mode;
    applyPresentation();
    updateCommandContext();
}

void ExplorerWindowController::applyPresentation()
{
    explorer::ExplorerSettings presentation = m_settings;
    presentation.defaultViewMode = currentViewMode();
    m_list->applyPresentation(presentation);
    // An equal sort would only present the listing again.
    if (m_list->isSearching() || m_list->sort() == currentSort())
        return;
    m_list->applySort(currentSort());
}

void ExplorerWindowController::sortDidChange(explorer::ListingSortOrder sort)
{
    if (m_list->isSearching())
        return;
    const QString folder = m_navigation.current();
    if ((!m_folderSort && !m_folderTemplate) || explorer::ComputerLocation::isComputer(folder)) {
        if (m_settings.defaultSort == sort)
            return;
        explorer::ExplorerSettings settings = m_settings;
        settings.defaultSort = sort;
        commit(settings);
        return;
    }
    if (const auto stored = m_templates->setSort(sort, folder); !stored) {
        (void)showError(L::string(messageKey(explorer::mapped(stored.error()))));
        return;
    }
    // A lookup started before this write would bring the older sort back.
    ++m_templateRefreshSerial;
    m_folderSort = m_templates->sortAt(folder);
    m_folderTemplate = m_templates->resolve(folder);
    updateCommandContext();
}

QHash<CommandID, QMenu*> ExplorerWindowController::presentationSubmenus()
{
    const explorer::CommandContext context = currentContext();
    QHash<CommandID, QMenu*> menus;
    const std::pair<CommandID, QList<explorer::CommandNode>> parts[] = {
        {CommandID::view, explorer::CommandCatalog::viewModes()},
        {CommandID::sort, explorer::CommandCatalog::sortFields()},
        {CommandID::groupBy, explorer::CommandCatalog::groupFields()},
    };
    for (const auto& [key, nodes] : parts) {
        QMenu* menu = CommandMenus::make(nodes, *m_actions, nullptr);
        CommandMenus::refresh(menu, context);
        menus.insert(key, menu);
    }
    return menus;
}

explorer::CommandContext ExplorerWindowController::currentContext()
{
    // Another program's copy since the last context changes what Paste offers: the context is made again first.
    if (m_pasteboard->changeCount() != m_pasteboardChangeCount || !m_actions->context()) {
        m_pasteboardChangeCount = m_pasteboard->changeCount();
        m_pasteboard->refresh();
        updateCommandContext();
    }
    return m_actions->context().value_or(explorer::CommandContext::neutral(m_navigation.current()));
}

QCoro::Task<> ExplorerWindowController::showError(QString message)
{
    co_await m_services.dialogs->showError(m_window.data(), message);
}

}  // namespace qv::explorerapp
