#pragma once

#include <variant>

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

namespace qv::clipboard {

/// Width and height in points, compared exactly.
struct ImageSize {
    double width = 0;
    double height = 0;
    bool operator==(const ImageSize&) const = default;
};

namespace payload {
struct Text {
    QString text;
    bool operator==(const Text&) const = default;
};
/// Styled text in the format the capture reads, with its plain form.
struct RichText {
    QByteArray rtf;
    QString plain;
    bool operator==(const RichText&) const = default;
};
struct Image {
    QByteArray bytes;
    ImageSize size;
    bool operator==(const Image&) const = default;
};
/// References only; the files' contents are never held.
struct Files {
    QList<QUrl> urls;
    bool operator==(const Files&) const = default;
};
/// Stands for content the memory budget refused; only the reason is kept.
struct Oversized {
    QString reason;
    bool operator==(const Oversized&) const = default;
};
}  // namespace payload

/// The alternatives' order is the tag byte of the content key: never reorder.
using ClipboardPayload =
    std::variant<payload::Text, payload::RichText, payload::Image, payload::Files, payload::Oversized>;

}  // namespace qv::clipboard
