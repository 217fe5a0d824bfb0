#include "ImageIO/PaintOpenFailure.h"

#include "ImageIO/PaintImageIO.h"
#include "QuorvelleCore/Foundation/L.h"

namespace qv::image {

QString PaintOpenFailure::message(const std::optional<PaintFileError>& error, const std::optional<QString>& language,
                                  const QLocale& locale)
{
    const ImageIOError* image = error ? std::get_if<ImageIOError>(&*error) : nullptr;
    const auto* tooLarge = image ? std::get_if<ImageIOError::TooLarge>(&image->value) : nullptr;
    if (!tooLarge)
        return L::string(QStringLiteral("paint.alert.openFailed"), language);
    const auto number = [&locale](qint64 n) {
        const QString text = locale.toString(n);
        return text.isEmpty() ? QString::number(n) : text;
    };
    return L::string(QStringLiteral("paint.alert.openTooLarge"), language)
        .arg(number(tooLarge->width), number(tooLarge->height), number(PaintImageIO::maximumPixelCount / 1'000'000));
}

}  // namespace qv::image
