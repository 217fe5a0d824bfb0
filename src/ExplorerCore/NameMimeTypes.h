#pragma once

#include <optional>

#include <QStringList>

namespace qv::explorer {

/// The MIME type a file name gives (`QMimeDatabase::mimeTypeForFile` with `MatchExtension`), remembered by the
/// part of the name from its first dot whenever no pattern but a plain "*.ext" one can match the name: a folder
/// of 100,000 "IMG_1234.jpg" asks the database once. Names that a literal, prefix or wildcard pattern could match
/// ("Makefile", "README.md", "notes~", "ls.1") are always asked. Thread-safe.
class NameMimeTypes final {
public:
    NameMimeTypes() = delete;

    static QString typeOf(const QString& name);

    /// Every type's glob patterns as the database gives them: it reads a file per type, a few hundred
    /// milliseconds.
    static QStringList globsFromDatabase();
    /// The same patterns (or more) from the folders' globs2 files, a millisecond; none when the database may
    /// read other sources than those folders' mime.cache.
    static std::optional<QStringList> globsFromFiles();
};

}  // namespace qv::explorer
