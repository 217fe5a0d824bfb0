#include "ImageFormats/ImageFormatSupport.h"

#include <array>

#include <QBuffer>
#include <QImageWriter>
#include <QMimeDatabase>

#include "Platform/LazyLibrary.h"

namespace qv::image {

namespace {

struct Row {
    paint::ImageFormat format;
    const char* extension;
    const char* mime;
};

constexpr std::array<Row, 6> kRows{{
    {paint::ImageFormat::png, "png", "image/png"},
    {paint::ImageFormat::jpeg, "jpg", "image/jpeg"},
    {paint::ImageFormat::bmp, "bmp", "image/bmp"},
    {paint::ImageFormat::tiff, "tif", "image/tiff"},
    {paint::ImageFormat::gif, "gif", "image/gif"},
    {paint::ImageFormat::heic, "heic", "image/heic"},
}};

const Row& row(paint::ImageFormat format)
{
    for (const Row& r : kRows)
        if (r.format == format)
            return r;
    return kRows[0];
}

// Asked format by format: the whole list loads every image plugin and the codec libraries behind them, while a
// writer for one format loads only the plugins whose keys name it.
bool qtWrites(std::initializer_list<const char*> names)
{
    for (const char* n : names) {
        QBuffer sink;
        QImageWriter writer(&sink, n);
        if (writer.canWrite())
            return true;
    }
    return false;
}

// Asked at run time so that this target stays free of the codec libraries; the image I/O library, which opens
// libheif the same way, obeys the same answer.
bool libheifEncodesHEVC()
{
    const auto lib = LazyLibrary::system("libheif.so.1");
    if (!lib)
        return false;
    using HaveEncoder = int(int);
    HaveEncoder* haveEncoder = nullptr;
    QString missing;
    constexpr int kHevc = 1;  // heif_compression_HEVC
    return lib->resolve("heif_have_encoder_for_format", haveEncoder, missing) && haveEncoder(kHevc) != 0;
}

// The extension of a plain name: the text after its last dot, none when the dot starts the name.
std::optional<qsizetype> extensionDot(const QString& name)
{
    const qsizetype slash = name.lastIndexOf(u'/');
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot <= slash + 1)
        return std::nullopt;
    return dot;
}

}  // namespace

QString ImageFormatSupport::fileExtension(paint::ImageFormat format)
{
    return QString::fromLatin1(row(format).extension);
}

QString ImageFormatSupport::contentType(paint::ImageFormat format)
{
    return QString::fromLatin1(row(format).mime);
}

std::optional<paint::ImageFormat> ImageFormatSupport::fromPath(const QString& path)
{
    const auto dot = extensionDot(path);
    if (!dot)
        return std::nullopt;
    return paint::imageFormatForExtension(QStringView(path).mid(*dot + 1));
}

std::optional<paint::ImageFormat> ImageFormatSupport::fromContentType(const QString& mimeType)
{
    const QMimeDatabase db;
    const QMimeType given = db.mimeTypeForName(mimeType);
    if (!given.isValid())
        return std::nullopt;
    for (const Row& r : kRows) {
        const QMimeType own = db.mimeTypeForName(QString::fromLatin1(r.mime));
        if (own.isValid() && (given == own || given.inherits(own.name())))
            return r.format;
    }
    return std::nullopt;
}

QString ImageFormatSupport::fileName(paint::ImageFormat format, const QString& name)
{
    if (name.isEmpty() || name.endsWith(u'/'))
        return name;
    const auto dot = extensionDot(name);
    if (dot) {
        const auto current = paint::imageFormatForExtension(QStringView(name).mid(*dot + 1));
        if (current == format)
            return name;
        if (current)
            return name.left(*dot) + u'.' + fileExtension(format);
    }
    return name + u'.' + fileExtension(format);
}

bool ImageFormatSupport::systemEncodesGIF()
{
    static const bool yes = qtWrites({"gif"});
    return yes;
}

bool ImageFormatSupport::systemEncodesHEIC()
{
    static const bool yes = qtWrites({"heic", "heif"}) || libheifEncodesHEVC();
    return yes;
}

bool ImageFormatSupport::canWrite(paint::ImageFormat format)
{
    return probedEncoders().canWrite(format);
}

paint::ImageEncoders ImageFormatSupport::probedEncoders()
{
    return paint::ImageEncoders{systemEncodesGIF(), systemEncodesHEIC()};
}

}  // namespace qv::image
