#include "ExplorerCore/FolderTemplateRecord.h"

#include <QJsonDocument>
#include <QJsonObject>

#include "QuorvelleCore/Foundation/Json.h"

namespace qv::explorer {

QJsonObject FolderTemplateRecord::toJson() const
{
    QJsonObject object;
    if (folderTemplate)
        object.insert(QStringLiteral("template"), rawString(*folderTemplate));
    if (sort)
        object.insert(QStringLiteral("sort"), sort->toJson());
    return object;
}

std::optional<FolderTemplateRecord> FolderTemplateRecord::fromJson(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    FolderTemplateRecord record;
    // Folders carry what any program wrote: a member that cannot be read is skipped without a word.
    if (const auto value = json::decode<FolderTemplate>(object.value(u"template")))
        record.folderTemplate = *value;
    if (const auto sort = ListingSortOrder::fromJson(object.value(u"sort")))
        record.sort = *sort;
    return record;
}

QByteArray FolderTemplateRecord::toBytes() const
{
    return QJsonDocument(toJson()).toJson(QJsonDocument::Compact);
}

std::optional<FolderTemplateRecord> FolderTemplateRecord::fromBytes(const QByteArray& bytes)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return fromJson(document.object());
}

}  // namespace qv::explorer
