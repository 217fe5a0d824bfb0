// qvctl paint info: what the paint window's save routine learns about an image file.

#include <QJsonObject>
#include <QLocale>

#include "Commands.h"
#include "ImageFormats/ImageProperties.h"
#include "ImageIO/PaintFile.h"
#include "ImageIO/PaintImageIO.h"
#include "ImageIO/PaintOpenFailure.h"
#include "PaintApp/ImagePropertiesAccessory.h"
#include "PaintApp/TransparencyScan.h"
#include "PaintDocCommands.h"
#include "QuorvelleCore/Foundation/EnumTable.h"

namespace qvctl {

const char kPaintInfoHelp[] =
    R"(usage: qvctl paint info FILE
  Prints {"width", "height", "format": the format the content is in, "frames": the images in the file,
  "hasTransparency": whether a pixel of the first image is not fully opaque, "dpi": the resolution the image
  properties sheet uses (96 when the file declares none, else clamped to 1 ... 10000)}.
)";

int paintInfo(const QStringList& args)
{
    if (args.size() != 1) {
        err(QStringLiteral("paint info: expected one FILE; see 'qvctl paint --help'"));
        return 2;
    }
    const QString& path = args.first();
    const auto bytes = qv::image::PaintFile::readBytes(path);
    if (!bytes) {
        err(QStringLiteral("paint info: cannot read '%1'").arg(path));
        return 1;
    }
    const auto format = qv::image::PaintImageIO::detectFormat(*bytes);
    const auto image = qv::image::PaintImageIO::decode(*bytes);
    if (!format || !image) {
        // The paint window's own alert text, so that both say the same about one file.
        const qv::image::ImageIOError error = !format ? format.error() : image.error();
        err(QStringLiteral("paint info: '%1': %2")
                .arg(path,
                     qv::image::PaintOpenFailure::message(qv::image::PaintFileError(error), std::nullopt, QLocale())));
        return 1;
    }
    QJsonObject result;
    result.insert(QStringLiteral("width"), double(image->width()));
    result.insert(QStringLiteral("height"), double(image->height()));
    result.insert(QStringLiteral("format"), qv::rawString(*format));
    result.insert(QStringLiteral("frames"), qv::image::PaintImageIO::frameCount(*bytes));
    result.insert(QStringLiteral("hasTransparency"), qv::paintapp::TransparencyScan::hasTransparency(*image));
    const std::optional<qint64> dpi = qv::paintapp::ImagePropertiesAccessory::fileDPI(path);
    result.insert(QStringLiteral("dpi"),
                  dpi ? qv::image::ImageProperties::clampedDPI(*dpi) : qv::image::ImageProperties::defaultDPI);
    printJson(result);
    return 0;
}

}  // namespace qvctl
