#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <variant>

#include <QByteArray>
#include <QList>
#include <QString>

namespace qv::explorer {

/// Changes the rotation of a HEIF still image's primary item without touching its coded data: the angle of its
/// `irot` property is overwritten, or a new `irot` is added with the association box rebuilt, the enclosing boxes
/// grown and the item data after `meta` moved. Every Exif block describing the primary item is set upright so
/// that readers honouring either agree. Nothing comes back for a mirrored orientation, a mirrored item or any
/// layout not understood; the caller then re-encodes. Pure, no I/O.
class HEIFRotation final {
public:
    HEIFRotation() = delete;

    struct Box {
        QString type;
        qsizetype start = 0;
        qsizetype payload = 0;
        qsizetype end = 0;
        bool operator==(const Box&) const = default;
    };

    struct Association {
        bool essential = false;
        /// Counted from 1; 0 means no property.
        qint64 index = 0;
        bool operator==(const Association&) const = default;
    };

    struct ItemProperties {
        std::uint32_t itemID = 0;
        QList<Association> associations;
        bool operator==(const ItemProperties&) const = default;
    };

    struct Extent {
        /// Where this extent's offset field lies in the file, and its width in bytes (0 to 15).
        qsizetype offsetField = 0;
        int offsetSize = 0;
        std::uint64_t offset = 0;
        std::uint64_t length = 0;
    };

    struct Location {
        /// 0: file offsets; 1: offsets into `idat`; 2: offsets into another item.
        int constructionMethod = 0;
        std::uint64_t baseOffset = 0;
        QList<Extent> extents;
    };

    struct IPMA {
        std::uint8_t version = 0;
        std::uint32_t flags = 0;
        QList<ItemProperties> entries;
    };

    struct Layout {
        Box meta;
        Box iprp;
        Box ipco;
        Box ipma;
        std::uint8_t ipmaVersion = 0;
        std::uint32_t ipmaFlags = 0;
        QList<ItemProperties> entries;
        /// Property index i (from 1) is properties[i - 1].
        QList<Box> properties;
        std::uint32_t primaryID = 0;
        QList<std::pair<std::uint32_t, Location>> locations;
        QList<std::uint32_t> exifItems;

        /// The primary item's properties in association order, indices outside the property list left out.
        QList<std::pair<Box, bool>> primaryProperties() const;
    };

    struct Edit {
        qsizetype start = 0;
        qsizetype end = 0;
        QByteArray bytes;
    };

    struct ExifFound {
        qsizetype valueAt = 0;
        bool bigEndian = false;
    };
    struct ExifAbsent {};
    struct ExifUnusable {};
    using ExifOrientationField = std::variant<ExifFound, ExifAbsent, ExifUnusable>;

    /// The number of counter-clockwise quarter turns an Exif orientation needs; none for the mirrored ones.
    static std::optional<int> angleByExif(std::uint16_t orientation);

    static std::optional<QByteArray> write(const QByteArray& content, std::uint16_t orientation);

    /// The boxes that exactly fill [from, to), in order.
    static std::optional<QList<Box>> boxes(const QByteArray& data, qsizetype from, qsizetype to);
    static std::uint32_t be32(const QByteArray& data, qsizetype at);
    static QByteArray be32Bytes(std::uint32_t value);

    static std::optional<Layout> parse(const QByteArray& data);
    static std::optional<std::uint32_t> parsePITM(const QByteArray& data, const Box& pitm);
    static std::optional<IPMA> parseIPMA(const QByteArray& data, const Box& ipma);
    /// Empty without an `iloc`.
    static std::optional<QList<std::pair<std::uint32_t, Location>>> parseILOC(const QByteArray& data,
                                                                              const QList<Box>& metaChildren);
    static std::optional<QList<std::uint32_t>> parseExifItems(const QByteArray& data, const QList<Box>& metaChildren,
                                                              std::uint32_t primaryID);

    static std::optional<QByteArray> ipmaAdding(qint64 index, const Layout& layout);
    static std::optional<Edit> resized(const Box& box, qint64 difference);
    static std::optional<QList<Edit>> relocated(const Layout& layout, qint64 difference);
    static ExifOrientationField exifOrientationField(const QByteArray& data, const Layout& layout,
                                                     std::uint32_t itemID);
};

}  // namespace qv::explorer
