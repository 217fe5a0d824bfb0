// qvctl phones thumbnails: a mounted phone domain's thumbnails, asked over the session bus as the explorer asks.
//   phones thumbnails MOUNT --size WxH PATH... [--cancel-after N]
//       one line per item: the path (a JSON string), then its data length, "none" or its error ("domain:code");
//       then "finished" or "finished ERROR". Exit 1 when an item or the request failed, or no answer came.
//   phones thumbnails --pixel-size W H   the pixel size a batch would ask the agent for
// A malformed command line exits 2.
#include <QDBusConnection>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QLocale>

#include "Commands.h"
#include "HandsetProvider/PhonesProviderExtension.h"
#include "QuorvelleCore/System/PhoneThumbnailRequest.h"

namespace qvctl {

namespace {

using Request = qv::PhoneThumbnailRequest;

int thumbnailsUsage()
{
    err(QStringLiteral("usage: qvctl phones thumbnails MOUNT --size WxH PATH... [--cancel-after N] | "
                       "thumbnails --pixel-size W H"));
    return 2;
}

std::optional<double> thumbnailsSide(const QString& text)
{
    bool ok = false;
    const double value = QLocale::c().toDouble(text.trimmed(), &ok);
    return ok ? std::optional<double>(value) : std::nullopt;
}

QString quotedPath(const QString& path)
{
    // A JSON string keeps a line feed in a name on its one line.
    const QByteArray array = QJsonDocument(QJsonArray{path}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

int phonesThumbnails(const QStringList& args)
{
    if (args.value(0) == u"--pixel-size") {
        if (args.size() != 3)
            return thumbnailsUsage();
        const auto width = thumbnailsSide(args[1]);
        const auto height = thumbnailsSide(args[2]);
        if (!width || !height)
            return thumbnailsUsage();
        out(QString::number(qv::handsetprovider::PhonesProviderExtension::maxPixelSize(*width, *height)));
        return 0;
    }
    if (args.size() < 4)
        return thumbnailsUsage();
    const QString mount = args[0];
    std::optional<double> width;
    std::optional<double> height;
    std::optional<qint64> cancelAfter;
    QStringList paths;
    for (qsizetype i = 1; i < args.size(); ++i) {
        if (args[i] == u"--size" && i + 1 < args.size()) {
            const QStringList sides = args[++i].split(u'x');
            if (sides.size() != 2)
                return thumbnailsUsage();
            width = thumbnailsSide(sides[0]);
            height = thumbnailsSide(sides[1]);
            if (!width || !height)
                return thumbnailsUsage();
        } else if (args[i] == u"--cancel-after" && i + 1 < args.size()) {
            bool ok = false;
            const qint64 n = args[++i].toLongLong(&ok);
            if (!ok || n < 0 || n > 1000000)
                return thumbnailsUsage();
            cancelAfter = n;
        } else {
            paths << args[i];
        }
    }
    if (!width || paths.isEmpty())
        return thumbnailsUsage();
    const auto busName = Request::busNameAt(mount);
    if (!busName) {
        err(QStringLiteral("qvctl: %1 names no thumbnail service").arg(mount));
        return 1;
    }
    Request::Options options;
    options.busName = *busName;
    options.paths = paths;
    options.width = *width;
    options.height = *height;
    qint64 seen = 0;
    bool failed = false;
    options.onItem = [&](const Request::Item& item) {
        QString answer = !item.error.isEmpty() ? item.error
                         : item.data.isEmpty() ? QStringLiteral("none")
                                               : QString::number(item.data.size());
        failed = failed || !item.error.isEmpty();
        out(quotedPath(item.path) + u' ' + answer);
        ++seen;
        return cancelAfter && seen >= *cancelAfter ? Request::Next::cancel : Request::Next::wait;
    };
    const auto result = Request::run(QDBusConnection::sessionBus(), std::move(options));
    if (!result.finished) {
        err(QStringLiteral("qvctl: %1").arg(result.failure));
        return 1;
    }
    out(result.finished->isEmpty() ? QStringLiteral("finished") : QStringLiteral("finished ") + *result.finished);
    return failed || !result.finished->isEmpty() ? 1 : 0;
}

const Verb kPhonesThumbnailsVerbs[] = {
    {"thumbnails",
     "MOUNT --size WxH PATH... [--cancel-after N] | --pixel-size W H   a mounted phone's thumbnails over the session "
     "bus: one line per item (path, data length, \"none\" or the error), then \"finished [ERROR]\"; or the pixel "
     "size a batch asks for",
     phonesThumbnails},
};

}  // namespace

VerbTable phonesMountThumbnailVerbs()
{
    return kPhonesThumbnailsVerbs;
}

}  // namespace qvctl
