#include "ExplorerCore/FileEntry.h"

#include <QHashFunctions>
#include <QJsonArray>

namespace qv::explorer {

FileEntry::FileEntry(QString id, QString name, std::optional<QString> displayName, bool isDirectory, bool isPackage,
                     bool isHidden, bool isSymbolicLink, bool isAlias, std::optional<qint64> size,
                     std::optional<WallClock::time_point> created, std::optional<WallClock::time_point> modified,
                     std::optional<QString> contentType, QStringList tags, bool isOnLocalVolume)
    : id(std::move(id)), name(std::move(name)), displayName(displayName ? std::move(*displayName) : this->name),
      isDirectory(isDirectory), isPackage(isPackage), isHidden(isHidden), isSymbolicLink(isSymbolicLink),
      isAlias(isAlias), size(size), created(created), modified(modified), contentType(std::move(contentType)),
      tags(std::move(tags)), isOnLocalVolume(isOnLocalVolume)
{
}

QJsonObject FileEntry::toJson() const
{
    const auto date = [](const std::optional<WallClock::time_point>& t) {
        return t ? QJsonValue(toReferenceSeconds(*t)) : QJsonValue(QJsonValue::Null);
    };
    return QJsonObject{
        {QStringLiteral("id"), id},
        {QStringLiteral("name"), name},
        {QStringLiteral("displayName"), displayName},
        {QStringLiteral("isDirectory"), isDirectory},
        {QStringLiteral("isPackage"), isPackage},
        {QStringLiteral("isHidden"), isHidden},
        {QStringLiteral("isSymbolicLink"), isSymbolicLink},
        {QStringLiteral("isAlias"), isAlias},
        // JSON numbers hold integers exactly up to 2^53; larger sizes travel as text.
        {QStringLiteral("size"), !size ? QJsonValue(QJsonValue::Null)
                                 : (*size < (qint64(1) << 53) && *size > -(qint64(1) << 53))
                                     ? QJsonValue(double(*size))
                                     : QJsonValue(QString::number(*size))},
        {QStringLiteral("created"), date(created)},
        {QStringLiteral("modified"), date(modified)},
        {QStringLiteral("contentType"), contentType ? QJsonValue(*contentType) : QJsonValue(QJsonValue::Null)},
        {QStringLiteral("tags"), QJsonArray::fromStringList(tags)},
        {QStringLiteral("isOnLocalVolume"), isOnLocalVolume},
    };
}

size_t qHash(const FileEntry& e, size_t seed)
{
    QtPrivate::QHashCombine combine;
    const auto optional = [&](size_t s, bool present, auto&& value) {
        s = combine(s, present ? 1 : 0);
        return present ? combine(s, value()) : s;
    };
    size_t h = seed;
    h = combine(h, e.id);
    h = combine(h, e.name);
    h = combine(h, e.displayName);
    for (const bool b : {e.isDirectory, e.isPackage, e.isHidden, e.isSymbolicLink, e.isAlias})
        h = combine(h, b);
    h = optional(h, e.size.has_value(), [&] { return *e.size; });
    h = optional(h, e.created.has_value(), [&] { return qint64(e.created->time_since_epoch().count()); });
    h = optional(h, e.modified.has_value(), [&] { return qint64(e.modified->time_since_epoch().count()); });
    h = optional(h, e.contentType.has_value(), [&] { return *e.contentType; });
    h = combine(h, e.tags.size());
    for (const auto& tag : e.tags)
        h = combine(h, tag);
    return combine(h, e.isOnLocalVolume);
}

}  // namespace qv::explorer
