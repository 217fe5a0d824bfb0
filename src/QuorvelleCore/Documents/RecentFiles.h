#pragma once

#include <QJsonObject>
#include <QList>
#include <QStringList>
#include <QUrl>

#include "QuorvelleCore/Foundation/Json.h"

namespace qv {

/// An application's recently opened documents: absolute paths, newest first, never empty, never twice
/// (canonically equivalent Unicode spellings count as one), at most `limit`. Stored as {"paths": [...]}.
class RecentFiles {
public:
    static constexpr int limit = 10;

    RecentFiles() = default;
    /// Keeps the first `limit` distinct non-empty paths, in order.
    explicit RecentFiles(const QStringList& paths);

    const QStringList& paths() const { return m_paths; }
    QList<QUrl> urls() const;
    /// The file name, or "name — folder" when another entry has the same name ignoring case.
    QStringList menuTitles() const;
    bool isEmpty() const { return m_paths.isEmpty(); }

    /// Puts the document first; "." and ".." components and doubled separators are resolved first.
    void record(const QString& path);
    void remove(const QString& path);
    void clear() { m_paths.clear(); }

    bool operator==(const RecentFiles&) const = default;
    QJsonObject toJson() const;
    /// A missing or null "paths" is an empty list; a "paths" that is not a list of strings fails.
    static json::Decoded<RecentFiles> fromJson(const QJsonValue& value);

private:
    static QString standardized(const QString& path);

    QStringList m_paths;
};

}  // namespace qv
