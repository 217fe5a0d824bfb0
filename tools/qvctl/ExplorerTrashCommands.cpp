// qvctl explorer op restore and explorer trash: put back and the trash rules, with the scenario calls of both.
//
//   qvctl explorer op restore TRASHED ORIGINAL     puts one item back through the disk gateway; prints the report
//                                                  {"outcomes": [{"source","destination","error","overwrote",
//                                                  "wasSkipped"}]}, exit 1 when the item failed
//   qvctl explorer trash folders [--mountinfo FILE] [--uid N] [--checked]
//                                                  the volume trash folders, one a line (with --checked only the
//                                                  ones safe to list and empty)
//   qvctl explorer trash root PATH [--user-trash DIR]   the trash folder holding PATH, or "none"
//   qvctl explorer trash volume-name PATH          the volume of an item directly in a volume trash, or "none"
//   qvctl explorer trash has-content DIR...        true when any folder holds an item, else false
//   qvctl explorer trash probe                     one probe of the user trash with a store over the shared
//                                                  domain (after its load); prints unknown, granted or denied
//   qvctl explorer trash access                    the stored access record, or "none"
//   qvctl explorer trash origins                   the stored origins record, or "none"
//
// Scenario calls (explorer scenario, over its in-memory file system), each printing {"call", "result"}:
//   restore {"pairs": [{"original","inTrash"}], "stopBefore": N}   the report; the stop is raised before pair N
//   trashListing {"path", "adding": [path]}        the entries, or {"error": CASE}
//   originsRecord {"pairs"}, originsForget|originsPrune {"paths", "within"}, originsRemoveAll   the record after
//   originsOrigin {"path"}, originsCanRestore|originsRestorable {"paths"}    the answer
// The origins calls share one record for the whole scenario. Bad arguments: a message and exit 2.

#include <unistd.h>

#include <set>

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonObject>

#include "BadInput.h"
#include "Commands.h"
#include "ExplorerCore/DiskFileSystem.h"
#include "ExplorerCore/ExplorerPreferenceKey.h"
#include "ExplorerCore/FakeFileSystem.h"
#include "ExplorerCore/FilePath.h"
#include "ExplorerCore/PlatformPaths.h"
#include "ExplorerCore/RestoreOperation.h"
#include "ExplorerCore/TrashAccess.h"
#include "ExplorerCore/TrashAccessStore.h"
#include "ExplorerCore/TrashListing.h"
#include "ExplorerCore/TrashOrigins.h"
#include "ExplorerVerbs.h"
#include "FutureWait.h"
#include "QuorvelleCore/Bus/BusNotificationCenter.h"
#include "QuorvelleCore/Foundation/IoPool.h"
#include "QuorvelleCore/Settings/KeyValueStore.h"
#include "QuorvelleCore/Settings/RerurSettings.h"
#include "QuorvelleCore/Settings/SharedPreferences.h"
#include "QuorvelleCore/Settings/UserDefaults.h"
#include "Verbs.h"

namespace qvctl {

namespace {

using namespace qv::explorer;

QJsonValue explorerTrashNullable(const std::optional<QString>& text)
{
    return text ? QJsonValue(*text) : QJsonValue();
}

QJsonObject explorerTrashReportJson(const OperationReport& report)
{
    QJsonArray outcomes;
    for (const ItemOutcome& o : report.outcomes)
        outcomes.append(
            QJsonObject{{QStringLiteral("source"), o.source},
                        {QStringLiteral("destination"), explorerTrashNullable(o.destination)},
                        {QStringLiteral("error"), o.error ? QJsonValue(qv::rawString(*o.error)) : QJsonValue()},
                        {QStringLiteral("overwrote"), o.overwrote},
                        {QStringLiteral("wasSkipped"), o.wasSkipped}});
    return QJsonObject{{QStringLiteral("outcomes"), outcomes}};
}

int restore(const QStringList& args)
{
    if (args.size() != 2)
        return wrongLine();
    RestoreOperation operation({TrashedItem{args[1], args[0]}}, std::make_shared<DiskFileSystem>());
    auto job = qv::runIo([&](std::stop_token stop) { return operation.run({}, stop); });
    const OperationReport report = qvctl::waitFor(job.future());
    printJson(explorerTrashReportJson(report));
    return report.isCompleteSuccess() ? 0 : 1;
}

std::optional<QString> option(QStringList& args, const QString& name)
{
    const qsizetype i = args.indexOf(name);
    if (i < 0 || i + 1 >= args.size())
        return std::nullopt;
    const QString value = args[i + 1];
    args.remove(i, 2);
    return value;
}

int folders(QStringList args)
{
    const bool checked = args.removeAll(QStringLiteral("--checked")) > 0;
    const QString mountInfo = option(args, QStringLiteral("--mountinfo"))
                                  .value_or(QString::fromLatin1(qv::platform::MountTable::kDefaultPath));
    uint uid = ::geteuid();
    if (const auto given = option(args, QStringLiteral("--uid"))) {
        bool ok = false;
        uid = given->toUInt(&ok);
        if (!ok)
            return wrongLine();
    }
    if (!args.isEmpty())
        return wrongLine();
    const PlatformPaths& paths = PlatformPaths::system();
    const QString dataHome = *FilePath::parent(*FilePath::parent(paths.trashFiles()));
    const QStringList listed =
        checked ? TrashAccess::mountedVolumeTrashes(mountInfo, uid, paths)
                : TrashAccess::volumeTrashes(TrashAccess::mountedVolumes(mountInfo, paths), uid, dataHome);
    for (const QString& folder : listed)
        out(folder);
    return 0;
}

int storedRecord(const QString& key)
{
    const auto bytes = qv::KeyValueStore::rerur()->data(key);
    out(bytes ? QString::fromUtf8(*bytes) : QStringLiteral("none"));
    return 0;
}

int probe()
{
    auto preferences = qv::RerurSettings::sharedPreferences();
    TrashAccessStore store(PlatformPaths::system().trashFiles(), preferences);
    qvctl::waitFor(store.settled());
    const TrashAccessStatus status = qvctl::waitFor(store.probe());
    qvctl::waitFor(store.settled());
    // The announcement must reach the bus before the process ends.
    qv::BusNotificationCenter::session()->sync();
    out(qv::rawString(status));
    return 0;
}

int trash(const QStringList& args)
{
    const QString verb = args.value(0);
    QStringList rest = args.mid(1);
    if (verb == u"folders")
        return folders(rest);
    if (verb == u"root") {
        const auto userTrash = option(rest, QStringLiteral("--user-trash"));
        if (rest.size() != 1)
            return wrongLine();
        out(TrashAccess::root(rest[0], userTrash).value_or(QStringLiteral("none")));
        return 0;
    }
    if (verb == u"volume-name" && rest.size() == 1) {
        out(TrashAccess::volumeName(rest[0]).value_or(QStringLiteral("none")));
        return 0;
    }
    if (verb == u"has-content" && !rest.isEmpty()) {
        out(TrashAccess::hasContent(rest) ? QStringLiteral("true") : QStringLiteral("false"));
        return 0;
    }
    if (verb == u"probe" && rest.isEmpty())
        return probe();
    if (verb == u"access" && rest.isEmpty())
        return storedRecord(qv::rawString(ExplorerPreferenceKey::trashAccess));
    if (verb == u"origins" && rest.isEmpty())
        return storedRecord(qv::rawString(ExplorerPreferenceKey::trashOrigins));
    return wrongLine();
}

QList<TrashedItem> items(const QJsonValue& value)
{
    QList<TrashedItem> list;
    for (const QJsonValue& v : value.toArray())
        list << TrashedItem{v.toObject().value(u"original").toString(), v.toObject().value(u"inTrash").toString()};
    return list;
}

QJsonArray itemsJson(const QList<TrashedItem>& list)
{
    QJsonArray array;
    for (const TrashedItem& i : list)
        array.append(QJsonObject{{QStringLiteral("original"), i.original}, {QStringLiteral("inTrash"), i.inTrash}});
    return array;
}

}  // namespace

std::optional<QJsonObject> trashScenarioCall(const qv::explorer::FakeFileSystem& fs, const QString& name,
                                             const QJsonObject& c)
{
    static TrashOrigins origins;
    const auto result = [](QJsonValue v) { return QJsonObject{{QStringLiteral("result"), v}}; };
    if (name == u"restore") {
        const qint64 stopBefore = std::clamp<qint64>(c.value(u"stopBefore").toInteger(-1), -1, 1 << 20);
        // The fake is shared, not owned: the scenario keeps it for its whole run.
        RestoreOperation operation(items(c.value(u"pairs")),
                                   std::shared_ptr<const FileSystemService>(&fs, [](const FileSystemService*) {}));
        std::stop_source stop;
        if (stopBefore == 0)
            stop.request_stop();
        const OperationReport report = operation.run(
            [&](const OperationProgress& p) {
                if (stopBefore > 0 && p.completedItems == stopBefore)
                    stop.request_stop();
            },
            stop.get_token());
        return result(explorerTrashReportJson(report));
    }
    if (name == u"trashListing") {
        const auto listed =
            TrashListing::contents(c.value(u"path").toString(), jsonStrings(c.value(u"adding")), fs, {});
        if (!listed) {
            const auto* e = std::get_if<FileSystemError>(&listed.error());
            return QJsonObject{{QStringLiteral("error"), e ? qv::rawString(*e) : QStringLiteral("cancelled")}};
        }
        QJsonArray names;
        for (const FileEntry& e : *listed)
            names.append(e.id);
        return result(names);
    }
    const QStringList paths = jsonStrings(c.value(u"paths"));
    if (name == u"originsRecord")
        origins.record(items(c.value(u"pairs")));
    else if (name == u"originsForget")
        origins.forget(paths);
    else if (name == u"originsPrune" && c.contains(u"within"))
        origins.prune(paths, jsonStrings(c.value(u"within")));
    else if (name == u"originsPrune")
        origins.prune(paths);
    else if (name == u"originsRemoveAll")
        origins.removeAll();
    else if (name == u"originsOrigin")
        return result(explorerTrashNullable(origins.origin(c.value(u"path").toString())));
    else if (name == u"originsCanRestore")
        return result(origins.canRestore(paths));
    else if (name == u"originsRestorable")
        return result(itemsJson(origins.restorable(paths)));
    else
        return std::nullopt;
    return result(origins.toJson());
}

namespace {

const Verb kExplorerTrashVerbs[] = {
    {"op restore", "TRASHED ORIGINAL   puts one item back; the report as JSON, exit 1 when the item failed", restore},
    {"trash",
     "folders [--mountinfo FILE] [--uid N] [--checked]   the volume trash folders, one a line\nroot PATH "
     "[--user-trash DIR]   the trash folder holding PATH, or \"none\"\nvolume-name PATH   the volume of "
     "an item directly in a volume trash, or \"none\"\nhas-content DIR...   true when any folder holds an "
     "item, else false\nprobe   unknown, granted or denied\naccess   the stored access record, or "
     "\"none\"\norigins   the stored origins record, or \"none\"",
     trash},
};

}  // namespace

VerbTable explorerTrashVerbs()
{
    return kExplorerTrashVerbs;
}

}  // namespace qvctl
