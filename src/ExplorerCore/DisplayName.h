#pragma once

#include <QString>

#include "ExplorerCore/FileEntry.h"

namespace qv::explorer {

/// The name an item is shown by, and the cleaning of names and texts that come from outside.
class DisplayName final {
public:
    DisplayName() = delete;

    /// The limit of a path inside an archive shown beside a search hit.
    static constexpr int innerPathLimit = 120;

    /// A plain folder shows its display name; a file or package its name, without the last extension when
    /// extensions are hidden, unless nothing would be left.
    static QString text(const FileEntry& entry, bool showsExtensions);
    /// Without default-ignorable code points, controls, format characters and line breaks; longer than `limit`
    /// characters (a limit above 1), the first limit - 1 characters and "…".
    static QString sanitized(const QString& text, int limit);
    /// `text` as a view draws it on one line: a control character shows as its picture (U+240A for a line feed,
    /// U+2421 for delete), a line or paragraph separator as the newline symbol U+2424. Same length as `text`.
    static QString onOneLine(const QString& text);
};

}  // namespace qv::explorer
