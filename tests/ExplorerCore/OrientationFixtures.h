#pragma once

// Hand-built JPEG marker layouts and HEIF box structures: the rewriters read nothing else, so no coded data is
// needed.

#include <cstdint>
#include <optional>
#include <vector>

#include <QByteArray>

namespace qv::explorer::test {

QByteArray be16(int value);
QByteArray be32(std::uint32_t value);

// --- JPEG ---

struct IfdEntry {
    std::uint16_t tag = 0;
    std::uint16_t type = 3;
    std::uint32_t count = 1;
    /// SHORT values sit in the first two of the four value bytes.
    std::uint32_t value = 0;
};

QByteArray jpegSegment(std::uint8_t marker, const QByteArray& payload);
/// "Exif\0\0" and a TIFF structure with IFD0 right after the header; `tail` follows the next-directory link.
QByteArray exifPayload(bool bigEndian, const std::vector<IfdEntry>& entries, std::uint32_t nextLink = 0,
                       const QByteArray& tail = {});
QByteArray jfifSegment();
/// SOI, the segments, a start of scan with a few bytes of "scan data", EOI.
QByteArray jpegFile(const std::vector<QByteArray>& segments);
/// An 8 × 4 picture written by Qt's JPEG writer (left half red, right half blue).
QByteArray realJpeg();

// --- HEIF ---

QByteArray box(const char* type, const QByteArray& payload);
QByteArray fullBox(const char* type, int version, std::uint32_t flags, const QByteArray& payload);

struct ExifItem {
    std::uint32_t id = 0;
    /// None: an IFD0 without the orientation tag.
    std::optional<std::uint16_t> orientation;
    bool bigEndian = true;
    std::uint16_t type = 3;
    /// Whether a `cdsc` reference links it to the primary item (with `withIref`).
    bool describesPrimary = true;
};

struct HeifSpec {
    std::uint32_t primaryID = 1;
    std::optional<int> irotAngle;
    bool imir = false;
    /// Empty `irot` payload.
    bool emptyIrot = false;
    int ipmaVersion = 0;
    std::uint32_t ipmaFlags = 0;
    /// Properties in `ipco` besides `irot`/`imir` (`ispe` boxes), all associated with the primary item.
    int otherProperties = 1;
    /// Whether the primary item has an `ipma` entry at all.
    bool primaryHasEntry = true;
    /// Other items listed in `ipma` (each with one association to property 1), before and after the primary.
    std::vector<std::uint32_t> otherEntries;
    std::vector<ExifItem> exif;
    bool withIref = false;
    int ilocVersion = 1;
    int offsetSize = 4;
    /// Where the item data begins when not right after `meta` (a `free` box fills the gap), to place it where
    /// a narrow offset field reaches its limit.
    std::uint64_t dataAt = 0;
    /// Each item's position as its base offset and its extent offset 0.
    bool baseOffsets = false;
    bool meta64 = false;
    bool ipmaBeforeIpco = false;
    /// The last top-level box (`mdat`) written with size 0.
    bool mdatToEnd = false;
    int codedBytes = 64;
};

QByteArray heifFile(const HeifSpec& spec);

}  // namespace qv::explorer::test
