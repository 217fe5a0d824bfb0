// qvctl explorer thumbnail / thumbstore / rotate / orientation: content thumbnails, the thumbnail store and
// image rotation.
//
//   qvctl explorer thumbnail FILE SIZE OUT.png     writes the thumbnail fitting SIZE points (at twice that in pixels)
//                                                  and prints its size "WxH", or prints "none"
//   qvctl explorer thumbstore --slots N --limit L --requests A,B,C,... [--max-bytes B]
//                                                  requests the names in order (size 128) from a store over the
//                                                  in-memory generator whose calls are held, then releases the held
//                                                  calls one at a time, oldest first; prints "NAME entries COUNT"
//                                                  for each call once its result is stored, then "calls A,C,B", the
//                                                  generator's call order
//   qvctl explorer rotate FILE TURNS               turns the image in place by quarter turns (negative:
//                                                  counter-clockwise), prints "done"; "unsupported" and exit 1 when
//                                                  it cannot be turned, the file error and exit 1 when the file fails
//   qvctl explorer orientation FILE                the EXIF orientation the image is shown with (1 when none)

#include <condition_variable>
#include <mutex>

#include <QFuture>

#include "BadInput.h"
#include "Commands.h"
#include "ExplorerImageIO/FakeThumbnailGenerator.h"
#include "ExplorerImageIO/ImageRotation.h"
#include "ExplorerImageIO/QuickLookThumbnails.h"
#include "ExplorerImageIO/ThumbnailStore.h"
#include "ImageIO/PaintFile.h"
#include "ImageIO/PaintImageIO.h"
#include "Verbs.h"

namespace qvctl {

namespace {

using namespace qv::explorer;
using namespace std::chrono_literals;

int thumbnail(const QStringList& args)
{
    if (args.size() != 3)
        return wrongLine();
    bool ok = false;
    const double size = args[1].toDouble(&ok);
    if (!ok || !(size > 0) || size > 2048)
        return wrongLine();
    QuickLookThumbnails generator;
    const QImage image = generator.thumbnail(args[0], size, {});
    if (image.isNull()) {
        out(QStringLiteral("none"));
        return 0;
    }
    if (!image.save(args[2], "png")) {
        err(QStringLiteral("qvctl explorer thumbnail: cannot write ") + args[2]);
        return 1;
    }
    out(QStringLiteral("%1x%2").arg(image.width()).arg(image.height()));
    return 0;
}

int thumbstore(const QStringList& args)
{
    std::optional<qint64> slots, limit;
    qint64 maxBytes = qint64(1) << 40;
    QStringList names;
    for (qsizetype i = 0; i + 1 < args.size(); i += 2) {
        bool ok = true;
        const QString& value = args[i + 1];
        if (args[i] == u"--slots")
            slots = value.toLongLong(&ok);
        else if (args[i] == u"--limit")
            limit = value.toLongLong(&ok);
        else if (args[i] == u"--max-bytes")
            maxBytes = value.toLongLong(&ok);
        else if (args[i] == u"--requests")
            names = value.split(u',', Qt::SkipEmptyParts);
        else
            return wrongLine();
        if (!ok)
            return wrongLine();
    }
    constexpr qint64 kBound = 1'000'000;
    if (args.size() % 2 != 0 || !slots || !limit || names.isEmpty() || names.size() > 1000 || std::abs(*slots) > kBound
        || std::abs(*limit) > kBound)
        return wrongLine();

    auto generator = std::make_shared<FakeThumbnailGenerator>();
    generator->setHoldsCalls(true);
    ThumbnailStore store(generator, int(*limit), maxBytes, int(*slots));
    std::mutex mutex;
    std::condition_variable changed;
    int finished = 0;
    std::vector<QFuture<void>> continuations;
    for (const QString& name : names) {
        FileEntry entry;
        entry.id = u'/' + name;
        entry.name = name;
        continuations.push_back(store.request(entry, 128).then(QtFuture::Launch::Sync, [&](const QImage&) {
            std::lock_guard lock(mutex);
            ++finished;
            changed.notify_all();
        }));
        if (!generator->waitForHeld(store.runningGenerations(), 10s)) {
            err(QStringLiteral("qvctl explorer thumbstore: the generator was not called"));
            return 1;
        }
    }
    for (int released = 0; generator->heldCount() > 0; ++released) {
        int before = 0;
        {
            std::lock_guard lock(mutex);
            before = finished;
        }
        generator->releaseOldest();
        std::unique_lock lock(mutex);
        if (!changed.wait_for(lock, 10s, [&] { return finished > before; })) {
            err(QStringLiteral("qvctl explorer thumbstore: a request did not finish"));
            return 1;
        }
        lock.unlock();
        if (!generator->waitForHeld(store.runningGenerations(), 10s)) {
            err(QStringLiteral("qvctl explorer thumbstore: the generator was not called"));
            return 1;
        }
        out(QStringLiteral("%1 entries %2").arg(generator->callOrder().value(released).mid(1)).arg(store.count()));
    }
    QStringList calls;
    for (const QString& path : generator->callOrder())
        calls.append(path.mid(1));
    out(QStringLiteral("calls ") + calls.join(u','));
    return 0;
}

int rotate(const QStringList& args)
{
    bool ok = false;
    const qint64 turns = args.value(1).toLongLong(&ok);
    if (args.size() != 2 || !ok)
        return wrongLine();
    const auto turned = ImageRotation::rotate(args[0], turns);
    if (!turned) {
        if (const auto* file = std::get_if<qv::SuiteError>(&turned.error()))
            err(file->message);
        else
            out(QStringLiteral("unsupported"));
        return 1;
    }
    out(QStringLiteral("done"));
    return 0;
}

int orientation(const QStringList& args)
{
    if (args.size() != 1)
        return wrongLine();
    const auto content = qv::image::PaintFile::readBytes(args[0]);
    if (!content) {
        err(content.error().message);
        return 1;
    }
    const auto format = qv::image::PaintImageIO::detectFormat(*content);
    out(QString::number(format ? ImageRotation::orientationOf(*content, *format) : 1));
    return 0;
}

const Verb kExplorerThumbnailVerbs[] = {
    {"thumbnail", "FILE SIZE OUT.png   writes the thumbnail and prints its size \"WxH\", or prints \"none\"",
     thumbnail},
    {"thumbstore",
     "--slots N --limit L --requests A,B,C,... [--max-bytes B]   \"NAME entries COUNT\" per stored call, "
     "then \"calls A,C,B\"",
     thumbstore},
    {"rotate",
     "FILE TURNS   turns the image in place by quarter turns, then \"done\"; \"unsupported\" and exit 1 "
     "when it cannot",
     rotate},
    {"orientation", "FILE   the EXIF orientation the image is shown with (1 when none)", orientation},
};

}  // namespace

VerbTable explorerThumbnailVerbs()
{
    return kExplorerThumbnailVerbs;
}

}  // namespace qvctl
