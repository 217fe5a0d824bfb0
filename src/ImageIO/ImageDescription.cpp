#include "ImageIO/ImageDescription.h"

#include <QBuffer>
#include <QImageReader>

#include "ImageFormats/ImageHeader.h"
#include "ImageIO/Exiv2PluginLoading.h"
#include "ImageIO/HeifCodec.h"
#include "ImageIO/PaintImageIO.h"

namespace qv::image {

namespace {

quint32 iccWord(const QByteArray& bytes, qint64 at)
{
    const auto* p = reinterpret_cast<const uchar*>(bytes.constData()) + at;
    return quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | quint32(p[3]);
}

bool iccHolds(const QByteArray& bytes, qint64 at, qint64 length)
{
    return at >= 0 && length >= 0 && at <= bytes.size() && length <= bytes.size() - at;
}

std::optional<QString> nonBlank(QString text)
{
    text = text.trimmed();
    return text.isEmpty() ? std::nullopt : std::optional(text);
}

// A field written with a NUL inside ends there.
std::optional<QString> exifText(const QByteArray& written)
{
    return nonBlank(QString::fromUtf8(written.constData()));
}

// The number of components the first start-of-frame marker states; none when the data ends before it.
std::optional<int> jpegComponentCount(const QByteArray& bytes)
{
    const auto* p = reinterpret_cast<const uchar*>(bytes.constData());
    const qint64 size = bytes.size();
    if (size < 4 || p[0] != 0xff || p[1] != 0xd8)
        return std::nullopt;
    qint64 at = 2;
    while (at + 4 <= size) {
        if (p[at] != 0xff)
            return std::nullopt;
        const uchar marker = p[at + 1];
        if (marker == 0xff) {
            ++at;
            continue;
        }
        const qint64 length = qint64(p[at + 2]) << 8 | p[at + 3];
        const bool frame = marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
        if (frame)
            return at + 9 < size ? std::optional(int(p[at + 9])) : std::nullopt;
        if (marker == 0xda || length < 2)
            return std::nullopt;
        at += 2 + length;
    }
    return std::nullopt;
}

}  // namespace

std::optional<QString> ImageDescription::iccDescription(const QByteArray& profile)
{
    constexpr qint64 headerSize = 128;
    if (!iccHolds(profile, headerSize, 4) || profile.mid(36, 4) != "acsp")
        return std::nullopt;
    const qint64 count = iccWord(profile, headerSize);
    if (count > (profile.size() - headerSize - 4) / 12)
        return std::nullopt;
    for (qint64 i = 0; i < count; ++i) {
        const qint64 entry = headerSize + 4 + 12 * i;
        if (profile.mid(entry, 4) != "desc")
            continue;
        const qint64 offset = iccWord(profile, entry + 4);
        const qint64 size = iccWord(profile, entry + 8);
        if (!iccHolds(profile, offset, size) || size < 12)
            return std::nullopt;
        const QByteArray tag = profile.mid(offset, size);
        if (tag.startsWith("desc")) {
            const qint64 length = iccWord(tag, 8);
            if (!iccHolds(tag, 12, length))
                return std::nullopt;
            QByteArray ascii = tag.mid(12, length);
            if (const qsizetype nul = ascii.indexOf('\0'); nul >= 0)
                ascii.truncate(nul);
            return nonBlank(QString::fromLatin1(ascii));
        }
        if (tag.startsWith("mluc") && iccHolds(tag, 16, 12)) {
            // The first record: UTF-16 big-endian text.
            const qint64 length = iccWord(tag, 16 + 4);
            const qint64 at = iccWord(tag, 16 + 8);
            if (!iccHolds(tag, at, length) || length % 2 != 0)
                return std::nullopt;
            QString text;
            for (qint64 k = 0; k < length; k += 2)
                text.append(QChar(ushort(uchar(tag[at + k]) << 8 | uchar(tag[at + k + 1]))));
            if (const qsizetype nul = text.indexOf(QChar(0)); nul >= 0)
                text.truncate(nul);
            return nonBlank(text);
        }
        return std::nullopt;
    }
    return std::nullopt;
}

ImageDescription ImageDescription::read(const QByteArray& encoded, paint::ImageFormat format)
{
    ImageDescription description;
    if (encoded.isEmpty())
        return description;
    // The camera and the profile come from exiv2's plugin; without it they are absent and the rest is still read.
    const Exiv2PluginFunctions* plugin = format != paint::ImageFormat::bmp ? detail::exiv2Plugin() : nullptr;
    if (plugin) {
        Exiv2Description read;
        if (format == paint::ImageFormat::heic) {
            const QByteArray block = HeifCodec::metadataBlocks(encoded).exif;
            if (!block.isEmpty())
                plugin->describeExif(&block, &read);
        } else {
            plugin->describeFile(&encoded, &read);
        }
        description.make = exifText(read.make);
        description.model = exifText(read.model);
        description.dateTimeOriginal = exifText(read.dateTimeOriginal);
        description.profileName = iccDescription(read.iccProfile);
    }
    if (format == paint::ImageFormat::png && encoded.size() >= 26 && encoded.mid(12, 4) == "IHDR") {
        const int depth = uchar(encoded[24]);
        const int colourType = uchar(encoded[25]);
        if (depth >= 1 && depth <= 16)
            description.bitsPerSample = depth;
        description.colourModel = (colourType == 0 || colourType == 4) ? u"Gray"_qs : u"RGB"_qs;
    } else if (format == paint::ImageFormat::jpeg) {
        description.bitsPerSample = ImageHeader::jpegSamplePrecision(encoded);
        if (const auto components = jpegComponentCount(encoded))
            description.colourModel = *components == 1 ? u"Gray"_qs : *components == 4 ? u"CMYK"_qs : u"RGB"_qs;
    } else if (format != paint::ImageFormat::png) {
        // Qt's reader for the other formats; it reads the header only.
        QBuffer buffer;
        buffer.setData(encoded);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        const QImage::Format pixels = reader.imageFormat();
        if (pixels == QImage::Format_Grayscale8 || pixels == QImage::Format_Grayscale16 || pixels == QImage::Format_Mono
            || pixels == QImage::Format_MonoLSB)
            description.colourModel = u"Gray"_qs;
        else if (pixels != QImage::Format_Invalid)
            description.colourModel = u"RGB"_qs;
    }
    return description;
}

}  // namespace qv::image
