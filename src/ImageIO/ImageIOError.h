#pragma once

#include <variant>

#include <QString>
#include <QtGlobal>

namespace qv::image {

/// The ways decoding and encoding an image fail.
struct ImageIOError {
    /// More than the pixel limit; the size that was found (declared, or decoded when none was declared).
    struct TooLarge {
        qint64 width = 0;
        qint64 height = 0;
        bool operator==(const TooLarge&) const = default;
    };
    /// Not one of the six formats, or no encoder for the format.
    struct UnsupportedFormat {
        bool operator==(const UnsupportedFormat&) const = default;
    };
    /// The data is no readable image, or a step of decoding or encoding failed.
    struct Corrupt {
        bool operator==(const Corrupt&) const = default;
    };
    /// GIF or HEIC on a system that cannot write it.
    struct WriteUnsupported {
        bool operator==(const WriteUnsupported&) const = default;
    };

    std::variant<TooLarge, UnsupportedFormat, Corrupt, WriteUnsupported> value;

    static ImageIOError tooLarge(qint64 width, qint64 height) { return {TooLarge{width, height}}; }
    static ImageIOError unsupportedFormat() { return {UnsupportedFormat{}}; }
    static ImageIOError corrupt() { return {Corrupt{}}; }
    static ImageIOError writeUnsupported() { return {WriteUnsupported{}}; }

    template <class Case>
    bool is() const
    {
        return std::holds_alternative<Case>(value);
    }

    /// "tooLarge(12000x9000)", "corrupt" ...: for logs and test messages.
    QString description() const;

    bool operator==(const ImageIOError&) const = default;
};

}  // namespace qv::image
