#include "ClipboardX11/DraggedImageFile.h"

#include <sys/stat.h>

#include <QFileInfo>

#include "ImageIO/PaintImageIO.h"
#include "QuorvelleCore/Foundation/FileNameCodec.h"

namespace qv::clipboard {

namespace {

bool startsWith(const QByteArray& data, std::initializer_list<unsigned char> signature)
{
    if (data.size() < qsizetype(signature.size()))
        return false;
    qsizetype i = 0;
    for (const unsigned char byte : signature) {
        if (static_cast<unsigned char>(data[i++]) != byte)
            return false;
    }
    return true;
}

/// A dangling link counts as taken too: the later write would follow it otherwise.
bool taken(const QString& path)
{
    struct stat info {};
    return ::lstat(qv::FileNameCodec::encode(path).constData(), &info) == 0;
}

}  // namespace

QString DraggedImageFile::extension(DragImageFormat format)
{
    return format == DragImageFormat::jpeg ? QStringLiteral(".jpg") : QStringLiteral(".png");
}

std::optional<QByteArray> DraggedImageFile::encode(const QByteArray& data, DragImageFormat format)
{
    const bool jpeg = format == DragImageFormat::jpeg;
    if (jpeg ? startsWith(data, {0xFF, 0xD8, 0xFF}) : startsWith(data, {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}))
        return data;
    const auto detected = image::PaintImageIO::detectFormat(data);
    if (!detected)
        return std::nullopt;
    const paint::ImageFormat target = jpeg ? paint::ImageFormat::jpeg : paint::ImageFormat::png;
    if (*detected == target)
        return data;
    // Only the first image of a multi-image file; the layer checks its size before any pixel is decoded.
    const auto decoded = image::PaintImageIO::decode(data);
    if (!decoded)
        return std::nullopt;
    const auto encoded = image::PaintImageIO::encode(*decoded, target, jpegQuality, std::nullopt);
    if (!encoded)
        return std::nullopt;
    return *encoded;
}

QString DraggedImageFile::freeDestination(const QString& proposed)
{
    if (!taken(proposed))
        return proposed;
    const QFileInfo info(proposed);
    const QString folder = info.path();
    const QString suffix = info.suffix();
    QString base = info.fileName();
    if (!suffix.isEmpty())
        base.chop(suffix.size() + 1);
    const QString dotted = suffix.isEmpty() ? QString() : QStringLiteral(".") + suffix;
    for (qint64 k = 2;; ++k) {
        const QString candidate = folder + u'/' + base + QStringLiteral(" (%1)").arg(k) + dotted;
        if (!taken(candidate))
            return candidate;
    }
}

}  // namespace qv::clipboard
