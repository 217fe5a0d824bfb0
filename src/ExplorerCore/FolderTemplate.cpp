#include "ExplorerCore/FolderTemplate.h"

namespace qv::explorer {

namespace {

constexpr std::array<std::pair<FolderTemplate, CommandID>, 5> kCommands{{
    {FolderTemplate::generalItems, CommandID::optimizeFolderForGeneralItems},
    {FolderTemplate::documents, CommandID::optimizeFolderForDocuments},
    {FolderTemplate::pictures, CommandID::optimizeFolderForPictures},
    {FolderTemplate::music, CommandID::optimizeFolderForMusic},
    {FolderTemplate::videos, CommandID::optimizeFolderForVideos},
}};

}  // namespace

std::optional<FolderTemplate> folderTemplate(CommandID command)
{
    for (const auto& [value, id] : kCommands)
        if (id == command)
            return value;
    return std::nullopt;
}

CommandID commandFor(FolderTemplate value)
{
    for (const auto& [candidate, id] : kCommands)
        if (candidate == value)
            return id;
    return CommandID::optimizeFolderForGeneralItems;
}

QString titleKey(FolderTemplate value)
{
    return QStringLiteral("explorer.folderTemplate.") + rawString(value);
}

FolderPresentation presentation(FolderTemplate value)
{
    FolderPresentation p;
    p.viewMode =
        value == FolderTemplate::pictures || value == FolderTemplate::videos ? ViewMode::largeIcons : ViewMode::details;
    p.columnOrder = value == FolderTemplate::music
                        ? QList<SortField>{SortField::name, SortField::kind, SortField::size, SortField::modified}
                        : QList<SortField>{SortField::name, SortField::modified, SortField::kind, SortField::size};
    p.sort = ListingSortOrder{SortField::name, true};
    return p;
}

}  // namespace qv::explorer
