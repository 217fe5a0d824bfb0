#pragma once

#include <array>
#include <optional>
#include <string_view>

#include <QHashFunctions>
#include <QList>
#include <QString>

#include "ExplorerCore/CommandID.h"
#include "ExplorerCore/ListingSortOrder.h"
#include "ExplorerCore/ViewMode.h"
#include "QuorvelleCore/Foundation/EnumTable.h"

namespace qv::explorer {

/// How a folder and the folders below it are shown by default; the raw value is the case name.
enum class FolderTemplate { generalItems, documents, pictures, music, videos };

inline size_t qHash(FolderTemplate value, size_t seed = 0)
{
    return ::qHash(int(value), seed);
}

/// What a template sets up: the view mode, the order of the Details columns (by their sort keys) and the sort.
struct FolderPresentation {
    ViewMode viewMode = ViewMode::details;
    QList<SortField> columnOrder;
    ListingSortOrder sort;
    bool operator==(const FolderPresentation&) const = default;
};

/// The template of an optimize-folder-for command; none for every other command.
std::optional<FolderTemplate> folderTemplate(CommandID command);
/// The command that picks the template.
CommandID commandFor(FolderTemplate value);
/// "explorer.folderTemplate." + the case name.
QString titleKey(FolderTemplate value);
FolderPresentation presentation(FolderTemplate value);

}  // namespace qv::explorer

template <>
struct qv::EnumTraits<qv::explorer::FolderTemplate> {
    using T = qv::explorer::FolderTemplate;
    static constexpr std::array<EnumEntry<T, std::string_view>, 5> entries{{
        {T::generalItems, "generalItems"},
        {T::documents, "documents"},
        {T::pictures, "pictures"},
        {T::music, "music"},
        {T::videos, "videos"},
    }};
};
