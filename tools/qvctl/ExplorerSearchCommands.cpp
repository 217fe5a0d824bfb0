// qvctl explorer search, zip-index and engine-kind: the scan engine over the disk, the ZIP index and the engine
// choice.
//
//   qvctl explorer search (--in DIR | --whole) --text TEXT [--content] [--hidden] [--system] [--archives]
//                                                  one line per hit {"path","innerPath"} in walk order, then
//                                                  {"progress": {"scanned","found","currentPath",
//                                                  "unreadFolders" when some could not be listed}} (the last
//                                                  report) and {"outcome": "finished"|"cancelled"|"failed"}
//   qvctl explorer zip-index FILE                  one line per member {"path","size","isDirectory"}; nothing for
//                                                  an archive that cannot be read
//   qvctl explorer engine-kind [--spotlight] [--hidden] [--system]
//                                                  {"kind": "spotlight"|"scan","reason": REASON or null,
//                                                  "statusKey"} with the index available when --spotlight is given
// Bad arguments: a message and exit 2.

#include <mutex>

#include <QCoreApplication>
#include <QEventLoop>
#include <QFutureWatcher>
#include <QJsonObject>

#include "BadInput.h"
#include "Commands.h"
#include "ExplorerCore/DiskFileSystem.h"
#include "ExplorerCore/FilePath.h"
#include "ExplorerCore/NameMimeTypes.h"
#include "ExplorerCore/ScanEngine.h"
#include "ExplorerCore/SearchStatus.h"
#include "ExplorerCore/ZipIndex.h"
#include "ExplorerVerbs.h"
#include "FutureWait.h"
#include "QuorvelleCore/Foundation/IoPool.h"
#include "Verbs.h"

namespace qvctl {

namespace {

using namespace qv::explorer;

int search(QStringList args)
{
    SearchQuery query;
    std::optional<QString> folder;
    bool whole = false;
    std::optional<QString> text;
    while (!args.isEmpty()) {
        const QString a = args.takeFirst();
        if (a == u"--in" && !args.isEmpty())
            folder = args.takeFirst();
        else if (a == u"--text" && !args.isEmpty())
            text = args.takeFirst();
        else if (a == u"--whole")
            whole = true;
        else if (a == u"--content")
            query.options.matchesContent = true;
        else if (a == u"--hidden")
            query.options.includesHidden = true;
        else if (a == u"--system")
            query.options.includesSystem = true;
        else if (a == u"--archives")
            query.options.includesArchives = true;
        else
            return wrongLine();
    }
    if (!text || whole == folder.has_value() || (folder && !folder->startsWith(u'/')))
        return wrongLine();
    query.text = *text;
    query.scope = folder ? SearchScope::folder(FilePath::standardized(*folder)) : SearchScope::wholeMac();

    // A hit's record names its file type: the table of types, read once per process, is read while the walk lists
    // the first folders instead of when the first hit is found.
    auto types = qv::runIo([](std::stop_token) { (void)NameMimeTypes::typeOf(QStringLiteral("a.txt")); });
    auto fs = std::make_shared<const DiskFileSystem>(DiskFileSystem::Environment::system());
    auto progress = std::make_shared<std::pair<std::mutex, SearchProgress>>();
    auto job = qv::runIo([fs, query, progress](std::stop_token stop) {
        const ScanEngine engine(fs);
        const auto ran = engine.run(
            query,
            [](const SearchHit& hit) {
                printJson(QJsonObject{{QStringLiteral("path"), hit.entry.id},
                                      {QStringLiteral("innerPath"), nullable(hit.innerPath)}});
                return true;
            },
            [progress](const SearchProgress& p) {
                std::lock_guard lock(progress->first);
                progress->second = p;
            },
            stop);
        if (ran)
            return QStringLiteral("finished");
        return std::holds_alternative<Cancelled>(ran.error()) ? QStringLiteral("cancelled") : QStringLiteral("failed");
    });
    const QString outcome = waitFor(job.future());
    QFuture<void>(types.future()).waitForFinished();
    {
        std::lock_guard lock(progress->first);
        const SearchProgress& p = progress->second;
        QJsonObject report{{QStringLiteral("scanned"), p.scanned},
                           {QStringLiteral("found"), p.found},
                           {QStringLiteral("currentPath"), nullable(p.currentPath)}};
        // Only when some folder could not be listed, so that a complete search reads as before.
        if (p.unreadFolders > 0)
            report.insert(QStringLiteral("unreadFolders"), p.unreadFolders);
        printJson(QJsonObject{{QStringLiteral("progress"), report}});
    }
    printJson(QJsonObject{{QStringLiteral("outcome"), outcome}});
    return outcome == u"finished" ? 0 : 1;
}

int zipIndex(const QStringList& args)
{
    if (args.size() != 1 || !args[0].startsWith(u'/'))
        return wrongLine();
    auto fs = std::make_shared<const DiskFileSystem>(DiskFileSystem::Environment::system());
    auto job = qv::runIo([fs, path = args[0]](std::stop_token stop) { return ZipIndex::listing(path, *fs, stop); });
    const ZipListing listing = waitFor(job.future());
    for (const ZipEntry& entry : listing.entries)
        printJson(QJsonObject{{QStringLiteral("path"), entry.path},
                              {QStringLiteral("size"), qint64(std::min<quint64>(entry.size, quint64(1) << 53))},
                              {QStringLiteral("isDirectory"), entry.isDirectory}});
    if (!listing.complete) {
        printJson(QJsonObject{{QStringLiteral("incomplete"), true}});
        err(QStringLiteral("qvctl explorer zip-index: the archive holds more than %1 members; only the first are "
                           "listed")
                .arg(ZipIndex::entryLimit));
        return 1;
    }
    return 0;
}

int engineKind(const QStringList& args)
{
    SearchQuery query;
    bool spotlight = false;
    for (const QString& a : args) {
        if (a == u"--spotlight")
            spotlight = true;
        else if (a == u"--hidden")
            query.options.includesHidden = true;
        else if (a == u"--system")
            query.options.includesSystem = true;
        else
            return wrongLine();
    }
    const SearchEngineKind kind = query.engineKind(spotlight);
    const auto reason = kind.scanReason();
    printJson(
        QJsonObject{{QStringLiteral("kind"), kind.isSpotlight() ? QStringLiteral("spotlight") : QStringLiteral("scan")},
                    {QStringLiteral("reason"), reason ? QJsonValue(qv::rawString(*reason)) : QJsonValue()},
                    {QStringLiteral("statusKey"), SearchStatus::key(kind)}});
    return 0;
}

const Verb kExplorerSearchVerbs[] = {
    {"search",
     "(--in DIR | --whole) --text TEXT [--content] [--hidden] [--system] [--archives]   one line per hit, "
     "then the last progress and {\"outcome\"}",
     [](const QStringList& args) { return search(args); }},
    {"zip-index", "FILE   one line per member {\"path\",\"size\",\"isDirectory\"}", zipIndex},
    {"engine-kind", "[--spotlight] [--hidden] [--system]   {\"kind\",\"reason\",\"statusKey\"}", engineKind},
};

}  // namespace

VerbTable explorerSearchVerbs()
{
    return kExplorerSearchVerbs;
}

}  // namespace qvctl
