#pragma once

#include <optional>

#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

#include "ExplorerCore/TrashedItem.h"
#include "QuorvelleCore/Foundation/Json.h"

namespace qv::explorer {

/// Where each item the explorer moved into a trash came from: the system's trash keeps no such record the
/// explorer can ask. A plain value; paths are normalized texts, a pair is keyed by its path in the trash, and
/// at most `limit` pairs are kept, the oldest going first. Its JSON is the record "explorer.trash.origins",
/// shared by every window of every explorer process: {"pairs": [{"inTrash", "original"}]}, oldest first.
class TrashOrigins final {
public:
    struct Pair {
        QString inTrash;
        QString original;

        bool operator==(const Pair&) const = default;
    };

    static constexpr qsizetype limit = 1000;

    TrashOrigins() = default;
    explicit TrashOrigins(QList<Pair> pairs) : m_pairs(std::move(pairs)) {}

    const QList<Pair>& pairs() const { return m_pairs; }
    qsizetype count() const { return m_pairs.size(); }

    /// Each item replaces an earlier pair with its trash path and becomes the newest; the limit applies once,
    /// after all of them.
    void record(const QList<TrashedItem>& items);
    /// The newest place of origin recorded for the path in the trash.
    std::optional<QString> origin(const QString& inTrash) const;
    bool canRestore(const QStringList& inTrash) const;
    /// The pairs of the paths that have an origin, in the order given, each path in the trash as passed in.
    QList<TrashedItem> restorable(const QStringList& inTrash) const;
    void forget(const QStringList& inTrash);
    void removeAll() { m_pairs.clear(); }
    /// Keeps only the pairs of the given paths.
    void prune(const QStringList& keeping);
    /// Drops the pairs below one of the trash folders that are not kept; others stay whatever `keeping` holds.
    void prune(const QStringList& keeping, const QStringList& within);

    QJsonValue toJson() const;
    /// Strict: every key present with its type, or no record at all.
    static json::Decoded<TrashOrigins> fromJson(const QJsonValue& value);

    bool operator==(const TrashOrigins&) const = default;

private:
    QList<Pair> m_pairs;
};

}  // namespace qv::explorer
