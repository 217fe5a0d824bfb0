#include "PaintApp/DroppedImageSource.h"

#include <QMimeData>
#include <QUrl>

#include "ImageFormats/ImageFormatSupport.h"

namespace qv::paintapp {

using paint::ImageFormat;

namespace {

const QString pngType = QStringLiteral("image/png");
const QString tiffType = QStringLiteral("image/tiff");

/// The local files of the drop; empty when it names none.
QStringList localFiles(const QMimeData& data)
{
    QStringList files;
    if (!data.hasUrls())
        return files;
    for (const QUrl& url : data.urls())
        if (url.isLocalFile())
            files.append(url.toLocalFile());
    return files;
}

std::optional<QString> firstImageFile(const QStringList& files)
{
    for (const QString& file : files)
        if (image::ImageFormatSupport::fromPath(file))
            return file;
    return std::nullopt;
}

}  // namespace

std::optional<ImageFormat> DroppedImageSource::format(const QMimeData& data)
{
    const QStringList files = localFiles(data);
    if (!files.isEmpty()) {
        // Files decide alone: image data beside them is not looked at.
        const std::optional<QString> file = firstImageFile(files);
        return file ? image::ImageFormatSupport::fromPath(*file) : std::nullopt;
    }
    if (data.hasFormat(pngType))
        return ImageFormat::png;
    if (data.hasFormat(tiffType))
        return ImageFormat::tiff;
    return std::nullopt;
}

std::optional<DroppedImageSource> DroppedImageSource::resolve(const QMimeData& data)
{
    const QStringList files = localFiles(data);
    if (!files.isEmpty()) {
        const std::optional<QString> file = firstImageFile(files);
        if (!file)
            return std::nullopt;
        return DroppedImageSource{File{*file}};
    }
    if (data.hasFormat(pngType))
        return DroppedImageSource{Data{data.data(pngType), ImageFormat::png}};
    if (data.hasFormat(tiffType))
        return DroppedImageSource{Data{data.data(tiffType), ImageFormat::tiff}};
    return std::nullopt;
}

std::optional<ImageFormat> DroppedImageSource::imageFormat() const
{
    if (const auto* file = std::get_if<File>(&payload))
        return image::ImageFormatSupport::fromPath(file->path);
    return std::get<Data>(payload).format;
}

}  // namespace qv::paintapp
