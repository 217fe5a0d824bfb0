#include "PaintCore/ImageFormat.h"

namespace qv::paint {

QStringList imageFormatExtensions(ImageFormat format)
{
    switch (format) {
    case ImageFormat::png:
        return {QStringLiteral("png")};
    case ImageFormat::jpeg:
        return {QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("jpe")};
    case ImageFormat::bmp:
        return {QStringLiteral("bmp"), QStringLiteral("dib")};
    case ImageFormat::tiff:
        return {QStringLiteral("tif"), QStringLiteral("tiff")};
    case ImageFormat::gif:
        return {QStringLiteral("gif")};
    case ImageFormat::heic:
        return {QStringLiteral("heic"), QStringLiteral("heif")};
    }
    return {};
}

std::optional<ImageFormat> imageFormatForExtension(QStringView extension)
{
    const QString e = extension.toString().toLower();
    for (const ImageFormat format : qv::allCases<ImageFormat>())
        if (imageFormatExtensions(format).contains(e))
            return format;
    return std::nullopt;
}

}  // namespace qv::paint
