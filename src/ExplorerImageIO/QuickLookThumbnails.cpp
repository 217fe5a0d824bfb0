#include "ExplorerImageIO/QuickLookThumbnails.h"

#include <cmath>

#include <sys/stat.h>

#include <QCryptographicHash>
#include <QDBusConnection>
#include <QDir>
#include <QMimeDatabase>
#include <QUrl>

#include "ExplorerCore/PhoneLocation.h"
#include "ExplorerImageIO/PdfPages.h"
#include "ExplorerImageIO/ThumbnailInk.h"
#include "ImageIO/PaintFile.h"
#include "ImageIO/PaintImageIO.h"
#include "QuorvelleCore/Foundation/FileNameCodec.h"
#include "QuorvelleCore/Satellites/SatelliteLocations.h"
#include "QuorvelleCore/System/PhoneThumbnailRequest.h"

namespace qv::explorer {

namespace {

// The largest box asked of a reader; far above any view's icon size.
constexpr double kMaximumPixels = 4096;

QMimeType mimeTypeByName(const QString& path)
{
    // By name only: judging by content would open the file, and a FIFO would block the pool thread.
    static const QMimeDatabase database;
    return database.mimeTypeForFile(path, QMimeDatabase::MatchExtension);
}

// The phone's own answer for the one path, from the service the mount root names; none on every failure.
QImage phoneThumbnail(const QString& path, int pixels, std::stop_token stop)
{
    const auto place = PhoneLocation::split(path);
    if (!place || place->relative.isEmpty())
        return QImage();
    const auto busName = PhoneThumbnailRequest::busNameAt(place->root);
    if (!busName)
        return QImage();
    PhoneThumbnailRequest::Options options;
    options.busName = *busName;
    options.paths = QStringList{place->relative};
    options.width = pixels;
    options.height = pixels;
    options.bound = QuickLookThumbnails::phoneDeadline;
    options.stop = std::move(stop);
    options.onItem = [](const PhoneThumbnailRequest::Item&) { return PhoneThumbnailRequest::Next::stop; };
    const auto result = PhoneThumbnailRequest::run(QDBusConnection::sessionBus(), std::move(options));
    if (result.items.isEmpty() || result.items.front().data.isEmpty() || !result.items.front().error.isEmpty())
        return QImage();
    auto image = image::PaintImageIO::decodeFitting(result.items.front().data, QSize(pixels, pixels));
    return image ? std::move(*image) : QImage();
}

bool isMedia(const QMimeType& type)
{
    const QString name = type.name();
    return name.startsWith(u"image/") || name.startsWith(u"video/") || name.startsWith(u"audio/");
}

}  // namespace

QuickLookThumbnails::QuickLookThumbnails(QString sharedCache) : m_sharedCache(std::move(sharedCache)) {}

QString QuickLookThumbnails::defaultSharedCache()
{
    return SatelliteLocations::cacheHome() + QStringLiteral("/thumbnails");
}

QImage QuickLookThumbnails::thumbnail(const QString& path, double size, std::stop_token stop)
{
    if (!std::isfinite(size) || size <= 0 || stop.stop_requested())
        return QImage();
    const int pixels = int(std::clamp(std::ceil(size * scale), 1.0, kMaximumPixels));
    if (PhoneLocation::isInsidePhone(path)) {
        try {
            return phoneThumbnail(path, pixels, std::move(stop));
        } catch (...) {
            return QImage();
        }
    }
    try {
        const QMimeType type = mimeTypeByName(path);
        if (type.isDefault() || type.name().startsWith(u"image/")) {
            if (auto image = image::PaintFile::readFitting(path, QSize(pixels, pixels)))
                return std::move(*image);
        }
        if (stop.stop_requested())
            return QImage();
        QImage shared = sharedThumbnail(path, pixels);
        // A PDF nobody made a thumbnail of gets its first page, within the time a thumbnail may take.
        if (shared.isNull() && type.inherits(QStringLiteral("application/pdf")) && !stop.stop_requested()) {
            if (auto page = PdfPages::firstPage(path, QSize(pixels, pixels), pdfPageDeadline, stop))
                shared = std::move(page->image);
        }
        if (shared.isNull() || isMedia(type))
            return shared;
        return ThumbnailInk::isBlank(shared) ? QImage() : shared;
    } catch (...) {
        return QImage();
    }
}

QImage QuickLookThumbnails::sharedThumbnail(const QString& path, int pixels) const
{
    struct stat st {};
    const QByteArray native = FileNameCodec::encode(path);
    if (::stat(native.constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return QImage();
    // The cache is keyed by the file's URI; a name that is not UTF-8 appears there as its escaped bytes.
    const QByteArray uri = QUtf8StringView(native).isValidUtf8() ? QUrl::fromLocalFile(path).toEncoded()
                                                                 : "file://" + native.toPercentEncoding("/");
    const QString name =
        QString::fromLatin1(QCryptographicHash::hash(uri, QCryptographicHash::Md5).toHex()) + QStringLiteral(".png");
    for (const char* folder : {"x-large", "large"}) {
        const QString file = m_sharedCache + u'/' + QLatin1String(folder) + u'/' + name;
        auto image = image::PaintFile::readFitting(file, QSize(pixels, pixels));
        if (!image)
            continue;
        // A thumbnail of another file that hashed alike, or of an older version of this one, is not this file's.
        if (image->text(QStringLiteral("Thumb::URI")) != QString::fromUtf8(uri)
            || image->text(QStringLiteral("Thumb::MTime")) != QString::number(qint64(st.st_mtime)))
            continue;
        return std::move(*image);
    }
    return QImage();
}

}  // namespace qv::explorer
