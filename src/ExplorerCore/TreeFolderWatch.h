#pragma once

#include <functional>
#include <optional>

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

namespace qv::explorer {

/// Which shown tree folders are watched, and which of them a batch of folder events asks to read again.
class TreeFolderWatch final {
public:
    TreeFolderWatch() = delete;

    struct Plan {
        /// Watched folder (normalized) → its resolved, normalized real path.
        QMap<QString, QString> folders;
        /// The distinct resolved paths not inside another one, sorted.
        QStringList streamPaths;

        static Plan empty() { return {}; }
        bool operator==(const Plan&) const = default;
    };

    struct Event {
        QString path;
        /// The folder and everything below it must be read again (events were lost).
        bool mustRescan = false;

        bool operator==(const Event&) const = default;
    };

    /// Folders on a remote mount (at or below one; a remote "/" holds everything) are left out.
    static Plan plan(const QStringList& watching, const QStringList& remoteMounts,
                     const std::function<QString(const QString&)>& resolve);
    /// The watched folders, sorted, whose resolved path an event names (or, for a rescan, lies below), without
    /// the excluded one.
    static QStringList foldersToReread(const QList<Event>& events, const Plan& plan,
                                       const std::optional<QString>& excluding);
};

}  // namespace qv::explorer
