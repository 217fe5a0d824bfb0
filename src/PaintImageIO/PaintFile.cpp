#include "PaintImageIO/PaintFile.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>

#include "PaintCore/Canvas.h"
#include "PaintImageIO/PaintImageIO.h"
#include "QuorvelleCore/Documents/DocumentFileWriter.h"
#include "QuorvelleCore/Foundation/UniqueFd.h"

namespace qv::paint {

namespace {

SuiteError fileError(int code, const QString& path)
{
    return SuiteError{QStringLiteral("documents"), code,
                      QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(code)))};
}

} // namespace

Expected<QByteArray, SuiteError> PaintFile::readBytes(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    // Non-blocking, so that opening a pipe returns at once; the type is checked before any read.
    UniqueFd fd(::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (fd.get() < 0)
        return Unexpected(fileError(errno, path));
    struct stat st{};
    if (::fstat(fd.get(), &st) != 0)
        return Unexpected(fileError(errno, path));
    if (S_ISDIR(st.st_mode))
        return Unexpected(fileError(EISDIR, path));
    if (!S_ISREG(st.st_mode))
        return Unexpected(fileError(EINVAL, path));
    QFile file;
    if (!file.open(fd.get(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
        return Unexpected(fileError(EIO, path));
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return Unexpected(fileError(EIO, path));
    return bytes;
}

Expected<PaintFile::Document, PaintFileError> PaintFile::readDocument(const QString& path)
{
    auto bytes = readBytes(path);
    if (!bytes)
        return Unexpected(PaintFileError(bytes.error()));
    auto decoded = PaintImageIO::decodeWithMetadata(*bytes);
    if (!decoded)
        return Unexpected(PaintFileError(decoded.error()));
    return Document{std::move(decoded->image), std::move(decoded->metadata)};
}

Expected<PixelImage, PaintFileError> PaintFile::readImage(const QString& path)
{
    auto bytes = readBytes(path);
    if (!bytes)
        return Unexpected(PaintFileError(bytes.error()));
    auto decoded = PaintImageIO::decode(*bytes);
    if (!decoded)
        return Unexpected(PaintFileError(decoded.error()));
    return std::move(*decoded);
}

Expected<Canvas, PaintFileError> PaintFile::read(const QString& path)
{
    auto image = readImage(path);
    if (!image)
        return Unexpected(image.error());
    return image->makeCanvas();
}

Expected<void, PaintFileError> PaintFile::write(const PixelImage& image, const QString& path, ImageFormat format,
                                                double quality, const std::optional<ImageMetadata>& metadata)
{
    auto encoded = PaintImageIO::encode(image, format, quality, metadata);
    if (!encoded)
        return Unexpected(PaintFileError(encoded.error()));
    auto written = DocumentFileWriter::write(*encoded, path);
    if (!written)
        return Unexpected(PaintFileError(written.error()));
    return {};
}

Expected<void, PaintFileError> PaintFile::write(const Canvas& canvas, const QString& path, ImageFormat format,
                                                double quality)
{
    return write(PixelImage::snapshot(canvas), path, format, quality, std::nullopt);
}

} // namespace qv::paint
