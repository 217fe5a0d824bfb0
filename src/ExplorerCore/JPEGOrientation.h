#pragma once

#include <cstdint>
#include <optional>
#include <variant>

#include <QByteArray>
#include <QList>

namespace qv::explorer {

/// Changes the Exif orientation of a JPEG without touching its compressed data: the tag of the first image
/// directory is overwritten, added in a new directory appended to the Exif segment, or a minimal Exif segment is
/// inserted. Nothing comes back whenever the structure is not one that can be rewritten safely; the caller then
/// re-encodes. Pure, no I/O; every read is tested against the segment end or the content length first.
class JPEGOrientation final {
public:
    JPEGOrientation() = delete;

    struct Segment {
        std::uint8_t marker = 0;
        qsizetype markerStart = 0;
        /// Counts the two length bytes and the payload, not the marker.
        int length = 0;
        qsizetype payloadStart() const { return markerStart + 4; }
        qsizetype end() const { return markerStart + 2 + length; }
        bool operator==(const Segment&) const = default;
    };

    /// The TIFF structure inside an Exif segment.
    struct TIFF {
        qsizetype start = 0;
        /// The end of the enclosing segment.
        qsizetype end = 0;
        bool bigEndian = false;
        std::uint32_t ifd0Offset = 0;

        /// IFD0's entry count, when it and its entries lie before `end`.
        std::optional<int> ifd0Count(const QByteArray& data) const;
        /// Four bytes the caller has already found inside the data.
        std::uint32_t readLong(qsizetype at, const QByteArray& data) const;
        std::uint16_t readShort(qsizetype at, const QByteArray& data) const;
        QByteArray shortBytes(std::uint16_t value) const;
        QByteArray longBytes(std::uint32_t value) const;
        void writeShort(std::uint16_t value, qsizetype at, QByteArray& data) const;
        void writeLong(std::uint32_t value, qsizetype at, QByteArray& data) const;
    };

    struct Found {
        /// The position of the 12-byte entry.
        qsizetype entry = 0;
    };
    struct Absent {};
    struct Unusable {};
    using OrientationEntry = std::variant<Found, Absent, Unusable>;

    static constexpr std::uint16_t orientationTag = 0x0112;

    /// The content with the new orientation (1 to 8), or nothing.
    static std::optional<QByteArray> write(const QByteArray& content, std::uint16_t orientation);

    /// The marker segments before the scan data, or nothing when the structure is broken.
    static std::optional<QList<Segment>> segments(const QByteArray& content);
    static std::optional<TIFF> tiff(const Segment& segment, const QByteArray& data);
    static OrientationEntry orientationEntry(const TIFF& tiff, const QByteArray& data);
};

}  // namespace qv::explorer
