#pragma once

#include <optional>

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>

#include "Clipboard/ClipboardPayload.h"
#include "QuorvelleCore/Foundation/EnumTable.h"

namespace qv::clipboard {

enum class ItemKind { text, url, image, files, oversized };

/// One entry of the history. The content key, row preview and search text are derived once at creation, so
/// that merging repeats and filtering never touch the payload again. Only the pin changes afterwards.
class ClipboardItem final {
public:
    static constexpr qsizetype rowPreviewLimit = 200;
    static constexpr qsizetype searchPreviewLimit = 500;
    /// Characters beyond which a text is never taken for a web address.
    static constexpr qsizetype urlLengthLimit = 2048;

    ClipboardItem(QUuid id, ClipboardPayload payload, std::optional<QString> sourceBundleID,
                  std::optional<QString> sourceName, QDateTime capturedAt, bool isPinned);

    const QUuid& id() const { return m_id; }
    const ClipboardPayload& payload() const { return m_payload; }
    const std::optional<QString>& sourceBundleID() const { return m_sourceBundleID; }
    const std::optional<QString>& sourceName() const { return m_sourceName; }
    const QDateTime& capturedAt() const { return m_capturedAt; }
    bool isPinned() const { return m_isPinned; }
    void setPinned(bool pinned) { m_isPinned = pinned; }
    const QString& contentKey() const { return m_contentKey; }
    const QString& searchableText() const { return m_searchableText; }
    const QString& rowPreview() const { return m_rowPreview; }

    /// Derived at creation: a text's kind needs a look at the text, which may be megabytes long.
    ItemKind kind() const { return m_kind; }
    /// What the item counts against the memory budget: the bytes its payload holds (texts as UTF-16), from
    /// their lengths, never a copy.
    qint64 byteSize() const { return m_byteSize; }
    QString previewText(qsizetype limit) const { return previewText(m_payload, limit); }
    /// The names of two or more files, one a line; none otherwise.
    std::optional<QString> fullDescription() const;
    bool isPastable() const;
    bool hasPlainTextForm() const;

    /// The same entry with its content replaced by `reason`; its key still tells the refused content apart.
    ClipboardItem oversized(const QString& reason) const;

    /// A placeholder for content refused before it was read whole, keyed by the digest of what was read, so that
    /// the same content copied again is the same placeholder.
    static ClipboardItem placeholder(QUuid id, const QString& reason, const QString& digest,
                                     std::optional<QString> sourceBundleID, std::optional<QString> sourceName,
                                     QDateTime capturedAt);

    /// One item for pasting a selection: texts joined by line feeds, or all files; none for a mix, an image or a
    /// placeholder. A single item comes back unchanged.
    static std::optional<ClipboardItem> merged(const QList<ClipboardItem>& items, const QDateTime& now);

    static bool looksLikeURL(QStringView text);
    static QString contentKey(const ClipboardPayload& payload);
    static QString previewText(const ClipboardPayload& payload, qsizetype limit);

    bool operator==(const ClipboardItem&) const = default;

private:
    QString searchTextFor(const ClipboardPayload& payload) const;
    static qint64 byteSizeOf(const ClipboardPayload& payload);
    static ItemKind kindOf(const ClipboardPayload& payload);

    QUuid m_id;
    ClipboardPayload m_payload;
    std::optional<QString> m_sourceBundleID;
    std::optional<QString> m_sourceName;
    QDateTime m_capturedAt;
    bool m_isPinned = false;
    QString m_contentKey;
    QString m_searchableText;
    QString m_rowPreview;
    // Derived at creation like the strings: the store sums it on every prune.
    qint64 m_byteSize = 0;
    ItemKind m_kind = ItemKind::text;
};

}  // namespace qv::clipboard

template <>
struct qv::EnumTraits<qv::clipboard::ItemKind> {
    static constexpr std::array<EnumEntry<qv::clipboard::ItemKind, std::string_view>, 5> entries{{
        {qv::clipboard::ItemKind::text, "text"},
        {qv::clipboard::ItemKind::url, "url"},
        {qv::clipboard::ItemKind::image, "image"},
        {qv::clipboard::ItemKind::files, "files"},
        {qv::clipboard::ItemKind::oversized, "oversized"},
    }};
};
