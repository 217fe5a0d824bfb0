#pragma once

#include <optional>

#include <QLocale>
#include <QString>

#include "ExplorerCore/FileEntry.h"

namespace qv::explorer {

/// The kind of an item in words: the folder word, the description of its MIME type (`QMimeType::comment`), the
/// alias word or the file word.
class KindText final {
public:
    KindText() = delete;

    /// The two fixed words, looked up once for a pass over many items.
    struct Labels {
        QString folder;
        QString file;

        Labels();
        Labels(QString folder, QString file) : folder(std::move(folder)), file(std::move(file)) {}
    };

    static constexpr char aliasKey[] = "explorer.kind.alias";

    static QString text(const FileEntry& entry, const QLocale& locale, const Labels& labels);
    /// The type's description when it has one that is not blank; else the alias word for an alias. No MIME type is
    /// an alias on Linux, where shortcuts are links.
    static std::optional<QString> systemDescription(const std::optional<QString>& contentType, bool isAlias);
    /// The first character (a grapheme cluster) upper-cased by the locale's rules, the rest unchanged.
    static QString capitalizingFirstLetter(const QString& text, const QLocale& locale);
};

}  // namespace qv::explorer
