#pragma once

#include <optional>

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include "QuorvelleCore/Foundation/Time.h"

namespace qv::explorer {

/// One item as the file system reported it when the record was made. `id` is the item's normalized absolute
/// path and its identity: two records of one item taken before and after a change share `id` and differ as
/// values. Texts compare exactly, code unit by code unit, since Linux names are bytes.
struct FileEntry {
    QString id;
    QString name;
    QString displayName;
    bool isDirectory = false;
    bool isPackage = false;
    bool isHidden = false;
    bool isSymbolicLink = false;
    bool isAlias = false;
    std::optional<qint64> size;
    std::optional<WallClock::time_point> created;
    std::optional<WallClock::time_point> modified;
    std::optional<QString> contentType;
    QStringList tags;
    bool isOnLocalVolume = true;

    FileEntry() = default;
    /// The fourteen fields in order; without a display name the name is shown.
    FileEntry(QString id, QString name, std::optional<QString> displayName, bool isDirectory, bool isPackage,
              bool isHidden, bool isSymbolicLink, bool isAlias, std::optional<qint64> size,
              std::optional<WallClock::time_point> created, std::optional<WallClock::time_point> modified,
              std::optional<QString> contentType, QStringList tags, bool isOnLocalVolume);

    bool operator==(const FileEntry&) const = default;

    /// Every field, dates as seconds since 2001-01-01 with their fraction, absent ones as null.
    QJsonObject toJson() const;
};

/// Every field in declaration order; an optional adds a presence marker before its value and the tags their count.
size_t qHash(const FileEntry& entry, size_t seed = 0);

}  // namespace qv::explorer
