#include "ExplorerCore/JPEGOrientation.h"

namespace qv::explorer {

namespace {

constexpr char kExifHeader[] = {'E', 'x', 'i', 'f', '\0', '\0'};
constexpr std::uint8_t kApp0 = 0xE0;
constexpr std::uint8_t kApp1 = 0xE1;
constexpr int kMaxSegmentLength = 65535;

std::uint8_t byteAt(const QByteArray& data, qsizetype at)
{
    return static_cast<std::uint8_t>(data[at]);
}

int be16(const QByteArray& data, qsizetype at)
{
    return (byteAt(data, at) << 8) | byteAt(data, at + 1);
}

bool hasExifHeader(const QByteArray& data, qsizetype at)
{
    return QByteArrayView(data).sliced(at, sizeof kExifHeader) == QByteArrayView(kExifHeader, sizeof kExifHeader);
}

QByteArray minimalExifSegment(std::uint16_t orientation)
{
    const char bytes[] = {
        '\xFF', '\xE1',
        0x00,   0x22,  // APP1, length 34
        'E',    'x',
        'i',    'f',
        0x00,   0x00,  // Exif header
        'M',    'M',
        0x00,   0x2A,
        0x00,   0x00,
        0x00,   0x08,  // big-endian TIFF header, IFD0 at 8
        0x00,   0x01,  // one entry
        0x01,   0x12,
        0x00,   0x03,
        0x00,   0x00,
        0x00,   0x01,  // orientation, SHORT, count 1
        0x00,   static_cast<char>(orientation),
        0x00,   0x00,  // the value
        0x00,   0x00,
        0x00,   0x00,  // no next directory
    };
    static_assert(sizeof bytes == 36);
    return QByteArray(bytes, sizeof bytes);
}

}  // namespace

std::optional<int> JPEGOrientation::TIFF::ifd0Count(const QByteArray& data) const
{
    const qsizetype at = start + ifd0Offset;
    if (at + 2 > end)
        return std::nullopt;
    const int count = readShort(at, data);
    if (at + 2 + 12 * qsizetype(count) > end)
        return std::nullopt;
    return count;
}

std::uint32_t JPEGOrientation::TIFF::readLong(qsizetype at, const QByteArray& data) const
{
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
        const std::uint32_t byte = byteAt(data, at + i);
        value |= bigEndian ? byte << (8 * (3 - i)) : byte << (8 * i);
    }
    return value;
}

std::uint16_t JPEGOrientation::TIFF::readShort(qsizetype at, const QByteArray& data) const
{
    const std::uint16_t first = byteAt(data, at);
    const std::uint16_t second = byteAt(data, at + 1);
    return bigEndian ? std::uint16_t(first << 8 | second) : std::uint16_t(second << 8 | first);
}

QByteArray JPEGOrientation::TIFF::shortBytes(std::uint16_t value) const
{
    const char high = char(value >> 8);
    const char low = char(value & 0xFF);
    const char bytes[] = {bigEndian ? high : low, bigEndian ? low : high};
    return QByteArray(bytes, 2);
}

QByteArray JPEGOrientation::TIFF::longBytes(std::uint32_t value) const
{
    QByteArray bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[bigEndian ? 3 - i : i] = char((value >> (8 * i)) & 0xFF);
    return bytes;
}

void JPEGOrientation::TIFF::writeShort(std::uint16_t value, qsizetype at, QByteArray& data) const
{
    data.replace(at, 2, shortBytes(value));
}

void JPEGOrientation::TIFF::writeLong(std::uint32_t value, qsizetype at, QByteArray& data) const
{
    data.replace(at, 4, longBytes(value));
}

std::optional<QList<JPEGOrientation::Segment>> JPEGOrientation::segments(const QByteArray& content)
{
    if (content.size() < 4 || byteAt(content, 0) != 0xFF || byteAt(content, 1) != 0xD8)
        return std::nullopt;
    QList<Segment> found;
    qsizetype at = 2;
    while (content.size() - at >= 4) {
        if (byteAt(content, at) != 0xFF)
            return std::nullopt;
        const std::uint8_t marker = byteAt(content, at + 1);
        if (marker == 0xFF) {  // a fill byte
            at += 1;
            continue;
        }
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) {
            at += 2;
            continue;
        }
        const int length = be16(content, at + 2);
        if (length < 2 || at + 2 + length > content.size())
            return std::nullopt;
        if (marker == 0xDA || marker == 0xD9)
            break;
        found.append(Segment{marker, at, length});
        at += 2 + length;
    }
    return found;
}

std::optional<JPEGOrientation::TIFF> JPEGOrientation::tiff(const Segment& segment, const QByteArray& data)
{
    TIFF result;
    result.start = segment.markerStart + 10;
    result.end = segment.end();
    if (result.end > data.size() || result.start + 8 > result.end)
        return std::nullopt;
    const char order = data[result.start];
    if (data[result.start + 1] != order || (order != 'I' && order != 'M'))
        return std::nullopt;
    result.bigEndian = order == 'M';
    if (result.readShort(result.start + 2, data) != 42)
        return std::nullopt;
    result.ifd0Offset = result.readLong(result.start + 4, data);
    if (result.ifd0Offset < 8 || qint64(result.start) + result.ifd0Offset + 2 > result.end)
        return std::nullopt;
    return result;
}

JPEGOrientation::OrientationEntry JPEGOrientation::orientationEntry(const TIFF& tiff, const QByteArray& data)
{
    const qint64 at = qint64(tiff.start) + tiff.ifd0Offset;
    if (at + 2 > tiff.end)
        return Unusable{};
    const int count = tiff.readShort(at, data);
    if (at + 2 + 12 * qint64(count) > tiff.end)
        return Unusable{};
    for (int i = 0; i < count; ++i) {
        const qsizetype entry = at + 2 + 12 * i;
        if (tiff.readShort(entry, data) != orientationTag)
            continue;
        if (tiff.readShort(entry + 2, data) == 3 && tiff.readLong(entry + 4, data) == 1)
            return Found{entry};
        return Unusable{};
    }
    return Absent{};
}

std::optional<QByteArray> JPEGOrientation::write(const QByteArray& content, std::uint16_t orientation)
{
    if (orientation < 1 || orientation > 8)
        return std::nullopt;
    const auto found = segments(content);
    if (!found)
        return std::nullopt;

    const Segment* exif = nullptr;
    for (const Segment& segment : *found) {
        if (segment.marker == kApp1 && segment.length >= 16 && hasExifHeader(content, segment.payloadStart())) {
            exif = &segment;
            break;
        }
    }

    QByteArray result = content;
    if (!exif) {
        qsizetype at = 2;
        if (!found->isEmpty())
            at = found->first().marker == kApp0 ? found->first().end() : found->first().markerStart;
        result.insert(at, minimalExifSegment(orientation));
        return result;
    }

    const auto structure = tiff(*exif, content);
    if (!structure)
        return std::nullopt;
    const OrientationEntry entry = orientationEntry(*structure, content);
    if (std::holds_alternative<Unusable>(entry))
        return std::nullopt;
    if (const auto* hit = std::get_if<Found>(&entry)) {
        structure->writeShort(orientation, hit->entry + 8, result);
        return result;
    }

    // No tag: append a copy of IFD0 with the tag added and point the header at it. Nothing before the segment's
    // end moves, so every offset the old entries hold stays valid.
    const qsizetype ifd0 = structure->start + structure->ifd0Offset;
    const int count = structure->readShort(ifd0, content);
    const qsizetype firstEntry = ifd0 + 2;
    const qsizetype segmentEnd = exif->end();
    const qsizetype size = segmentEnd - structure->start;

    QByteArray added;
    if (size % 2 != 0)
        added.append('\0');
    const qint64 newOffset = qint64(size) + added.size();
    added.append(structure->shortBytes(std::uint16_t(count + 1)));
    QByteArray newEntry = structure->shortBytes(orientationTag);
    newEntry += structure->shortBytes(3);
    newEntry += structure->longBytes(1);
    newEntry += structure->shortBytes(orientation);
    newEntry += QByteArray(2, '\0');
    bool placed = false;
    for (int i = 0; i < count; ++i) {
        const qsizetype at = firstEntry + 12 * i;
        if (!placed && structure->readShort(at, content) > orientationTag) {
            added += newEntry;
            placed = true;
        }
        added += content.mid(at, 12);
    }
    if (!placed)
        added += newEntry;
    const qsizetype link = firstEntry + 12 * qsizetype(count);
    added += link + 4 <= segmentEnd ? content.mid(link, 4) : QByteArray(4, '\0');

    const qint64 newLength = qint64(exif->length) + added.size();
    if (newLength > kMaxSegmentLength || newOffset > qint64(UINT32_MAX))
        return std::nullopt;
    result.insert(segmentEnd, added);
    result[exif->markerStart + 2] = char(newLength >> 8);
    result[exif->markerStart + 3] = char(newLength & 0xFF);
    structure->writeLong(std::uint32_t(newOffset), structure->start + 4, result);
    return result;
}

}  // namespace qv::explorer
