#pragma once

#include <optional>
#include <utility>

#include <QByteArray>
#include <QJsonValue>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>

#include "Clipboard/ClipboardPayload.h"
#include "QuorvelleCore/Foundation/Json.h"

namespace qv::clipboard {

/// A representation the reader stopped reading once it passed the byte cap; its bytes were dropped.
struct TooLargeRepresentation {
    enum class Kind { string, rtf, image };
    Kind kind = Kind::string;
    /// Bytes received before the read stopped, and the most that would have been kept.
    qint64 receivedBytes = 0;
    qint64 limitBytes = 0;
    /// SHA-256 (hex) of the tag byte of the payload the representation makes and the bytes received up to the
    /// cap, so that the same content copied again gives the same placeholder.
    QString digest;
    bool operator==(const TooLargeRepresentation&) const = default;
};

/// What one read of the clipboard found.
struct PasteboardSnapshot {
    qint64 changeCount = 0;
    QStringList types;
    std::optional<QString> string;
    std::optional<QByteArray> rtf;
    std::optional<QByteArray> imageData;
    std::optional<ImageSize> imageSize;
    QList<QUrl> fileURLs;
    /// The application of the selection owner's process, the item's source; none where no application can be
    /// named (a program without a window), never the one in front.
    std::optional<QString> sourceBundleID;
    std::optional<QString> sourceName;
    /// The application in front as the copy was read: its exclusion also keeps a copy out (a helper it started may
    /// own the selection).
    std::optional<QString> frontmostBundleID;
    /// The content of the password manager's hint target, when offered.
    std::optional<QString> passwordHint;
    /// Representations the reader refused by size.
    QList<TooLargeRepresentation> tooLarge;
    /// The selection owner's process as the X server names it, and the application identities of that process's
    /// windows, which the watcher fills in on the main thread.
    std::optional<qint64> ownerPid;
    QStringList ownerBundleIDs;
    /// The clipboard changed while it was read: what the snapshot holds may be partial or mixed, and is not
    /// captured. A state of one read, not content: not in the JSON.
    bool overtaken = false;

    using Image = std::pair<QByteArray, std::optional<ImageSize>>;
    /// A copy whose image bytes and size are those of `image` (both absent without one).
    PasteboardSnapshot withImage(const std::optional<Image>& image) const;

    bool operator==(const PasteboardSnapshot&) const = default;

    /// The whole snapshot, bytes in Base64; read back by `fromJson`, which requires "changeCount" and "types".
    QJsonValue toJson() const;
    static json::Decoded<PasteboardSnapshot> fromJson(const QJsonValue& value);
};

/// The owner's rules of what not to capture.
struct CaptureRules {
    QSet<QString> excludedBundleIDs;
    bool ignoresRemoteItems = false;

    bool operator==(const CaptureRules&) const = default;

    /// "excludedBundleIDs" (sorted) and "ignoresRemoteItems", in that order.
    QJsonValue toJson() const;
    /// Both keys required.
    static json::Decoded<CaptureRules> fromJson(const QJsonValue& value);
};

}  // namespace qv::clipboard

template <>
struct qv::EnumTraits<qv::clipboard::TooLargeRepresentation::Kind> {
    using Kind = qv::clipboard::TooLargeRepresentation::Kind;
    static constexpr std::array<EnumEntry<Kind, std::string_view>, 3> entries{{
        {Kind::string, "string"},
        {Kind::rtf, "rtf"},
        {Kind::image, "image"},
    }};
};
