#include "ImageFixtures.h"

#include <array>

#include <gtest/gtest.h>

#include <exiv2/exiv2.hpp>

#include "ImageIO/PaintImageIO.h"

namespace qv::image::test {

namespace {

std::uint32_t crc32(const QByteArray& data)
{
    static const auto table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    std::uint32_t c = 0xFFFFFFFFu;
    for (char ch : data)
        c = table[(c ^ std::uint8_t(ch)) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

void putBE32(QByteArray& out, std::uint32_t v)
{
    out.append(char(v >> 24)).append(char(v >> 16)).append(char(v >> 8)).append(char(v));
}

void putLE(QByteArray& out, std::uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.append(char((v >> (8 * i)) & 0xFF));
}

void pngChunk(QByteArray& out, const char* type, const QByteArray& data)
{
    putBE32(out, std::uint32_t(data.size()));
    const QByteArray typed = QByteArray(type) + data;
    out.append(typed);
    putBE32(out, crc32(typed));
}

}  // namespace

PixelImage patternImage(int width, int height, std::uint8_t alpha)
{
    std::vector<std::uint8_t> bytes;
    bytes.reserve(size_t(width * height * 4));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            bytes.push_back(std::uint8_t(width > 1 ? x * 255 / (width - 1) : 0));
            bytes.push_back(std::uint8_t(height > 1 ? y * 255 / (height - 1) : 0));
            bytes.push_back(std::uint8_t((x + y) * 7));
            bytes.push_back(alpha);
        }
    return *PixelImage::make(width, height, std::move(bytes));
}

PixelImage solidImage(int width, int height, std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a)
{
    std::vector<std::uint8_t> bytes;
    for (int i = 0; i < width * height; ++i)
        bytes.insert(bytes.end(), {r, g, b, a});
    return *PixelImage::make(width, height, std::move(bytes));
}

QByteArray encoded(const PixelImage& image, paint::ImageFormat format)
{
    auto bytes = PaintImageIO::encode(image, format, 0.9, std::nullopt);
    EXPECT_TRUE(bytes.has_value()) << rawValue(format);
    return bytes ? *bytes : QByteArray();
}

QByteArray pngHeader(std::uint32_t width, std::uint32_t height)
{
    QByteArray out("\x89PNG\r\n\x1a\n", 8);
    QByteArray ihdr;
    putBE32(ihdr, width);
    putBE32(ihdr, height);
    ihdr.append(char(8)).append(char(6)).append(char(0)).append(char(0)).append(char(0));
    pngChunk(out, "IHDR", ihdr);
    pngChunk(out, "IDAT", QByteArray("\x78\x9c\x03\x00\x00\x00\x00\x01", 8));  // an empty zlib stream
    pngChunk(out, "IEND", {});
    return out;
}

QByteArray bmpHeader(std::int32_t width, std::int32_t height)
{
    QByteArray out("BM");
    putLE(out, 54, 4);  // file size: the headers alone
    putLE(out, 0, 4);
    putLE(out, 54, 4);  // pixel data offset
    putLE(out, 40, 4);
    putLE(out, std::uint32_t(width), 4);
    putLE(out, std::uint32_t(height), 4);
    putLE(out, 1, 2);   // planes
    putLE(out, 32, 2);  // bits per pixel
    putLE(out, 0, 4);   // no compression
    putLE(out, 0, 4);
    putLE(out, 2835, 4);
    putLE(out, 2835, 4);
    putLE(out, 0, 4);
    putLE(out, 0, 4);
    return out;
}

QByteArray bmpFile(const BmpSpec& spec)
{
    const bool os2 = spec.headerSize == 12;
    const bool masksAfterHeader = spec.headerSize == 40 && (spec.compression == 3 || spec.compression == 6);
    const int maskBytes = masksAfterHeader ? (spec.compression == 6 ? 16 : 12) : 0;
    const int entry = os2 ? 3 : 4;
    const auto pixelOffset = std::uint32_t(14 + spec.headerSize + maskBytes + int(spec.palette.size()) * entry);

    QByteArray info;
    if (os2) {
        putLE(info, 12, 4);
        putLE(info, std::uint32_t(spec.width), 2);
        putLE(info, std::uint32_t(spec.height), 2);
        putLE(info, 1, 2);
        putLE(info, std::uint32_t(spec.bitsPerPixel), 2);
    } else {
        putLE(info, std::uint32_t(spec.headerSize), 4);
        putLE(info, std::uint32_t(spec.width), 4);
        putLE(info, std::uint32_t(spec.topDown ? -spec.height : spec.height), 4);
        putLE(info, 1, 2);
        putLE(info, std::uint32_t(spec.bitsPerPixel), 2);
        putLE(info, std::uint32_t(spec.compression), 4);
        putLE(info, 0, 4);  // image size: may be 0 for uncompressed rows
        putLE(info, 2835, 4);
        putLE(info, 2835, 4);
        putLE(info, spec.coloursUsed.value_or(std::uint32_t(spec.palette.size())), 4);
        putLE(info, 0, 4);
        for (int i = 0; i < 4 && info.size() + 4 <= spec.headerSize; ++i)
            putLE(info, spec.masks[size_t(i)], 4);
        info.append(QByteArray(spec.headerSize - info.size(), '\0'));
        for (int i = 0; i < maskBytes / 4; ++i)
            putLE(info, spec.masks[size_t(i)], 4);
    }
    for (const auto& c : spec.palette) {
        info.append(char(c[2])).append(char(c[1])).append(char(c[0]));
        if (!os2)
            info.append('\0');
    }

    QByteArray pixels = spec.runs;
    if (spec.runs.isEmpty()) {
        const int rowBytes = (spec.width * spec.bitsPerPixel + 31) / 32 * 4;
        for (int fileRow = 0; fileRow < spec.height; ++fileRow) {
            const int y = spec.topDown ? fileRow : spec.height - 1 - fileRow;
            QByteArray row(rowBytes, '\0');
            for (int x = 0; x < spec.width; ++x) {
                const std::uint32_t v = spec.pixels.at(size_t(y * spec.width + x));
                if (spec.bitsPerPixel < 8) {
                    const int bit = x * spec.bitsPerPixel;
                    row[bit / 8] = char(uchar(row[bit / 8]) | (v << (8 - spec.bitsPerPixel - bit % 8)));
                } else {
                    for (int i = 0; i < spec.bitsPerPixel / 8; ++i)
                        row[x * spec.bitsPerPixel / 8 + i] = char((v >> (8 * i)) & 0xFF);
                }
            }
            pixels.append(row);
        }
    }

    QByteArray out("BM");
    putLE(out, std::uint32_t(14 + info.size() + pixels.size()), 4);
    putLE(out, 0, 4);
    putLE(out, pixelOffset, 4);
    return out + info + pixels;
}

QByteArray png16(int width, int height, const std::vector<std::array<std::uint16_t, 3>>& pixels,
                 std::optional<std::array<std::uint16_t, 3>> key)
{
    QByteArray out("\x89PNG\r\n\x1a\n", 8);
    QByteArray ihdr;
    putBE32(ihdr, std::uint32_t(width));
    putBE32(ihdr, std::uint32_t(height));
    ihdr.append(char(16)).append(char(2)).append(char(0)).append(char(0)).append(char(0));
    pngChunk(out, "IHDR", ihdr);
    const auto putBE16 = [](QByteArray& to, std::uint16_t v) { to.append(char(v >> 8)).append(char(v & 0xFF)); };
    if (key) {
        QByteArray trns;
        for (std::uint16_t v : *key)
            putBE16(trns, v);
        pngChunk(out, "tRNS", trns);
    }
    QByteArray raw;
    for (int y = 0; y < height; ++y) {
        raw.append('\0');  // no filter
        for (int x = 0; x < width; ++x)
            for (std::uint16_t v : pixels.at(size_t(y * width + x)))
                putBE16(raw, v);
    }
    pngChunk(out, "IDAT", qCompress(raw).mid(4));  // qCompress puts the length before the zlib stream
    pngChunk(out, "IEND", {});
    return out;
}

QByteArray withJpegSize(QByteArray file, std::uint16_t width, std::uint16_t height)
{
    for (qsizetype i = 2; i + 9 < file.size(); ++i) {
        const auto m = std::uint8_t(file[i + 1]);
        if (std::uint8_t(file[i]) == 0xFF && m >= 0xC0 && m <= 0xC2) {
            file[i + 5] = char(height >> 8);
            file[i + 6] = char(height & 0xFF);
            file[i + 7] = char(width >> 8);
            file[i + 8] = char(width & 0xFF);
            return file;
        }
    }
    ADD_FAILURE() << "no start-of-frame marker";
    return file;
}

QByteArray jpegWithScanCut(const QByteArray& file)
{
    const qsizetype scan = file.lastIndexOf("\xFF\xDA");
    const qsizetype end = file.lastIndexOf("\xFF\xD9");
    if (scan < 0 || end < scan + 64) {
        ADD_FAILURE() << "no scan to cut";
        return file;
    }
    QByteArray cut = file.left(scan + (end - scan) / 2);
    // A cut after a 0xFF would make the marker a stuffed byte's; the marker must stay a marker.
    while (cut.endsWith('\xFF'))
        cut.chop(1);
    return cut + QByteArray("\xFF\xD9", 2);
}

QByteArray withHeifSize(QByteArray file, std::uint32_t width, std::uint32_t height)
{
    int found = 0;
    for (qsizetype i = file.indexOf("ispe"); i >= 0; i = file.indexOf("ispe", i + 4)) {
        QByteArray size;
        putBE32(size, width);
        putBE32(size, height);
        file.replace(i + 8, 8, size);
        ++found;
    }
    EXPECT_GT(found, 0) << "no ispe box";
    return file;
}

QByteArray withoutHeifSize(QByteArray file)
{
    int found = 0;
    for (qsizetype i = file.indexOf("ispe"); i >= 0; i = file.indexOf("ispe", i + 4)) {
        file.replace(i, 4, "xspe");
        ++found;
    }
    EXPECT_GT(found, 0) << "no ispe box";
    return file;
}

QByteArray tiffHeader(std::uint32_t width, std::uint32_t height)
{
    struct Entry {
        std::uint16_t tag;
        std::uint16_t type;
        std::uint32_t value;
    };
    constexpr std::uint16_t kShort = 3, kLong = 4;
    const std::uint32_t pixels = 8 + 2 + 10 * 12 + 4;  // right after the IFD
    const std::array<Entry, 10> entries{{
        {256, kLong, width},
        {257, kLong, height},
        {258, kShort, 8},  // bits per sample
        {259, kShort, 1},  // no compression
        {262, kShort, 1},  // black is zero
        {273, kLong, pixels},
        {277, kShort, 1},  // samples per pixel
        {278, kLong, height},
        {279, kLong, width * height},
        {284, kShort, 1},  // planar configuration: chunky
    }};
    QByteArray out("II*");
    out.append(char(0));
    putLE(out, 8, 4);
    putLE(out, std::uint32_t(entries.size()), 2);
    for (const Entry& e : entries) {
        putLE(out, e.tag, 2);
        putLE(out, e.type, 2);
        putLE(out, 1, 4);
        putLE(out, e.value, e.type == kShort ? 2 : 4);
        if (e.type == kShort)
            putLE(out, 0, 2);
    }
    putLE(out, 0, 4);  // no further IFD
    return out;
}

QByteArray withPngDensity(const QByteArray& png, std::uint32_t x, std::uint32_t y, std::uint8_t unit)
{
    QByteArray data;
    putBE32(data, x);
    putBE32(data, y);
    data.append(char(unit));
    QByteArray chunk;
    pngChunk(chunk, "pHYs", data);
    constexpr qsizetype afterIhdr = 8 + 12 + 13;
    return QByteArray(png).insert(afterIhdr, chunk);
}

QByteArray tiffWithResolution(std::uint32_t width, std::uint32_t height, std::array<std::uint32_t, 2> x,
                              std::array<std::uint32_t, 2> y, std::uint16_t unit, bool bigEndian)
{
    struct Entry {
        std::uint16_t tag;
        std::uint16_t type;
        std::uint32_t value;  // for a rational: its index in `rationals`
    };
    constexpr std::uint16_t kShort = 3, kLong = 4, kRational = 5;
    std::vector<std::array<std::uint32_t, 2>> rationals;
    std::vector<Entry> entries{
        {256, kLong, width}, {257, kLong, height}, {258, kShort, 8},
        {259, kShort, 1},    {262, kShort, 1},     {273, kLong, 0},  // the strip's offset, set below
        {277, kShort, 1},    {278, kLong, height}, {279, kLong, width * height},
    };
    for (const auto& [tag, value] : {std::pair{std::uint16_t(282), x}, std::pair{std::uint16_t(283), y}}) {
        if (value[0] == 0 && value[1] == 0)
            continue;
        entries.push_back({tag, kRational, std::uint32_t(rationals.size())});
        rationals.push_back(value);
    }
    entries.push_back({284, kShort, 1});
    if (unit != 0)
        entries.push_back({296, kShort, unit});
    const auto put = [bigEndian](QByteArray& out, std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            out.append(char(v >> (8 * (bigEndian ? bytes - 1 - i : i))));
    };
    const std::uint32_t rationalsAt = 8 + 2 + std::uint32_t(entries.size()) * 12 + 4;
    const std::uint32_t pixels = rationalsAt + std::uint32_t(rationals.size()) * 8;
    QByteArray out(bigEndian ? QByteArray("MM\0*", 4) : QByteArray("II*\0", 4));
    put(out, 8, 4);
    put(out, std::uint32_t(entries.size()), 2);
    for (const Entry& e : entries) {
        put(out, e.tag, 2);
        put(out, e.type, 2);
        put(out, 1, 4);
        if (e.type == kRational)
            put(out, rationalsAt + e.value * 8, 4);
        else if (e.type == kShort) {
            put(out, e.value, 2);
            put(out, 0, 2);
        } else
            put(out, e.tag == 273 ? pixels : e.value, 4);
    }
    put(out, 0, 4);
    for (const auto& r : rationals) {
        put(out, r[0], 4);
        put(out, r[1], 4);
    }
    return out;
}

QByteArray gifHeader(std::uint16_t width, std::uint16_t height)
{
    QByteArray out("GIF89a");
    putLE(out, width, 2);
    putLE(out, height, 2);
    out.append(char(0)).append(char(0)).append(char(0));  // no global colour table
    out.append(char(0x2C));
    putLE(out, 0, 2);
    putLE(out, 0, 2);
    putLE(out, width, 2);
    putLE(out, height, 2);
    out.append(char(0));
    return out;
}

QByteArray gifFrames(int frames)
{
    QByteArray out("GIF89a");
    putLE(out, 1, 2);
    putLE(out, 1, 2);
    out.append(char(0x80)).append(char(0)).append(char(0));
    out.append(QByteArray("\x00\x00\x00\xff\xff\xff", 6));
    for (int f = 0; f < frames; ++f) {
        out.append(QByteArray("\x21\xf9\x04\x00\x0a\x00\x00\x00", 8));  // graphic control: 0.1 s
        out.append(char(0x2C));
        putLE(out, 0, 2);
        putLE(out, 0, 2);
        putLE(out, 1, 2);
        putLE(out, 1, 2);
        out.append(char(0));
        out.append(QByteArray("\x02\x02\x44\x01\x00", 5));
    }
    out.append(char(0x3B));
    return out;
}

QByteArray withMetadata(const QByteArray& file, const std::vector<std::pair<const char*, const char*>>& exif,
                        const QByteArray& xmpPacket)
{
    auto image = Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte*>(file.constData()), long(file.size()));
    image->readMetadata();
    Exiv2::ExifData data = image->exifData();
    for (const auto& [key, value] : exif)
        data[key] = std::string(value);
    image->setExifData(data);
    if (!xmpPacket.isEmpty())
        image->setXmpPacket(xmpPacket.toStdString());
    image->writeMetadata();
    Exiv2::BasicIo& io = image->io();
    io.open();
    QByteArray out(qsizetype(io.size()), Qt::Uninitialized);
    io.read(reinterpret_cast<Exiv2::byte*>(out.data()), long(out.size()));
    io.close();
    return out;
}

QStringList xmpKeys(const QByteArray& packet)
{
    Exiv2::XmpData data;
    if (Exiv2::XmpParser::decode(data, packet.toStdString()) != 0)
        return {QStringLiteral("<unreadable>")};
    QStringList keys;
    for (const auto& d : data)
        keys << QString::fromStdString(d.groupName() + ":" + d.tagName());
    keys.sort();
    return keys;
}

QStringList exifLines(const QByteArray& file)
{
    auto image = Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte*>(file.constData()), long(file.size()));
    image->readMetadata();
    QStringList lines;
    for (const auto& d : image->exifData())
        lines << QString::fromStdString(d.key() + "=" + d.toString());
    return lines;
}

QByteArray xmpPacket(const QString& body)
{
    return QStringLiteral(
               "<?xpacket begin=\"\uFEFF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>"
               "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
               "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
               "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\""
               " xmlns:tiff=\"http://ns.adobe.com/tiff/1.0/\" xmlns:exif=\"http://ns.adobe.com/exif/1.0/\""
               " xmlns:photoshop=\"http://ns.adobe.com/photoshop/1.0/\""
               " xmlns:crs=\"http://ns.adobe.com/camera-raw-settings/1.0/\""
               " xmlns:iio=\"http://example.org/quorvelle-test/iio/\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" "
               "%1></rdf:Description></rdf:RDF></x:xmpmeta><?xpacket end=\"w\"?>")
        .arg(body)
        .toUtf8();
}

}  // namespace qv::image::test
