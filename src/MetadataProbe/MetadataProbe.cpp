#include "MetadataProbe/MetadataProbe.h"

#include <algorithm>

#include <QDateTime>
#include <QJsonArray>
#include <QRegularExpression>
#include <QUrl>

#include "ImageFormats/ImageHeader.h"
#include "ImageIO/ImageDescription.h"
#include "ImageIO/ImageMetadata.h"
#include "ImageIO/PaintImageIO.h"

namespace qv::metadataprobe {

namespace {

// Sizes beyond this are no picture any reader makes; they are not reported.
constexpr qint64 kLargestEdge = qint64(1) << 31;

void putKnown(QJsonObject& out, const char* key, const std::optional<QString>& value)
{
    if (value && !value->isEmpty())
        out.insert(QLatin1StringView(key), *value);
}

}  // namespace

std::optional<QByteArray> MetadataProbe::pathOfUri(const QString& uri)
{
    if (!uri.startsWith(u"file://"))
        return std::nullopt;
    const QByteArray encoded = uri.mid(7).toLatin1();
    if (!encoded.startsWith('/') || uri.mid(7).toLatin1() != uri.mid(7).toUtf8())
        return std::nullopt;
    const QByteArray path = QByteArray::fromPercentEncoding(encoded);
    if (path.isEmpty() || path.contains('\0'))
        return std::nullopt;
    return path;
}

QString MetadataProbe::uriOfPath(const QByteArray& path)
{
    return u"file://"_qs + QString::fromLatin1(path.toPercentEncoding("/"));
}

std::optional<qint64> MetadataProbe::exifDateMilliseconds(const QString& text)
{
    static const QRegularExpression shape(u"^\\d{4}:\\d{2}:\\d{2} \\d{2}:\\d{2}:\\d{2}$"_qs);
    if (!shape.match(text).hasMatch())
        return std::nullopt;
    const QDateTime date = QDateTime::fromString(text, u"yyyy:MM:dd HH:mm:ss"_qs);
    if (!date.isValid())
        return std::nullopt;
    return date.toMSecsSinceEpoch();
}

QJsonObject MetadataProbe::image(const QByteArray& encoded)
{
    QJsonObject out;
    const auto format = image::PaintImageIO::detectFormat(encoded);
    if (!format)
        return out;
    if (const auto size = image::PaintImageIO::declaredSize(encoded, *format);
        size && size->width > 0 && size->height > 0 && size->width <= kLargestEdge && size->height <= kLargestEdge) {
        const bool turned = image::ImageMetadata::orientation(encoded, *format) >= 5;
        const qint64 width = turned ? size->height : size->width;
        const qint64 height = turned ? size->width : size->height;
        out.insert(u"kMDItemPixelWidth"_qs, double(width));
        out.insert(u"kMDItemPixelHeight"_qs, double(height));
        if (width != height)
            out.insert(u"kMDItemOrientation"_qs, height < width ? 0 : 1);
    }
    const image::ImageHeader::Resolution resolution = image::ImageHeader::resolution(*format, encoded);
    if (resolution.horizontal && *resolution.horizontal > 0)
        out.insert(u"kMDItemResolutionWidthDPI"_qs, double(*resolution.horizontal));
    if (resolution.vertical && *resolution.vertical > 0)
        out.insert(u"kMDItemResolutionHeightDPI"_qs, double(*resolution.vertical));
    const image::ImageDescription description = image::ImageDescription::read(encoded, *format);
    if (description.bitsPerSample)
        out.insert(u"kMDItemBitsPerSample"_qs, *description.bitsPerSample);
    // The profile's name says more than the model; the two are never both given.
    if (description.profileName)
        putKnown(out, "kMDItemProfileName", description.profileName);
    else
        putKnown(out, "kMDItemColorSpace", description.colourModel);
    putKnown(out, "kMDItemAcquisitionMake", description.make);
    putKnown(out, "kMDItemAcquisitionModel", description.model);
    if (description.dateTimeOriginal)
        if (const auto ms = exifDateMilliseconds(*description.dateTimeOriginal))
            out.insert(u"kMDItemContentCreationDate"_qs, QJsonObject{{u"date"_qs, double(*ms)}});
    return out;
}

QJsonObject MetadataProbe::commonTags(const QList<QPair<QString, QString>>& tags)
{
    QJsonObject out;
    for (const auto& [key, value] : tags) {
        if (value.trimmed().isEmpty())
            continue;
        const QString name = key.toLower();
        if (name == u"title")
            out.insert(u"kMDItemTitle"_qs, value);
        else if (name == u"artist" || name == u"author")
            out.insert(u"kMDItemAuthors"_qs, QJsonArray{value});
        else if (name == u"album")
            out.insert(u"kMDItemAlbum"_qs, value);
    }
    return out;
}

QString MetadataProbe::codecCode(quint32 tag, const QString& codecName)
{
    QByteArray code;
    for (int i = 0; i < 4; ++i)
        code.append(char((tag >> (8 * i)) & 0xff));
    const bool printable = std::all_of(code.cbegin(), code.cend(), [](char c) { return c >= 0x20 && c < 0x7f; });
    const QString trimmed = QString::fromLatin1(code).trimmed();
    return printable && !trimmed.isEmpty() ? trimmed : codecName;
}

}  // namespace qv::metadataprobe
