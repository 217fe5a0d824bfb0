// qvctl phones thumbs: the phone thumbnails' bounds, name test and rendering from outside.
//   phones thumbs clamp N...                    each size limited to 16 ... 1024, one a line
//   phones thumbs has NAME                      true or false
//   phones thumbs render FILE --size N --out OUT   writes the thumbnail to OUT and prints "jpeg WxH" or "png WxH";
//                                               "none" (nothing written, exit 0) when the data gives no thumbnail
// A malformed command line exits 2; a file that cannot be read or written exits 1.
#include <limits>

#include "Commands.h"
#include "PhonesCore/LocalFiles.h"
#include "PhonesThumbnails/ThumbnailRenderer.h"

namespace qvctl {

namespace {

using qv::phonescore::ThumbnailRenderer;

// The largest image data a thumbnail is made from: a phone's preview, or a photo read whole.
constexpr qint64 kThumbsMaxInput = qint64(1) << 30;

int thumbsUsage()
{
    err(QStringLiteral(
        "usage: qvctl phones thumbs clamp N... | thumbs has NAME | thumbs render FILE --size N --out OUT"));
    return 2;
}

std::optional<qint64> thumbsNumber(const QString& text)
{
    bool ok = false;
    const qint64 value = text.toLongLong(&ok, 10);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

int thumbsClamp(const QStringList& args)
{
    if (args.isEmpty())
        return thumbsUsage();
    QStringList lines;
    for (const QString& arg : args) {
        const auto size = thumbsNumber(arg);
        if (!size)
            return thumbsUsage();
        lines.append(QString::number(ThumbnailRenderer::clamp(*size)));
    }
    for (const QString& line : std::as_const(lines))
        out(line);
    return 0;
}

int thumbsHas(const QStringList& args)
{
    if (args.size() != 1)
        return thumbsUsage();
    out(ThumbnailRenderer::hasThumbnail(args[0]) ? QStringLiteral("true") : QStringLiteral("false"));
    return 0;
}

int thumbsRender(const QStringList& args)
{
    if (args.size() != 5)
        return thumbsUsage();
    std::optional<qint64> size;
    QString output;
    for (qsizetype i = 1; i < args.size(); i += 2) {
        if (args[i] == u"--size" && !size)
            size = thumbsNumber(args[i + 1]);
        else if (args[i] == u"--out" && output.isEmpty())
            output = args[i + 1];
        else
            return thumbsUsage();
    }
    if (!size || output.isEmpty())
        return thumbsUsage();
    const auto data = qv::phonescore::LocalFiles::read(args[0], kThumbsMaxInput);
    if (!data) {
        err(QStringLiteral("qvctl phones thumbs render: the image cannot be read (%1)")
                .arg(qv::rawString(data.error())));
        return 1;
    }
    const auto rendered = ThumbnailRenderer::renderDetailed(*data, *size);
    if (!rendered) {
        out(QStringLiteral("none"));
        return 0;
    }
    if (auto written = qv::phonescore::LocalFiles::write(output, rendered->bytes); !written) {
        err(QStringLiteral("qvctl phones thumbs render: the thumbnail cannot be written (%1)")
                .arg(qv::rawString(written.error())));
        return 1;
    }
    out(QStringLiteral("%1 %2x%3")
            .arg(rendered->format == qv::paint::ImageFormat::png ? u"png" : u"jpeg")
            .arg(rendered->size.width())
            .arg(rendered->size.height()));
    return 0;
}

}  // namespace

namespace {

const Verb kPhonesThumbnailVerbs[] = {
    {"thumbs clamp", "N...   the thumbnail sizes as the cache clamps them", thumbsClamp},
    {"thumbs has", "NAME   whether a file of that name gets a thumbnail", thumbsHas},
    {"thumbs render", "FILE --size N --out OUT   the phone thumbnail of an image file", thumbsRender},
};

}  // namespace

VerbTable phonesThumbnailVerbs()
{
    return kPhonesThumbnailVerbs;
}

}  // namespace qvctl
