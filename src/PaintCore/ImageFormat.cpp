#include "PaintCore/ImageFormat.h"

namespace qv::paint {

std::optional<ImageFormat> imageFormatForExtension(QStringView extension)
{
    const QString e = extension.toString().toLower();
    if (e == u"png")
        return ImageFormat::png;
    if (e == u"jpg" || e == u"jpeg" || e == u"jpe")
        return ImageFormat::jpeg;
    if (e == u"bmp" || e == u"dib")
        return ImageFormat::bmp;
    if (e == u"tif" || e == u"tiff")
        return ImageFormat::tiff;
    if (e == u"gif")
        return ImageFormat::gif;
    if (e == u"heic" || e == u"heif")
        return ImageFormat::heic;
    return std::nullopt;
}

}  // namespace qv::paint
