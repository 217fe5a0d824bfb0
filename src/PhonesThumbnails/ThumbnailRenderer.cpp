#include "PhonesThumbnails/ThumbnailRenderer.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include <QImage>
#include <QMimeDatabase>
#include <QMimeType>

#include "ImageIO/PaintImageIO.h"
#include "ImageIO/PixelImage.h"

namespace qv::phonescore {

namespace {

constexpr double kThumbnailJpegQuality = 0.8;

bool isPictureOrMovieType(const QMimeType& type)
{
    const auto visual = [](const QString& name) { return name.startsWith(u"image/") || name.startsWith(u"video/"); };
    if (visual(type.name()))
        return true;
    const QStringList ancestors = type.allAncestors();
    return std::any_of(ancestors.begin(), ancestors.end(), visual);
}

}  // namespace

qint64 ThumbnailRenderer::clamp(qint64 size)
{
    return std::clamp(size, minPixelSize, maxPixelSize);
}

bool ThumbnailRenderer::hasThumbnail(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot < 0)
        return false;
    const QString extension = name.sliced(dot + 1);
    // A slash would make the rest a path, and a type looked up by a path's folders is no type of this name.
    if (extension.isEmpty() || extension.contains(u'/'))
        return false;
    static const QMimeDatabase database;
    const QMimeType type =
        database.mimeTypeForFile(QStringLiteral("thumbnail.") + extension, QMimeDatabase::MatchExtension);
    if (!type.isValid() || type.isDefault())
        return false;
    return isPictureOrMovieType(type);
}

std::optional<QByteArray> ThumbnailRenderer::render(const QByteArray& data, qint64 size)
{
    auto rendered = renderDetailed(data, size);
    if (!rendered)
        return std::nullopt;
    return std::move(rendered->bytes);
}

std::optional<ThumbnailRenderer::Rendered> ThumbnailRenderer::renderDetailed(const QByteArray& data, qint64 size)
{
    if (size < 1)
        return std::nullopt;
    // Fits an int for the box; a caller that did not clamp still gets a bounded box.
    const int edge = int(std::min<qint64>(size, 1 << 20));
    auto fitted =
        image::PaintImageIO::decodeFitting(data, QSize(edge, edge), image::PaintImageIO::FittingSource::fullImage);
    if (!fitted || fitted->isNull())
        return std::nullopt;
    const bool alpha = fitted->hasAlphaChannel();
    const QImage straight = fitted->convertToFormat(QImage::Format_RGBA8888);
    if (straight.isNull())
        return std::nullopt;
    const qint64 width = straight.width();
    const qint64 height = straight.height();
    std::vector<std::uint8_t> pixels(size_t(width * height * 4));
    for (qint64 y = 0; y < height; ++y)
        std::memcpy(pixels.data() + y * width * 4, straight.constScanLine(int(y)), size_t(width * 4));
    auto image = image::PixelImage::make(width, height, std::move(pixels));
    if (!image)
        return std::nullopt;
    const paint::ImageFormat format = alpha ? paint::ImageFormat::png : paint::ImageFormat::jpeg;
    auto encoded = image::PaintImageIO::encode(std::move(*image), format, kThumbnailJpegQuality, std::nullopt);
    if (!encoded)
        return std::nullopt;
    return Rendered{std::move(*encoded), format, QSize(int(width), int(height))};
}

}  // namespace qv::phonescore
