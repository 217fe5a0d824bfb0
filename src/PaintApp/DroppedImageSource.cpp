#include "PaintApp/DroppedImageSource.h"

#include <QCoreApplication>
#include <QMimeData>
#include <QPromise>
#include <QUrl>

#include <QCoro/QCoroFuture>

#include "ImageFormats/ImageFormatSupport.h"
#include "PlatformX11/UriList.h"
#include "QuorvelleCoreUI/FilePromiseReceiver.h"
#include "QuorvelleCoreUI/FilePromiseReceiving.h"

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
        if (platform::isLocalFileUrl(url))
            files.append(platform::localFilePath(url));
    return files;
}

std::optional<QString> firstImageFile(const QStringList& files)
{
    for (const QString& file : files)
        if (image::ImageFormatSupport::fromPath(file))
            return file;
    return std::nullopt;
}

/// The first receiver that promises an image type, with the first such type's format.
std::optional<DroppedImageSource::Promise> promisedImage(const QMimeData& data)
{
    for (const std::shared_ptr<FilePromiseReceiver>& receiver : FilePromiseReceiver::receivers(data))
        for (const QString& type : receiver->fileTypes())
            if (const std::optional<ImageFormat> format = image::ImageFormatSupport::fromContentType(type))
                return DroppedImageSource::Promise{receiver, *format};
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
    if (const std::optional<Promise> promise = promisedImage(data))
        return promise->format;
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
    if (std::optional<Promise> promise = promisedImage(data))
        return DroppedImageSource{std::move(*promise)};
    return std::nullopt;
}

std::optional<ImageFormat> DroppedImageSource::imageFormat() const
{
    if (const auto* file = std::get_if<File>(&payload))
        return image::ImageFormatSupport::fromPath(file->path);
    if (const auto* data = std::get_if<Data>(&payload))
        return data->format;
    return std::get<Promise>(payload).format;
}

QCoro::Task<std::optional<QString>> DroppedImageSource::receive(std::shared_ptr<FilePromiseReceiver> receiver,
                                                                std::optional<std::chrono::milliseconds> deadline)
{
    auto promise = std::make_shared<QPromise<std::optional<QString>>>();
    promise->start();
    QFuture<std::optional<QString>> received = promise->future();
    FilePromiseReceiving::receive(std::move(receiver), QStringLiteral("QuorvellePaint-drop-"), deadline,
                                  QCoreApplication::instance(), [promise](std::optional<QString> path) {
                                      promise->addResult(std::move(path));
                                      promise->finish();
                                  });
    co_return co_await received;
}

void DroppedImageSource::discard(const QString& path)
{
    FilePromiseReceiving::discard(path);
}

}  // namespace qv::paintapp
