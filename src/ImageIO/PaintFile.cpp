#include "ImageIO/PaintFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "ImageFormats/ImageHeader.h"
#include "ImageIO/JpegDecoder.h"
#include "ImageIO/PaintImageIO.h"
#include "PaintCore/Canvas.h"
#include "QuorvelleCore/Documents/DocumentFileWriter.h"
#include "QuorvelleCore/Foundation/FileNameCodec.h"
#include "QuorvelleCore/Foundation/HugePages.h"
#include "QuorvelleCore/Foundation/UniqueFd.h"

namespace qv::image {

namespace {

SuiteError fileError(int code, const QString& path)
{
    return SuiteError{QStringLiteral("documents"), code,
                      QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(code)))};
}

// The file is more than any image file needs; refused before its bytes take memory.
SuiteError tooLargeError(const QString& path, qint64 limit)
{
    return SuiteError{
        QStringLiteral("documents"), EFBIG,
        QStringLiteral("%1: larger than %2 bytes, more than an image file can need").arg(path).arg(limit)};
}

}  // namespace

Expected<QByteArray, SuiteError> PaintFile::readBytes(const QString& path, qint64 limit)
{
    // The path as the listing decoded it: a name that is not UTF-8 opens by its own bytes.
    const QByteArray native = FileNameCodec::encode(path);
    // Non-blocking, so that opening a pipe returns at once; the type is checked before any read.
    UniqueFd fd(::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (fd.get() < 0)
        return Unexpected(fileError(errno, path));
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0)
        return Unexpected(fileError(errno, path));
    if (S_ISDIR(st.st_mode))
        return Unexpected(fileError(EISDIR, path));
    if (!S_ISREG(st.st_mode))
        return Unexpected(fileError(EINVAL, path));
    const qint64 cap = std::clamp<qint64>(limit, 0, std::numeric_limits<qint64>::max() / 2);
    if (st.st_size > cap)
        return Unexpected(tooLargeError(path, cap));

    // A file may grow after fstat, or state no size at all (procfs): the cap holds while reading too. The
    // room reserved is one byte more than stated, so the read that finds the end needs no reallocation.
    QByteArray bytes;
    bytes.reserve(qsizetype(st.st_size) + 1);
    qv::adviseHugePages(bytes.data(), size_t(bytes.capacity()), 2);
    constexpr qint64 chunk = qint64(1) << 20;
    for (;;) {
        const qint64 room = cap + 1 - bytes.size();
        if (room <= 0)
            return Unexpected(tooLargeError(path, cap));
        const qsizetype at = bytes.size();
        const qint64 spare = bytes.capacity() - at;
        const qint64 want = std::min(room, spare > 0 ? spare : chunk);
        bytes.resize(at + qsizetype(want));
        const ssize_t got = ::read(fd.get(), bytes.data() + at, size_t(want));
        if (got < 0) {
            if (errno == EINTR) {
                bytes.resize(at);
                continue;
            }
            return Unexpected(fileError(errno == EAGAIN ? EIO : errno, path));
        }
        bytes.resize(at + qsizetype(got));
        if (got == 0)
            break;
    }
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

PaintFile::Prefetched PaintFile::prefetch(const QString& path)
{
    Prefetched prefetched{readBytes(path), std::nullopt};
    // Only data that can be nothing but a JPEG: anything else waits for the readers, which may need plug-ins.
    const QByteArray* bytes = prefetched.bytes ? &*prefetched.bytes : nullptr;
    if (bytes && bytes->startsWith("\xFF\xD8\xFF") && ImageHeader::jpegComplete(*bytes))
        prefetched.storedJpeg = JpegDecoder::decode(*bytes, PaintImageIO::maximumPixelCount);
    return prefetched;
}

Expected<PaintFile::Document, PaintFileError> PaintFile::readDocument(Prefetched prefetched)
{
    if (!prefetched.bytes)
        return Unexpected(PaintFileError(prefetched.bytes.error()));
    auto decoded = PaintImageIO::decodeWithMetadata(*prefetched.bytes, std::move(prefetched.storedJpeg));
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

Expected<QImage, PaintFileError> PaintFile::readFitting(const QString& path, QSize box)
{
    auto bytes = readBytes(path);
    if (!bytes)
        return Unexpected(PaintFileError(bytes.error()));
    auto decoded = PaintImageIO::decodeFitting(*bytes, box);
    if (!decoded)
        return Unexpected(PaintFileError(decoded.error()));
    return std::move(*decoded);
}

Expected<paint::Canvas, PaintFileError> PaintFile::read(const QString& path)
{
    auto image = readImage(path);
    if (!image)
        return Unexpected(image.error());
    return std::move(*image).takeCanvas();
}

Expected<void, PaintFileError> PaintFile::write(PixelImage image, const QString& path, paint::ImageFormat format,
                                                double quality, const std::optional<ImageMetadata>& metadata)
{
    auto encoded = PaintImageIO::encode(std::move(image), format, quality, metadata);
    if (!encoded)
        return Unexpected(PaintFileError(encoded.error()));
    auto written = DocumentFileWriter::write(*encoded, path);
    if (!written)
        return Unexpected(PaintFileError(written.error()));
    return {};
}

Expected<void, PaintFileError> PaintFile::write(const paint::Canvas& canvas, const QString& path,
                                                paint::ImageFormat format, double quality)
{
    return write(PixelImage::snapshot(canvas), path, format, quality, std::nullopt);
}

}  // namespace qv::image
