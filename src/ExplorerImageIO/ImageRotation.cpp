#include "ExplorerImageIO/ImageRotation.h"

#include <algorithm>

#include <QColorSpace>
#include <QTransform>

#include "ExplorerCore/HEIFRotation.h"
#include "ExplorerCore/JPEGOrientation.h"
#include "ImageFormats/ImageFormatSupport.h"
#include "ImageIO/ImageMetadata.h"
#include "ImageIO/PaintFile.h"
#include "ImageIO/PaintImageIO.h"
#include "ImageIO/StoredImageIO.h"
#include "ImageIO/UprightMetadata.h"
#include "QuorvelleCore/Documents/DocumentFileWriter.h"

namespace qv::explorer {

const std::array<ImageRotation::Orientation, 8> ImageRotation::table{{
    {1, 0, 0, 1},
    {-1, 0, 0, 1},
    {-1, 0, 0, -1},
    {1, 0, 0, -1},
    {0, 1, 1, 0},
    {0, -1, 1, 0},
    {0, -1, -1, 0},
    {0, 1, -1, 0},
}};

namespace {

using image::ImageIOError;
using paint::ImageFormat;

// A HEIF's rotation property as the EXIF value that shows the picture the same way: counter-clockwise quarter
// turns 0, 1, 2, 3 are 1, 8, 3, 6. A mirrored item has no such value here and counts as upright.
std::uint16_t heifOrientation(const QByteArray& content)
{
    const auto layout = HEIFRotation::parse(content);
    if (!layout)
        return 1;
    const auto properties = layout->primaryProperties();
    if (std::any_of(properties.begin(), properties.end(), [](const auto& p) { return p.first.type == u"imir"; }))
        return 1;
    const auto irot =
        std::find_if(properties.begin(), properties.end(), [](const auto& p) { return p.first.type == u"irot"; });
    if (irot == properties.end() || irot->first.end <= irot->first.payload)
        return 1;
    static constexpr std::uint16_t byAngle[] = {1, 8, 3, 6};
    return byAngle[uchar(content[irot->first.payload]) & 3];
}

std::optional<QByteArray> losslessRewrite(const QByteArray& content, ImageFormat format, std::uint16_t orientation)
{
    if (format == ImageFormat::jpeg)
        return JPEGOrientation::write(content, orientation);
    if (format == ImageFormat::heic)
        return HEIFRotation::write(content, orientation);
    return std::nullopt;
}

}  // namespace

ImageRotation::Orientation ImageRotation::Orientation::fromExif(std::uint32_t value)
{
    return value >= 1 && value <= 8 ? table[value - 1] : table[0];
}

std::uint16_t ImageRotation::Orientation::exif() const
{
    const auto found = std::find(table.begin(), table.end(), *this);
    return found == table.end() ? 1 : std::uint16_t(found - table.begin() + 1);
}

ImageRotation::Orientation ImageRotation::Orientation::turnedClockwise() const
{
    return {-c, -d, a, b};
}

ImageRotation::Orientation ImageRotation::Orientation::turned(qint64 quarterTurns) const
{
    Orientation result = *this;
    for (qint64 i = 0; i < (quarterTurns & 3); ++i)
        result = result.turnedClockwise();
    return result;
}

std::uint16_t ImageRotation::orientationOf(const QByteArray& content, paint::ImageFormat format)
{
    if (format == ImageFormat::heic)
        return heifOrientation(content);
    return image::ImageMetadata::orientation(content, format);
}

QImage ImageRotation::render(const QImage& stored, Orientation orientation)
{
    // Every orientation is a mirror (or none) followed by clockwise quarter turns; both move whole pixels.
    const Orientation mirror{-1, 0, 0, 1};
    for (const bool mirrored : {false, true}) {
        for (int turns = 0; turns < 4; ++turns) {
            if ((mirrored ? mirror : table[0]).turned(turns) != orientation)
                continue;
            QImage out = mirrored ? stored.mirrored(true, false) : stored;
            // Qt turns whole bytes exactly; packed pixels are spread to a byte each first, colour table kept.
            if (turns % 2 == 1 && out.depth() < 8)
                out.convertTo(QImage::Format_Indexed8);
            if (turns != 0)
                out = out.transformed(QTransform().rotate(90.0 * turns), Qt::FastTransformation);
            for (const QString& key : stored.textKeys())
                out.setText(key, stored.text(key));
            out.setColorSpace(stored.colorSpace());
            const bool quarter = turns % 2 == 1;
            out.setDotsPerMeterX(quarter ? stored.dotsPerMeterY() : stored.dotsPerMeterX());
            out.setDotsPerMeterY(quarter ? stored.dotsPerMeterX() : stored.dotsPerMeterY());
            return out;
        }
    }
    return stored;
}

Expected<void, ImageRotation::Error> ImageRotation::rotate(const QString& path, qint64 quarterTurns)
{
    const qint64 turns = quarterTurns & 3;
    if (turns == 0)
        return {};
    auto content = image::PaintFile::readBytes(path);
    if (!content)
        return Unexpected(Error(content.error()));
    const auto format = image::PaintImageIO::detectFormat(*content);
    if (!format)
        return Unexpected(Error(Unsupported{}));

    const Orientation current = Orientation::fromExif(orientationOf(*content, *format));
    const Orientation next = current.turned(turns);
    auto rewritten = losslessRewrite(*content, *format, next.exif());
    if (!rewritten) {
        if (!image::ImageFormatSupport::canWrite(*format))
            return Unexpected(Error(Unsupported{}));
        const auto stored = image::StoredImageIO::read(*content, *format);
        if (!stored)
            return Unexpected(Error(Unsupported{}));
        // A HEIF is read with its own rotation applied: only the turn itself is left to do.
        const Orientation drawn = *format == ImageFormat::heic ? Orientation{}.turned(turns) : next;
        const auto metadata = image::UprightMetadata::read(*content, *format);
        auto encoded = image::StoredImageIO::encode(render(*stored, drawn), *format, metadata ? &*metadata : nullptr);
        if (!encoded)
            return Unexpected(Error(Unsupported{}));
        rewritten = std::move(*encoded);
    }
    const auto written = DocumentFileWriter::write(*rewritten, path);
    if (!written)
        return Unexpected(Error(written.error()));
    return {};
}

}  // namespace qv::explorer
