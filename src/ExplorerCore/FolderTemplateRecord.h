#pragma once

#include <optional>

#include <QJsonValue>

#include "ExplorerCore/FolderTemplate.h"
#include "ExplorerCore/ListingSortOrder.h"

namespace qv::explorer {

/// What one folder records about itself: {"template": case name, "sort": ListingSortOrder}, each optional. Read
/// leniently and silently: a member that cannot be read counts as absent; anything but an object is no record.
struct FolderTemplateRecord {
    std::optional<FolderTemplate> folderTemplate;
    std::optional<ListingSortOrder> sort;

    bool isEmpty() const { return !folderTemplate && !sort; }
    QJsonObject toJson() const;
    static std::optional<FolderTemplateRecord> fromJson(const QJsonValue& value);
    QByteArray toBytes() const;
    static std::optional<FolderTemplateRecord> fromBytes(const QByteArray& bytes);
    bool operator==(const FolderTemplateRecord&) const = default;
};

}  // namespace qv::explorer
