#pragma once

#include <array>
#include <optional>
#include <string_view>

#include <QHash>
#include <QString>

#include "QuorvelleCore/Foundation/EnumTable.h"

namespace qv::explorer {

/// The user's standard folders the explorer names.
enum class KnownFolder { home, applications, desktop, documents, downloads, movies, pictures, music, publicFolder };

/// Which known folder a path is, by normalized path. The folders are the XDG user folders (Videos stands for
/// movies, the public share for the public folder); there is no applications folder on Linux, so it is never
/// mapped, and a user folder equal to the home folder is left out.
class KnownFolderMap final {
public:
    /// Made once per process from the home folder and the XDG user folders.
    static const KnownFolderMap& current();
    explicit KnownFolderMap(QHash<QString, KnownFolder> folders) : m_folders(std::move(folders)) {}

    std::optional<KnownFolder> kind(const QString& path) const;

private:
    QHash<QString, KnownFolder> m_folders;
};

}  // namespace qv::explorer

template <>
struct qv::EnumTraits<qv::explorer::KnownFolder> {
    using T = qv::explorer::KnownFolder;
    static constexpr std::array<EnumEntry<T, std::string_view>, 9> entries{{
        {T::home, "home"},
        {T::applications, "applications"},
        {T::desktop, "desktop"},
        {T::documents, "documents"},
        {T::downloads, "downloads"},
        {T::movies, "movies"},
        {T::pictures, "pictures"},
        {T::music, "music"},
        {T::publicFolder, "publicFolder"},
    }};
};
