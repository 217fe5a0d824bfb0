#include "OrientationFixtures.h"

#include <algorithm>

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QImageWriter>

namespace qv::explorer::test {

QByteArray be16(int value)
{
    const char bytes[] = {char((value >> 8) & 0xFF), char(value & 0xFF)};
    return QByteArray(bytes, 2);
}

QByteArray be32(std::uint32_t value)
{
    return be16(int(value >> 16)) + be16(int(value & 0xFFFF));
}

namespace {

QByteArray beN(std::uint64_t value, int bytes)
{
    QByteArray out(bytes, '\0');
    for (int i = 0; i < bytes && i < 8; ++i)
        out[bytes - 1 - i] = char((value >> (8 * i)) & 0xFF);
    return out;
}

QByteArray ordered(QByteArray bigEndianBytes, bool bigEndian)
{
    if (!bigEndian)
        std::reverse(bigEndianBytes.begin(), bigEndianBytes.end());
    return bigEndianBytes;
}

QByteArray tiff(bool bigEndian, const std::vector<IfdEntry>& entries, std::uint32_t nextLink, const QByteArray& tail)
{
    QByteArray out = bigEndian ? QByteArray("MM") : QByteArray("II");
    out += ordered(be16(42), bigEndian) + ordered(be32(8), bigEndian);
    out += ordered(be16(int(entries.size())), bigEndian);
    for (const IfdEntry& entry : entries) {
        out += ordered(be16(entry.tag), bigEndian) + ordered(be16(entry.type), bigEndian);
        out += ordered(be32(entry.count), bigEndian);
        out += entry.type == 3 && entry.count == 1 ? ordered(be16(int(entry.value)), bigEndian) + QByteArray(2, '\0')
                                                   : ordered(be32(entry.value), bigEndian);
    }
    return out + ordered(be32(nextLink), bigEndian) + tail;
}

}  // namespace

QByteArray jpegSegment(std::uint8_t marker, const QByteArray& payload)
{
    const char bytes[] = {'\xFF', char(marker)};
    return QByteArray(bytes, 2) + be16(int(payload.size()) + 2) + payload;
}

QByteArray exifPayload(bool bigEndian, const std::vector<IfdEntry>& entries, std::uint32_t nextLink,
                       const QByteArray& tail)
{
    return QByteArray("Exif\0\0", 6) + tiff(bigEndian, entries, nextLink, tail);
}

QByteArray jfifSegment()
{
    return jpegSegment(0xE0, QByteArray("JFIF\0\x01\x01\x00\x00\x01\x00\x01\x00\x00", 14));
}

QByteArray jpegFile(const std::vector<QByteArray>& segments)
{
    QByteArray out("\xFF\xD8", 2);
    for (const QByteArray& segment : segments)
        out += segment;
    out += jpegSegment(0xDA, QByteArray("\x01\x01\x00\x00\x3F\x00", 6));
    out += QByteArray("\x12\x34\xFF\x00\x56", 5);
    return out + QByteArray("\xFF\xD9", 2);
}

QByteArray realJpeg()
{
    QImage image(8, 4, QImage::Format_RGB32);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 8; ++x)
            image.setPixelColor(x, y, x < 4 ? QColor(Qt::red) : QColor(Qt::blue));
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(100);
    writer.write(image);
    return bytes;
}

QByteArray box(const char* type, const QByteArray& payload)
{
    return be32(std::uint32_t(payload.size() + 8)) + QByteArray(type, 4) + payload;
}

QByteArray fullBox(const char* type, int version, std::uint32_t flags, const QByteArray& payload)
{
    return box(type, QByteArray(1, char(version)) + beN(flags, 3) + payload);
}

namespace {

struct Item {
    std::uint32_t id = 0;
    QByteArray type;
    QByteArray data;
};

QByteArray exifItemData(const ExifItem& exif)
{
    std::vector<IfdEntry> entries{{0x010F, 2, 4, 0}};
    if (exif.orientation)
        entries.push_back({0x0112, exif.type, 1, *exif.orientation});
    return be32(0) + tiff(exif.bigEndian, entries, 0, {});
}

QByteArray metaBox(const HeifSpec& spec, const std::vector<Item>& items, std::uint64_t dataStart)
{
    const bool wideIDs = std::any_of(items.begin(), items.end(), [](const Item& item) { return item.id > 0xFFFF; });
    QByteArray children;
    children += fullBox("hdlr", 0, 0, QByteArray(4, '\0') + "pict" + QByteArray(12, '\0') + QByteArray(1, '\0'));
    children += spec.primaryID > 0xFFFF ? fullBox("pitm", 1, 0, be32(spec.primaryID))
                                        : fullBox("pitm", 0, 0, be16(int(spec.primaryID)));

    const int v = spec.ilocVersion;
    QByteArray iloc =
        QByteArray(1, char(spec.offsetSize << 4 | 4)) + QByteArray(1, char(spec.baseOffsets ? 4 << 4 : 0));
    iloc += v < 2 ? be16(int(items.size())) : be32(std::uint32_t(items.size()));
    std::uint64_t at = dataStart;
    for (const Item& item : items) {
        iloc += v < 2 ? be16(int(item.id)) : be32(item.id);
        if (v == 1 || v == 2)
            iloc += be16(0);
        iloc += be16(0);
        if (spec.baseOffsets)
            iloc += be32(std::uint32_t(at)) + be16(1) + beN(0, spec.offsetSize);
        else
            iloc += be16(1) + beN(at, spec.offsetSize);
        iloc += be32(std::uint32_t(item.data.size()));
        at += std::uint64_t(item.data.size());
    }
    children += fullBox("iloc", v, 0, iloc);

    QByteArray infos = wideIDs ? be32(std::uint32_t(items.size())) : be16(int(items.size()));
    for (const Item& item : items) {
        infos += item.id > 0xFFFF
                     ? fullBox("infe", 3, 0, be32(item.id) + be16(0) + item.type + QByteArray(1, '\0'))
                     : fullBox("infe", 2, 0, be16(int(item.id)) + be16(0) + item.type + QByteArray(1, '\0'));
    }
    children += fullBox("iinf", wideIDs ? 1 : 0, 0, infos);

    if (spec.withIref) {
        QByteArray references;
        for (const ExifItem& exif : spec.exif) {
            const std::uint32_t to = exif.describesPrimary ? spec.primaryID : 999;
            references += wideIDs ? box("cdsc", be32(exif.id) + be16(1) + be32(to))
                                  : box("cdsc", be16(int(exif.id)) + be16(1) + be16(int(to)));
        }
        children += fullBox("iref", wideIDs ? 1 : 0, 0, references);
    }

    QByteArray properties;
    int count = 0;
    for (int i = 0; i < spec.otherProperties; ++i, ++count)
        properties += fullBox("ispe", 0, 0, be32(8) + be32(4));
    QList<int> essential;
    if (spec.irotAngle || spec.emptyIrot) {
        properties += spec.emptyIrot ? box("irot", {}) : box("irot", QByteArray(1, char(*spec.irotAngle)));
        essential.append(++count);
    }
    if (spec.imir) {
        properties += box("imir", QByteArray(1, '\0'));
        essential.append(++count);
    }
    const bool wide = (spec.ipmaFlags & 1) != 0;
    const auto association = [&](int index, bool isEssential) {
        return wide ? be16((isEssential ? 0x8000 : 0) | index) : QByteArray(1, char((isEssential ? 0x80 : 0) | index));
    };
    std::vector<std::uint32_t> ids = spec.otherEntries;
    if (spec.primaryHasEntry)
        ids.push_back(spec.primaryID);
    std::sort(ids.begin(), ids.end());
    QByteArray entries = be32(std::uint32_t(ids.size()));
    for (const std::uint32_t id : ids) {
        entries += spec.ipmaVersion == 0 ? be16(int(id)) : be32(id);
        if (id != spec.primaryID) {
            entries += QByteArray(1, char(1)) + association(1, false);
            continue;
        }
        entries += QByteArray(1, char(count));
        for (int index = 1; index <= count; ++index)
            entries += association(index, essential.contains(index));
    }
    const QByteArray ipco = box("ipco", properties);
    const QByteArray ipma = fullBox("ipma", spec.ipmaVersion, spec.ipmaFlags, entries);
    children += box("iprp", spec.ipmaBeforeIpco ? ipma + ipco : ipco + ipma);

    const QByteArray payload = QByteArray(4, '\0') + children;
    if (spec.meta64)
        return be32(1) + "meta" + be32(0) + be32(std::uint32_t(payload.size() + 16)) + payload;
    return box("meta", payload);
}

}  // namespace

QByteArray heifFile(const HeifSpec& spec)
{
    std::vector<Item> items;
    QByteArray coded(spec.codedBytes, '\0');
    for (int i = 0; i < coded.size(); ++i)
        coded[i] = char(0x40 + i % 32);
    items.push_back({spec.primaryID, "hvc1", coded});
    for (const ExifItem& exif : spec.exif)
        items.push_back({exif.id, "Exif", exifItemData(exif)});
    std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.id < b.id; });

    const QByteArray ftyp = box("ftyp", QByteArray("heic") + be32(0) + "mif1heic");
    // The offset fields have a fixed width, so the first pass gives the final size of `meta`.
    const qsizetype metaSize = metaBox(spec, items, 0).size();
    const auto natural = std::uint64_t(ftyp.size() + metaSize + 8);
    QByteArray padding;
    if (spec.dataAt > natural) {
        const auto gap = std::max<std::uint64_t>(spec.dataAt - natural, 8);
        padding = box("free", QByteArray(qsizetype(gap - 8), '\0'));
    }
    const std::uint64_t dataStart = natural + std::uint64_t(padding.size());
    QByteArray data;
    for (const Item& item : items)
        data += item.data;
    const QByteArray mdat = spec.mdatToEnd ? be32(0) + "mdat" + data : box("mdat", data);
    return ftyp + metaBox(spec, items, dataStart) + padding + mdat;
}

}  // namespace qv::explorer::test
