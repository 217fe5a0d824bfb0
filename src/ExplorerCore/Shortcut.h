#pragma once

#include <optional>
#include <variant>

#include <QSet>
#include <QString>
#include <QStringList>

#include "QuorvelleCore/Foundation/Expected.h"

namespace qv::explorer {

class PlatformPaths;

/// Shortcuts to files and folders. Linux has no alias files: a shortcut is a symbolic link holding the target's
/// absolute path, so it does not follow its target when the target moves. Nothing existing is ever replaced.
class Shortcut final {
public:
    Shortcut() = delete;

    enum class TargetError { empty, volumeRoot };
    enum class ResolveError { broken };
    struct Folder {
        QString path;
        bool operator==(const Folder&) const = default;
    };
    struct File {
        QString path;
        bool operator==(const File&) const = default;
    };
    using ResolvedAlias = std::variant<Folder, File>;

    /// None when the typed text may be a target: it names a place (`PathBar::resolve`) that is neither "/", a
    /// folder directly inside a mount parent, nor the mount point of a mounted volume. Existence is not checked.
    static std::optional<TargetError> targetError(const QString& text, const QString& folder, const QString& home);
    static std::optional<TargetError> targetError(const QString& text, const QString& folder, const QString& home,
                                                  const PlatformPaths& paths, const QStringList& mountPoints);
    /// The item's name (a file's without its extension), " - " and the suffix, made unique among `existing`.
    static QString name(const QString& name, bool isDirectory, const QString& suffix, const QSet<QString>& existing);
    /// Makes the link in `folder` and gives its path; `destinationExists` when the chosen name is taken on disk.
    [[nodiscard]] static Expected<QString, SuiteError> create(const QString& target, const QString& folder,
                                                              const QString& suffix);
    /// Into the folder that holds the target.
    [[nodiscard]] static Expected<QString, SuiteError> create(const QString& target, const QString& suffix);
    /// A link followed to its end (`realpath`); an ordinary item is itself. `broken` when nothing can be reached.
    static Expected<ResolvedAlias, ResolveError> resolve(const QString& path);
};

}  // namespace qv::explorer
