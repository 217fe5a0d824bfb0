#pragma once

#include <optional>

#include <QString>
#include <QStringList>

namespace qv::explorer {

/// Where in the tree an item is revealed: under which root, and down which folders.
class TreeReveal final {
public:
    TreeReveal() = delete;

    /// The root whose standardized path is the target's or a folder above it ("/" holds everything); the longest,
    /// the first of equals; none when no root holds the target. The root is answered as given.
    static std::optional<QString> closestRoot(const QString& target, const QStringList& roots);
    /// The components of the path below the root, empty parts dropped; none for the root itself or a path that
    /// does not lie below it.
    static QStringList components(const QString& path, const QString& root);
};

}  // namespace qv::explorer
