// qvctl thumbs: window thumbnails.
//
//   qvctl thumbs size FW FH BW BH SCALE
//       The pixel size at which a window of FW x FH logical pixels is captured for a box of BW x BH at SCALE pixels
//       per logical pixel: "W H", or "none".
//   qvctl thumbs cache --ttl T --stale-ttl S --max-entries N --max-bytes B
//       A thumbnail cache driven by one command per line of standard input (ages may be "inf"; ID may be "none"):
//         store ID PID W H AT      a W x H image, 4 bytes a pixel without row padding, stored at time AT
//         store-nil ID PID AT      stores no image
//         fresh ID PID AT          prints "hit" or "miss"
//         stale ID PID AT          prints "hit" or "miss"
//         invalidate ID PID
//         invalidate-pid PID
//         clear
//         count                    prints the number of entries
//         bytes                    prints the bytes held
//         order                    prints the window numbers from least to most recently used, space-separated
//       Blank lines are skipped.
//   qvctl thumbs capture WINDOW --box WxH [--sample X,Y]... [--out FILE.png]
//       Refreshes the table of capturable windows, captures client window WINDOW (decimal or 0x hex) fitted into the
//       box and prints "W H" of the image (or "none"), then "X,Y #aarrggbb" for each sample of the image.
// Bad input (an argument, or a line of the cache script) names what is wrong and exits 2.

#include <cmath>
#include <future>
#include <limits>
#include <memory>
#include <optional>

#include <QColor>
#include <QImage>
#include <QTextStream>

#include "Commands.h"
#include "Verbs.h"
#include "WindowKit/WindowHandle.h"
#include "WindowKitThumbnails/CapturePixelSize.h"
#include "WindowKitThumbnails/ThumbnailCache.h"
#include "WindowKitX11/ScreenCaptureThumbnails.h"
#include "WindowKitX11/X11WindowService.h"

namespace qvctl {

namespace {

using namespace qv::windowkit;

/// Largest side and area of an image the cache command makes.
constexpr qint64 kMaxSide = 10000;
constexpr qint64 kMaxArea = 25'000'000;

std::optional<double> thumbnailNumber(const QString& text)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok ? std::optional(value) : std::nullopt;
}

std::optional<qint64> integer(const QString& text, qint64 min, qint64 max)
{
    bool ok = false;
    const qint64 value = text.toLongLong(&ok, 0);
    if (!ok || value < min || value > max)
        return std::nullopt;
    return value;
}

/// An age: a number that is not NaN ("inf" allowed).
std::optional<double> age(const QString& text)
{
    const auto value = thumbnailNumber(text);
    return value && !std::isnan(*value) ? value : std::nullopt;
}

int size(const QStringList& args)
{
    if (args.size() != 5)
        return wrongLine();
    double values[5] = {};
    for (int i = 0; i < 5; ++i) {
        const auto value = thumbnailNumber(args[i]);
        if (!value) {
            err(QStringLiteral("qvctl thumbs size: %1 is not a number").arg(args[i]));
            return 2;
        }
        // Sizes and scales of screens, far from where the pixel arithmetic loses its way.
        if (!std::isfinite(*value) || std::abs(*value) > 1e9) {
            err(QStringLiteral("qvctl thumbs size: %1 is not a finite number within ±1e9").arg(args[i]));
            return 2;
        }
        values[i] = *value;
    }
    const auto pixels = capturePixelSize(QRectF(0, 0, values[0], values[1]), QSizeF(values[2], values[3]), values[4]);
    out(pixels ? QStringLiteral("%1 %2").arg(pixels->width()).arg(pixels->height()) : QStringLiteral("none"));
    return 0;
}

/// Runs one line of the cache script; an error text when the line is bad.
std::optional<QString> cacheLine(ThumbnailCache& cache, const QStringList& words)
{
    const QString command = words.value(0);
    auto handle = [&words](int at) -> std::optional<WindowHandle> {
        const auto pid =
            integer(words.value(at + 1), std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max());
        if (!pid)
            return std::nullopt;
        if (words.value(at) == QLatin1String("none"))
            return WindowHandle(std::nullopt, qint32(*pid));
        const auto id = integer(words.value(at), 0, std::numeric_limits<quint32>::max());
        if (!id)
            return std::nullopt;
        return WindowHandle(quint32(*id), qint32(*pid));
    };
    const auto badArguments = QStringLiteral("bad arguments to %1").arg(command);
    if (command == QLatin1String("store") && words.size() == 6) {
        const auto window = handle(1);
        const auto width = integer(words[3], 1, kMaxSide);
        const auto height = integer(words[4], 1, kMaxSide);
        const auto at = thumbnailNumber(words[5]);
        if (!window || !width || !height || !at || *width * *height > kMaxArea)
            return badArguments;
        QImage image(int(*width), int(*height), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        cache.store(image, *window, *at);
        return std::nullopt;
    }
    if (command == QLatin1String("store-nil") && words.size() == 4) {
        const auto window = handle(1);
        const auto at = thumbnailNumber(words[3]);
        if (!window || !at)
            return badArguments;
        cache.store(QImage(), *window, *at);
        return std::nullopt;
    }
    if ((command == QLatin1String("fresh") || command == QLatin1String("stale")) && words.size() == 4) {
        const auto window = handle(1);
        const auto now = thumbnailNumber(words[3]);
        if (!window || !now)
            return badArguments;
        const QImage image =
            command == QLatin1String("fresh") ? cache.fresh(*window, *now) : cache.stale(*window, *now);
        out(image.isNull() ? QStringLiteral("miss") : QStringLiteral("hit"));
        return std::nullopt;
    }
    if (command == QLatin1String("invalidate") && words.size() == 3) {
        const auto window = handle(1);
        if (!window)
            return badArguments;
        cache.invalidate(*window);
        return std::nullopt;
    }
    if (command == QLatin1String("invalidate-pid") && words.size() == 2) {
        const auto pid = integer(words[1], std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max());
        if (!pid)
            return badArguments;
        cache.invalidate(qint32(*pid));
        return std::nullopt;
    }
    if (words.size() == 1 && command == QLatin1String("clear")) {
        cache.clearAll();
        return std::nullopt;
    }
    if (words.size() == 1 && command == QLatin1String("count")) {
        out(QString::number(cache.count()));
        return std::nullopt;
    }
    if (words.size() == 1 && command == QLatin1String("bytes")) {
        out(QString::number(cache.totalBytes()));
        return std::nullopt;
    }
    if (words.size() == 1 && command == QLatin1String("order")) {
        QStringList ids;
        for (const quint32 id : cache.order())
            ids.append(QString::number(id));
        out(ids.join(u' '));
        return std::nullopt;
    }
    static const QStringList known{"store",          "store-nil", "fresh", "stale", "invalidate",
                                   "invalidate-pid", "clear",     "count", "bytes", "order"};
    if (known.contains(command))
        return badArguments;
    return QStringLiteral("unknown command %1").arg(words.join(u' '));
}

int cache(const QStringList& args)
{
    std::optional<double> ttl;
    std::optional<double> staleTTL;
    std::optional<qint64> maxEntries;
    std::optional<qint64> maxBytes;
    for (qsizetype i = 0; i < args.size(); i += 2) {
        const QString& option = args[i];
        const QString value = args.value(i + 1);
        if (option == QLatin1String("--ttl"))
            ttl = age(value);
        else if (option == QLatin1String("--stale-ttl"))
            staleTTL = age(value);
        else if (option == QLatin1String("--max-entries"))
            maxEntries = integer(value, 0, 1'000'000);
        else if (option == QLatin1String("--max-bytes"))
            maxBytes = integer(value, 0, qint64(1) << 50);
        else {
            err(QStringLiteral("qvctl thumbs cache: unknown option %1").arg(option));
            return 2;
        }
    }
    if (!ttl || !staleTTL || !maxEntries || !maxBytes) {
        err(QStringLiteral("qvctl thumbs cache: --ttl, --stale-ttl, --max-entries and --max-bytes each need a valid "
                           "value"));
        return 2;
    }
    ThumbnailCache subject(*ttl, *staleTTL, qsizetype(*maxEntries), *maxBytes);
    QTextStream input(stdin);
    for (int lineNumber = 1;; ++lineNumber) {
        QString line;
        if (!input.readLineInto(&line))
            break;
        const QStringList words = line.split(u' ', Qt::SkipEmptyParts);
        if (words.isEmpty())
            continue;
        if (const auto problem = cacheLine(subject, words)) {
            err(QStringLiteral("qvctl thumbs cache: line %1: %2").arg(lineNumber).arg(*problem));
            return 2;
        }
    }
    return 0;
}

std::optional<QPoint> sample(const QString& text)
{
    const QStringList parts = text.split(u',');
    if (parts.size() != 2)
        return std::nullopt;
    const auto x = integer(parts[0], 0, 32767);
    const auto y = integer(parts[1], 0, 32767);
    if (!x || !y)
        return std::nullopt;
    return QPoint(int(*x), int(*y));
}

int capture(const QStringList& args)
{
    const auto window = integer(args.value(0), 0, std::numeric_limits<quint32>::max());
    if (!window) {
        err(QStringLiteral("qvctl thumbs capture: bad window number %1").arg(args.value(0)));
        return 2;
    }
    std::optional<QSizeF> box;
    QList<QPoint> samples;
    QString outPath;
    for (qsizetype i = 1; i < args.size(); i += 2) {
        const QString& option = args[i];
        const QString value = args.value(i + 1);
        if (option == QLatin1String("--box")) {
            const QStringList parts = value.split(u'x');
            const auto w = parts.size() == 2 ? integer(parts[0], 1, 32767) : std::nullopt;
            const auto h = parts.size() == 2 ? integer(parts[1], 1, 32767) : std::nullopt;
            if (!w || !h) {
                err(QStringLiteral("qvctl thumbs capture: bad box %1").arg(value));
                return 2;
            }
            box = QSizeF(double(*w), double(*h));
        } else if (option == QLatin1String("--sample")) {
            const auto point = sample(value);
            if (!point) {
                err(QStringLiteral("qvctl thumbs capture: bad sample %1").arg(value));
                return 2;
            }
            samples.append(*point);
        } else if (option == QLatin1String("--out") && !value.isEmpty()) {
            outPath = value;
        } else {
            err(QStringLiteral("qvctl thumbs capture: unknown option %1").arg(option));
            return 2;
        }
    }
    if (!box)
        return wrongLine();
    const auto service = X11WindowService::create(PixelScale(1.0));
    if (!service) {
        err(QStringLiteral("qvctl thumbs capture: no X display can be reached"));
        return 1;
    }
    ScreenCaptureThumbnails provider(*service);
    (void)provider.refreshShareableWindows();
    // A promise of our own: waiting on the executor's future could run the capture on this thread.
    auto result = std::make_shared<std::promise<QImage>>();
    std::future<QImage> captured = result->get_future();
    (void)provider.thumbnail(WindowHandle(quint32(*window), 0), *box).then([result](const QImage& image) {
        result->set_value(image);
    });
    if (captured.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        err(QStringLiteral("qvctl thumbs capture: the capture did not finish"));
        return 1;
    }
    const QImage image = captured.get();
    if (image.isNull()) {
        out(QStringLiteral("none"));
        return 0;
    }
    out(QStringLiteral("%1 %2").arg(image.width()).arg(image.height()));
    for (const QPoint& point : std::as_const(samples)) {
        if (!image.rect().contains(point)) {
            err(QStringLiteral("qvctl thumbs capture: sample %1,%2 lies outside the image")
                    .arg(point.x())
                    .arg(point.y()));
            return 1;
        }
        out(QStringLiteral("%1,%2 %3")
                .arg(point.x())
                .arg(point.y())
                .arg(QColor::fromRgba(image.pixel(point)).name(QColor::HexArgb)));
    }
    if (!outPath.isEmpty() && !image.save(outPath, "PNG")) {
        err(QStringLiteral("qvctl thumbs capture: cannot write %1").arg(outPath));
        return 1;
    }
    return 0;
}

const Verb kThumbnailVerbs[] = {
    {"size", "FW FH BW BH SCALE   the pixel size a window is captured at for the box: \"W H\", or \"none\"", size},
    {"cache",
     "--ttl T --stale-ttl S --max-entries N --max-bytes B   a thumbnail cache driven by one command a line of "
     "standard input (commands: ThumbnailCommands.cpp)",
     cache},
    {"capture",
     "WINDOW --box WxH [--sample X,Y]... [--out FILE.png]   captures the client window fitted into the box: \"W H\" "
     "(or \"none\"), then \"X,Y #aarrggbb\" per sample",
     capture},
};

}  // namespace

VerbTable thumbnailVerbs()
{
    return kThumbnailVerbs;
}

}  // namespace qvctl
