#include "ExplorerCore/HEIFRotation.h"

#include <algorithm>
#include <limits>

namespace qv::explorer {

namespace {

std::uint8_t heifByteAt(const QByteArray& data, qsizetype at)
{
    return static_cast<std::uint8_t>(data[at]);
}

/// Big-endian fields read in order from a range; any read past its end fails the reader for good.
class BoxReader {
public:
    BoxReader(const QByteArray& data, qsizetype from, qsizetype to)
        : m_data(data), m_at(from), m_end(to), m_ok(from >= 0 && from <= to && to <= data.size())
    {
    }

    /// Fields of 0 to 15 bytes; those wider than 8 bytes must fit in 64 bits.
    std::optional<std::uint64_t> read(int bytes)
    {
        if (!m_ok || bytes < 0 || m_end - m_at < bytes) {
            m_ok = false;
            return std::nullopt;
        }
        std::uint64_t value = 0;
        for (int i = 0; i < bytes; ++i) {
            if (value >> 56 != 0) {
                m_ok = false;
                return std::nullopt;
            }
            value = value << 8 | heifByteAt(m_data, m_at + i);
        }
        m_at += bytes;
        return value;
    }

    bool skip(qsizetype bytes)
    {
        if (!m_ok || m_end - m_at < bytes)
            return m_ok = false;
        m_at += bytes;
        return true;
    }

    qsizetype position() const { return m_at; }
    bool atEnd() const { return m_ok && m_at == m_end; }

private:
    const QByteArray& m_data;
    qsizetype m_at;
    qsizetype m_end;
    bool m_ok;
};

std::uint16_t tiffShort(const QByteArray& data, qsizetype at, bool bigEndian)
{
    const std::uint16_t first = heifByteAt(data, at);
    const std::uint16_t second = heifByteAt(data, at + 1);
    return bigEndian ? std::uint16_t(first << 8 | second) : std::uint16_t(second << 8 | first);
}

std::uint32_t tiffLong(const QByteArray& data, qsizetype at, bool bigEndian)
{
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
        const std::uint32_t byte = heifByteAt(data, at + i);
        value |= bigEndian ? byte << (8 * (3 - i)) : byte << (8 * i);
    }
    return value;
}

const HEIFRotation::Box* firstOf(const QList<HEIFRotation::Box>& boxes, QStringView type)
{
    const auto it = std::find_if(boxes.begin(), boxes.end(), [&](const auto& box) { return box.type == type; });
    return it == boxes.end() ? nullptr : &*it;
}

QByteArray bigEndianBytes(std::uint64_t value, int bytes)
{
    QByteArray result(bytes, '\0');
    for (int i = 0; i < bytes && i < 8; ++i)
        result[bytes - 1 - i] = char((value >> (8 * i)) & 0xFF);
    return result;
}

}  // namespace

QList<std::pair<HEIFRotation::Box, bool>> HEIFRotation::Layout::primaryProperties() const
{
    QList<std::pair<Box, bool>> result;
    const auto entry = std::find_if(entries.begin(), entries.end(),
                                    [&](const ItemProperties& item) { return item.itemID == primaryID; });
    if (entry == entries.end())
        return result;
    for (const Association& association : entry->associations) {
        if (association.index >= 1 && association.index <= properties.size())
            result.append({properties[association.index - 1], association.essential});
    }
    return result;
}

std::optional<int> HEIFRotation::angleByExif(std::uint16_t orientation)
{
    switch (orientation) {
    case 1:
        return 0;
    case 8:
        return 1;
    case 3:
        return 2;
    case 6:
        return 3;
    default:
        return std::nullopt;
    }
}

std::uint32_t HEIFRotation::be32(const QByteArray& data, qsizetype at)
{
    return std::uint32_t(heifByteAt(data, at)) << 24 | std::uint32_t(heifByteAt(data, at + 1)) << 16
           | std::uint32_t(heifByteAt(data, at + 2)) << 8 | std::uint32_t(heifByteAt(data, at + 3));
}

QByteArray HEIFRotation::be32Bytes(std::uint32_t value)
{
    return bigEndianBytes(value, 4);
}

std::optional<QList<HEIFRotation::Box>> HEIFRotation::boxes(const QByteArray& data, qsizetype from, qsizetype to)
{
    if (from < 0 || from > to || to > data.size())
        return std::nullopt;
    QList<Box> result;
    qsizetype at = from;
    while (to - at >= 8) {
        const std::uint32_t size = be32(data, at);
        Box box;
        box.type = QString::fromUtf8(data.constData() + at + 4, 4);
        box.start = at;
        if (size == 0) {
            box.payload = at + 8;
            box.end = to;
        } else if (size == 1) {
            if (to - at < 16)
                return std::nullopt;
            const std::uint64_t large = std::uint64_t(be32(data, at + 8)) << 32 | be32(data, at + 12);
            if (large >> 63 != 0 || large < 16 || large > std::uint64_t(to - at))
                return std::nullopt;
            box.payload = at + 16;
            box.end = at + qsizetype(large);
        } else if (size < 8) {
            return std::nullopt;
        } else {
            if (size > std::uint64_t(to - at))
                return std::nullopt;
            box.payload = at + 8;
            box.end = at + qsizetype(size);
        }
        result.append(box);
        at = box.end;
    }
    if (at != to)
        return std::nullopt;
    return result;
}

std::optional<std::uint32_t> HEIFRotation::parsePITM(const QByteArray& data, const Box& pitm)
{
    const qsizetype length = pitm.end - pitm.payload;
    if (length < 4)
        return std::nullopt;
    if (heifByteAt(data, pitm.payload) == 0)
        return length < 6 ? std::nullopt
                          : std::optional<std::uint32_t>((heifByteAt(data, pitm.payload + 4) << 8)
                                                         | heifByteAt(data, pitm.payload + 5));
    if (length < 8)
        return std::nullopt;
    return be32(data, pitm.payload + 4);
}

std::optional<HEIFRotation::IPMA> HEIFRotation::parseIPMA(const QByteArray& data, const Box& ipma)
{
    BoxReader reader(data, ipma.payload, ipma.end);
    IPMA result;
    const auto version = reader.read(1);
    const auto flags = reader.read(3);
    const auto count = reader.read(4);
    if (!count)
        return std::nullopt;
    result.version = std::uint8_t(*version);
    result.flags = std::uint32_t(*flags);
    const bool wide = (result.flags & 1) != 0;
    // Each entry takes at least three bytes, so a count beyond what the box holds fails on its reads.
    for (std::uint64_t i = 0; i < *count; ++i) {
        ItemProperties entry;
        const auto id = reader.read(result.version == 0 ? 2 : 4);
        const auto associations = reader.read(1);
        if (!associations)
            return std::nullopt;
        entry.itemID = std::uint32_t(*id);
        for (std::uint64_t a = 0; a < *associations; ++a) {
            const auto value = reader.read(wide ? 2 : 1);
            if (!value)
                return std::nullopt;
            entry.associations.append(wide ? Association{(*value & 0x8000) != 0, qint64(*value & 0x7FFF)}
                                           : Association{(*value & 0x80) != 0, qint64(*value & 0x7F)});
        }
        result.entries.append(entry);
    }
    if (!reader.atEnd())
        return std::nullopt;
    return result;
}

std::optional<QList<std::pair<std::uint32_t, HEIFRotation::Location>>>
HEIFRotation::parseILOC(const QByteArray& data, const QList<Box>& metaChildren)
{
    QList<std::pair<std::uint32_t, Location>> result;
    const Box* iloc = firstOf(metaChildren, u"iloc");
    if (!iloc)
        return result;
    const qsizetype length = iloc->end - iloc->payload;
    if (length < 8)
        return std::nullopt;
    const int version = heifByteAt(data, iloc->payload);
    if (version > 1 && length < 10)
        return std::nullopt;
    BoxReader reader(data, iloc->payload + 4, iloc->end);
    const auto sizes = reader.read(1);
    const auto moreSizes = reader.read(1);
    const auto itemCount = reader.read(version < 2 ? 2 : 4);
    if (!itemCount)
        return std::nullopt;
    const int offsetSize = int(*sizes >> 4);
    const int lengthSize = int(*sizes & 0x0F);
    const int baseOffsetSize = int(*moreSizes >> 4);
    const int indexSize = int(*moreSizes & 0x0F);
    const bool hasMethod = version == 1 || version == 2;
    const auto contentLength = std::uint64_t(data.size());

    for (std::uint64_t i = 0; i < *itemCount; ++i) {
        const auto id = reader.read(version < 2 ? 2 : 4);
        Location location;
        if (hasMethod) {
            const auto method = reader.read(2);
            if (!method)
                return std::nullopt;
            location.constructionMethod = int(*method & 0x0F);
        }
        if (!id || !reader.skip(2))
            return std::nullopt;
        const auto base = reader.read(baseOffsetSize);
        const auto extentCount = reader.read(2);
        if (!extentCount)
            return std::nullopt;
        location.baseOffset = *base;
        for (std::uint64_t e = 0; e < *extentCount; ++e) {
            if (hasMethod && !reader.skip(indexSize))
                return std::nullopt;
            Extent extent;
            extent.offsetField = reader.position();
            extent.offsetSize = offsetSize;
            const auto offset = reader.read(offsetSize);
            const auto extentLength = reader.read(lengthSize);
            if (!extentLength)
                return std::nullopt;
            extent.offset = *offset;
            extent.length = *extentLength;
            // Whatever the construction method, an extent must lie inside the file.
            const std::uint64_t start = location.baseOffset + extent.offset;
            if (start < location.baseOffset || start > contentLength || extent.length > contentLength - start)
                return std::nullopt;
            location.extents.append(extent);
        }
        result.append({std::uint32_t(*id), location});
    }
    if (!reader.atEnd())
        return std::nullopt;
    return result;
}

std::optional<QList<std::uint32_t>> HEIFRotation::parseExifItems(const QByteArray& data, const QList<Box>& metaChildren,
                                                                 std::uint32_t primaryID)
{
    QList<std::uint32_t> exifItems;
    const Box* iinf = firstOf(metaChildren, u"iinf");
    if (!iinf)
        return exifItems;
    if (iinf->end - iinf->payload < 6)
        return std::nullopt;
    const int iinfVersion = heifByteAt(data, iinf->payload);
    const auto infos = boxes(data, iinf->payload + 4 + (iinfVersion == 0 ? 2 : 4), iinf->end);
    if (!infos)
        return std::nullopt;
    for (const Box& infe : *infos) {
        if (infe.type != u"infe")
            continue;
        if (infe.end - infe.payload < 4)
            return std::nullopt;
        const int version = heifByteAt(data, infe.payload);
        const qsizetype typeAt = infe.payload + (version < 3 ? 8 : 10);
        if (typeAt + 4 > infe.end)
            return std::nullopt;
        const std::uint32_t id =
            version < 3 ? std::uint32_t((heifByteAt(data, infe.payload + 4) << 8) | heifByteAt(data, infe.payload + 5))
                        : be32(data, infe.payload + 4);
        if (QByteArrayView(data).sliced(typeAt, 4) == "Exif")
            exifItems.append(id);
    }

    const Box* iref = firstOf(metaChildren, u"iref");
    if (!iref) {
        // With several Exif items and no references, nothing tells which one describes the primary item.
        if (exifItems.size() > 1)
            return std::nullopt;
        return exifItems;
    }
    if (iref->end - iref->payload < 4)
        return std::nullopt;
    const int idBytes = heifByteAt(data, iref->payload) == 0 ? 2 : 4;
    const auto references = boxes(data, iref->payload + 4, iref->end);
    if (!references)
        return std::nullopt;
    QList<std::uint32_t> describing;
    for (const Box& reference : *references) {
        if (reference.type != u"cdsc")
            continue;
        BoxReader reader(data, reference.payload, reference.end);
        const auto from = reader.read(idBytes);
        const auto count = reader.read(2);
        if (!count)
            return std::nullopt;
        bool toPrimary = false;
        for (std::uint64_t i = 0; i < *count; ++i) {
            const auto to = reader.read(idBytes);
            if (!to)
                return std::nullopt;
            toPrimary = toPrimary || *to == primaryID;
        }
        const auto fromID = std::uint32_t(*from);
        if (toPrimary && exifItems.contains(fromID) && !describing.contains(fromID))
            describing.append(fromID);
    }
    return describing;
}

std::optional<HEIFRotation::Layout> HEIFRotation::parse(const QByteArray& data)
{
    const auto top = boxes(data, 0, data.size());
    if (!top || top->isEmpty() || top->first().type != u"ftyp")
        return std::nullopt;
    const Box* meta = firstOf(*top, u"meta");
    if (!meta || meta->end - meta->payload < 4 || heifByteAt(data, meta->payload) != 0)
        return std::nullopt;
    const auto children = boxes(data, meta->payload + 4, meta->end);
    if (!children)
        return std::nullopt;
    const Box* pitm = firstOf(*children, u"pitm");
    const Box* iprp = firstOf(*children, u"iprp");
    if (!pitm || !iprp)
        return std::nullopt;
    const auto iprpChildren = boxes(data, iprp->payload, iprp->end);
    if (!iprpChildren)
        return std::nullopt;
    const Box* ipco = firstOf(*iprpChildren, u"ipco");
    if (!ipco)
        return std::nullopt;
    const auto properties = boxes(data, ipco->payload, ipco->end);
    if (!properties)
        return std::nullopt;
    QList<Box> ipmas;
    for (const Box& box : *iprpChildren) {
        if (box.type == u"ipma")
            ipmas.append(box);
    }
    if (ipmas.size() != 1)
        return std::nullopt;

    const auto ipma = parseIPMA(data, ipmas.first());
    const auto primaryID = ipma ? parsePITM(data, *pitm) : std::nullopt;
    const auto locations = primaryID ? parseILOC(data, *children) : std::nullopt;
    const auto exifItems = locations ? parseExifItems(data, *children, *primaryID) : std::nullopt;
    if (!exifItems)
        return std::nullopt;

    Layout layout;
    layout.meta = *meta;
    layout.iprp = *iprp;
    layout.ipco = *ipco;
    layout.ipma = ipmas.first();
    layout.ipmaVersion = ipma->version;
    layout.ipmaFlags = ipma->flags;
    layout.entries = ipma->entries;
    layout.properties = *properties;
    layout.primaryID = *primaryID;
    layout.locations = *locations;
    layout.exifItems = *exifItems;
    return layout;
}

std::optional<QByteArray> HEIFRotation::ipmaAdding(qint64 index, const Layout& layout)
{
    const bool wide = (layout.ipmaFlags & 1) != 0;
    if (index < 1 || index >= (wide ? 32768 : 128))
        return std::nullopt;
    QList<ItemProperties> entries = layout.entries;
    const auto primary = std::find_if(entries.begin(), entries.end(),
                                      [&](const ItemProperties& item) { return item.itemID == layout.primaryID; });
    if (primary != entries.end()) {
        primary->associations.append({true, index});
    } else {
        const auto after = std::find_if(entries.begin(), entries.end(),
                                        [&](const ItemProperties& item) { return item.itemID > layout.primaryID; });
        entries.insert(after, ItemProperties{layout.primaryID, {{true, index}}});
    }
    if (std::uint64_t(entries.size()) > std::numeric_limits<std::uint32_t>::max())
        return std::nullopt;

    QByteArray body;
    body.append(char(layout.ipmaVersion));
    body.append(bigEndianBytes(layout.ipmaFlags & 0xFFFFFF, 3));
    body.append(be32Bytes(std::uint32_t(entries.size())));
    for (const ItemProperties& entry : entries) {
        if (layout.ipmaVersion == 0) {
            if (entry.itemID > 0xFFFF)
                return std::nullopt;
            body.append(bigEndianBytes(entry.itemID, 2));
        } else {
            body.append(be32Bytes(entry.itemID));
        }
        if (entry.associations.size() > 255)
            return std::nullopt;
        body.append(char(entry.associations.size()));
        for (const Association& association : entry.associations) {
            if (association.index < 0 || association.index >= (wide ? 32768 : 128))
                return std::nullopt;
            if (wide)
                body.append(
                    bigEndianBytes((association.essential ? 0x8000u : 0u) | std::uint32_t(association.index), 2));
            else
                body.append(char((association.essential ? 0x80 : 0) | int(association.index)));
        }
    }
    if (std::uint64_t(body.size()) + 8 > std::numeric_limits<std::uint32_t>::max())
        return std::nullopt;
    return be32Bytes(std::uint32_t(body.size() + 8)) + QByteArray("ipma") + body;
}

std::optional<HEIFRotation::Edit> HEIFRotation::resized(const Box& box, qint64 difference)
{
    if (box.payload - box.start != 8)
        return std::nullopt;
    const qint64 size = qint64(box.end - box.start) + difference;
    if (size < 1 || size > qint64(std::numeric_limits<std::uint32_t>::max()))
        return std::nullopt;
    return Edit{box.start, box.start + 4, be32Bytes(std::uint32_t(size))};
}

std::optional<QList<HEIFRotation::Edit>> HEIFRotation::relocated(const Layout& layout, qint64 difference)
{
    QList<Edit> edits;
    if (difference == 0)
        return edits;
    for (const auto& [id, location] : layout.locations) {
        // Offsets into `idat` or into other items do not move with the file.
        if (location.constructionMethod != 0)
            continue;
        for (const Extent& extent : location.extents) {
            if (location.baseOffset + extent.offset < std::uint64_t(layout.meta.end))
                continue;
            if (extent.offsetSize == 0)
                return std::nullopt;
            std::uint64_t moved = 0;
            if (difference > 0) {
                if (extent.offset > std::numeric_limits<std::uint64_t>::max() - std::uint64_t(difference))
                    return std::nullopt;
                moved = extent.offset + std::uint64_t(difference);
            } else {
                if (extent.offset < std::uint64_t(-difference))
                    return std::nullopt;
                moved = extent.offset - std::uint64_t(-difference);
            }
            if (extent.offsetSize < 8 && moved >> (8 * extent.offsetSize) != 0)
                return std::nullopt;
            edits.append(
                {extent.offsetField, extent.offsetField + extent.offsetSize, bigEndianBytes(moved, extent.offsetSize)});
        }
    }
    return edits;
}

HEIFRotation::ExifOrientationField HEIFRotation::exifOrientationField(const QByteArray& data, const Layout& layout,
                                                                      std::uint32_t itemID)
{
    const auto location = std::find_if(layout.locations.begin(), layout.locations.end(),
                                       [&](const auto& pair) { return pair.first == itemID; });
    if (location == layout.locations.end() || location->second.constructionMethod != 0
        || location->second.extents.isEmpty())
        return ExifUnusable{};
    const Extent& extent = location->second.extents.first();
    const std::uint64_t contentLength = std::uint64_t(data.size());
    const std::uint64_t start = location->second.baseOffset + extent.offset;
    if (start < location->second.baseOffset || start > contentLength || extent.length > contentLength - start)
        return ExifUnusable{};
    const std::uint64_t end = start + extent.length;
    if (end - start < 4)
        return ExifUnusable{};
    const std::uint64_t tiff = start + 4 + be32(data, qsizetype(start));
    if (tiff + 8 > end)
        return ExifUnusable{};
    const char order = data[qsizetype(tiff)];
    if (data[qsizetype(tiff) + 1] != order || (order != 'I' && order != 'M'))
        return ExifUnusable{};
    const bool bigEndian = order == 'M';
    if (tiffShort(data, qsizetype(tiff) + 2, bigEndian) != 42)
        return ExifUnusable{};
    const std::uint64_t ifd0 = tiff + tiffLong(data, qsizetype(tiff) + 4, bigEndian);
    if (ifd0 + 2 > end)
        return ExifUnusable{};
    const int count = tiffShort(data, qsizetype(ifd0), bigEndian);
    if (ifd0 + 2 + 12 * std::uint64_t(count) > end)
        return ExifUnusable{};
    for (int i = 0; i < count; ++i) {
        const auto entry = qsizetype(ifd0 + 2 + 12 * std::uint64_t(i));
        if (tiffShort(data, entry, bigEndian) != 0x0112)
            continue;
        if (tiffShort(data, entry + 2, bigEndian) == 3 && tiffLong(data, entry + 4, bigEndian) == 1)
            return ExifFound{entry + 8, bigEndian};
        return ExifUnusable{};
    }
    return ExifAbsent{};
}

std::optional<QByteArray> HEIFRotation::write(const QByteArray& content, std::uint16_t orientation)
{
    const auto angle = angleByExif(orientation);
    if (!angle)
        return std::nullopt;
    const auto layout = parse(content);
    if (!layout)
        return std::nullopt;

    const auto properties = layout->primaryProperties();
    if (std::any_of(properties.begin(), properties.end(), [](const auto& p) { return p.first.type == u"imir"; }))
        return std::nullopt;

    QList<Edit> edits;
    const auto irot =
        std::find_if(properties.begin(), properties.end(), [](const auto& p) { return p.first.type == u"irot"; });
    if (irot != properties.end()) {
        const Box& box = irot->first;
        if (box.end == box.payload)
            return std::nullopt;
        edits.append({box.payload, box.payload + 1, QByteArray(1, char(*angle))});
    } else {
        const auto newIpma = ipmaAdding(layout->properties.size() + 1, *layout);
        if (!newIpma)
            return std::nullopt;
        QByteArray irotBox = be32Bytes(9) + QByteArray("irot");
        irotBox.append(char(*angle));
        const qint64 growth = 9 + newIpma->size() - (layout->ipma.end - layout->ipma.start);
        edits.append({layout->ipma.start, layout->ipma.end, *newIpma});
        edits.append({layout->ipco.end, layout->ipco.end, irotBox});
        const auto meta = resized(layout->meta, growth);
        const auto iprp = resized(layout->iprp, growth);
        const auto ipco = resized(layout->ipco, 9);
        const auto moves = relocated(*layout, growth);
        if (!meta || !iprp || !ipco || !moves)
            return std::nullopt;
        edits << *meta << *iprp << *ipco << *moves;
    }

    for (const std::uint32_t item : layout->exifItems) {
        const ExifOrientationField field = exifOrientationField(content, *layout, item);
        if (std::holds_alternative<ExifUnusable>(field))
            return std::nullopt;
        if (const auto* found = std::get_if<ExifFound>(&field))
            edits.append({found->valueAt, found->valueAt + 2,
                          found->bigEndian ? QByteArray("\x00\x01", 2) : QByteArray("\x01\x00", 2)});
    }

    // From the end backwards, so no edit moves a position a later one uses; of two at one start the one reaching
    // further goes first, so a new `irot` lands in front of an `ipma` that directly follows `ipco`.
    std::stable_sort(edits.begin(), edits.end(), [](const Edit& a, const Edit& b) {
        return a.start != b.start ? a.start > b.start : a.end > b.end;
    });
    // A crafted file can make two edits cover the same bytes (an Exif value inside an offset field); applying
    // both would corrupt the result.
    for (qsizetype i = 1; i < edits.size(); ++i) {
        const Edit& later = edits[i - 1];
        if (edits[i].start == later.start && edits[i].end == later.end && edits[i].bytes == later.bytes) {
            edits.removeAt(i--);
            continue;
        }
        if (edits[i].end > later.start)
            return std::nullopt;
    }
    QByteArray result = content;
    for (const Edit& edit : edits)
        result.replace(edit.start, edit.end - edit.start, edit.bytes);
    return result;
}

}  // namespace qv::explorer
