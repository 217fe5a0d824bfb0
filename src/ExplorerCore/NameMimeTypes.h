#pragma once

#include <QString>

namespace qv::explorer {

/// The MIME type a file name gives (`QMimeDatabase::mimeTypeForFile` with `MatchExtension`), remembered by the
/// part of the name from its first dot whenever no pattern but a plain "*.ext" one can match the name: a folder
/// of 100,000 "IMG_1234.jpg" asks the database once. Names that a literal, prefix or wildcard pattern could match
/// ("Makefile", "README.md", "notes~", "ls.1") are always asked. Thread-safe.
class NameMimeTypes final {
public:
    NameMimeTypes() = delete;

    static QString typeOf(const QString& name);
};

}  // namespace qv::explorer
