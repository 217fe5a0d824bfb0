#pragma once

#include <QJsonObject>
#include <QList>
#include <QStringList>
#include <QUrl>

#include "QuorvelleCore/Foundation/Json.h"

namespace qv {

/// An application's recently opened documents: absolute paths, newest first, never empty, never twice, at most
/// `maximumCount()` (`limit` unless the instance was given another). By default canonically equivalent Unicode
/// spellings count as one path; an instance may compare exactly instead, for callers whose paths are bytes.
/// Stored as {"paths": [...]}.
class RecentFiles {
public:
    static constexpr int limit = 10;

    enum class Comparison { canonical, exact };

    RecentFiles() = default;
    /// Keeps the first `maximumCount` (below 0 taken as 0) distinct non-empty paths, in order.
    explicit RecentFiles(const QStringList& paths, int maximumCount = limit,
                         Comparison comparison = Comparison::canonical);

    const QStringList& paths() const { return m_paths; }
    QList<QUrl> urls() const;
    /// The file name, or "name — folder" when another entry has the same name ignoring case.
    QStringList menuTitles() const;
    bool isEmpty() const { return m_paths.isEmpty(); }
    int maximumCount() const { return m_maximumCount; }
    /// Drops the oldest entries beyond the new count (below 0 taken as 0).
    void setMaximumCount(int count);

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
    QString comparable(const QString& path) const;
    QStringList trimmed(const QStringList& paths) const;

    QStringList m_paths;
    int m_maximumCount = limit;
    Comparison m_comparison = Comparison::canonical;
};

}  // namespace qv
