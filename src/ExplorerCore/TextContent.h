#pragma once

#include <optional>

#include <QByteArrayView>
#include <QList>
#include <QString>

#include "QuorvelleCore/System/ConnectedPhone.h"

namespace qv::explorer {

/// The text of a file's first bytes, for previews and the readers of the gateway.
class TextDecoding final {
public:
    TextDecoding() = delete;

    /// Strict UTF-8, giving up to three trailing bytes (a character cut by the prefix); else ISO Latin-1 when every
    /// byte is text; else none. NUL bytes and a leading byte-order mark stay in the text.
    static std::optional<QString> decode(QByteArrayView bytes);
};

/// Whether a whole file may be copied as text, and its text.
class TextFileContent final {
public:
    TextFileContent() = delete;

    /// The largest file copied as text: 20 MiB, accepted exactly. The refusal writes it as every size is written,
    /// in decimal units ("21 MB").
    static constexpr qint64 maxBytes = 20 * 1024 * 1024;

    /// A known MIME type that inherits "text/plain" and is not rich text.
    static bool isCopyable(const std::optional<QString>& contentType);
    /// A byte-order mark decides (UTF-8, UTF-16 of either order) with no fallback; else a NUL byte means no text;
    /// else strict UTF-8; else windows-1252, which decodes every byte.
    static std::optional<QString> decode(QByteArrayView bytes);
};

/// Whether new items may be put into a folder, given the disk's answer and the connected phones.
class FolderWritability final {
public:
    FolderWritability() = delete;

    /// A phone's root never takes items; a folder inside a phone takes them when the disk and the phone allow;
    /// the first phone whose root holds the folder decides. Phones compare by the components of the decoded path
    /// of their URL, so a file URL and a bare path name one folder.
    static bool isWritable(const QString& folder, bool diskSaysWritable, const QList<ConnectedPhone>& phones);
};

}  // namespace qv::explorer
