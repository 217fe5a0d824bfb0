#include "ExplorerApp/ExplorerWindowController.h"
#include "ExplorerApp/ListViewController.h"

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
    explorer::ExplorerSettings settings = m_settings;
    if (const auto mode = viewModeOf(command))
        settings.defaultViewMode = *mode;
    else if (const auto group = groupFieldOf(command))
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
        return viewModeOf(command) || groupFieldOf(command) || iconStyleOf(command);
    }
}

}  // namespace qv::explorerapp
