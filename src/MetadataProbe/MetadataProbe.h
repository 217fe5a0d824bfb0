#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>

namespace qv::metadataprobe {

/// The values the probe finds, as the JSON object it prints: keys are the explorer's metadata attribute names,
/// values numbers, texts, lists of texts, or a date as {"date": milliseconds since 1970 UTC}. A key is present only
/// when a value was found.
struct MetadataProbe {
    /// A file named by a `file://` URI of its name's percent-encoded bytes; none when the text is no such URI.
    static std::optional<QByteArray> pathOfUri(const QString& uri);
    /// The URI `pathOfUri` reads back.
    static QString uriOfPath(const QByteArray& path);

    /// An image's values from its encoded bytes, no pixel decoded: the displayed size (turned by its EXIF
    /// orientation), the orientation, resolution, bits per sample, profile name or else colour model, camera and
    /// capture date. Nothing for bytes no reader knows.
    static QJsonObject image(const QByteArray& encoded);
    /// An audio or video file's values: duration, codecs, summed bit rate, sample rate, channels, video size,
    /// title, authors and album. Nothing for a file that cannot be opened. Linked into the probe program alone
    /// (MediaProbe.cpp), the one process that needs libavformat.
    static QJsonObject media(const QByteArray& path);
    /// The capture date written "yyyy:MM:dd HH:mm:ss", read in the local time zone; none for any other form.
    static std::optional<qint64> exifDateMilliseconds(const QString& text);
    /// Title, authors and album from a file's tags in their order; a later artist or author replaces an earlier one.
    static QJsonObject commonTags(const QList<QPair<QString, QString>>& tags);
    /// A codec's four-character code with white space trimmed; the codec's name when the tag is no printable code.
    static QString codecCode(quint32 tag, const QString& codecName);
};

}  // namespace qv::metadataprobe
