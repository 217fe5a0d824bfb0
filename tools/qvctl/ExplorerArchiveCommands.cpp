// qvctl explorer: Compress, Copy path, folder sizes and the Move to / Copy to destinations.
//
//   qvctl explorer op zip --into DIR SRC...            compresses on the disk; the report as JSON
//   qvctl explorer archive-name [--existing NAME]... -- SRC...   the archive's free name
//   qvctl explorer copy-path PATH...                   the copy-path text
//   qvctl explorer tally PATH                          one JSON line per progress report, then the result (or null);
//                                                      "incomplete": true and exit 1 when a folder could not be listed
//   qvctl explorer transfer-candidates JSON            {"favorites","recents","current","sources","limit"?} in, the
//                                                      chosen folders out as an array
//   qvctl explorer eject-traits PATH [--mountinfo FILE] [--sysfs DIR]   the volume's traits (UDisks2's facts, else
//                                                      sysfs's), the rule's answer and the ejectable volume that
//                                                      holds PATH; null traits when unread
//
// Bad arguments: a message and exit 2.

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include "Commands.h"
#include "ExplorerCore/ArchiveOperation.h"
#include "ExplorerCore/DiskFileSystem.h"
#include "ExplorerCore/FolderSize.h"
#include "ExplorerCore/PathClipboard.h"
#include "ExplorerCore/TransferDestinations.h"
#include "ExplorerCore/VolumeEject.h"
#include "ExplorerCore/ZipArchiver.h"
#include "ExplorerVerbs.h"
#include "QuorvelleCore/Foundation/IoPool.h"
#include "QuorvelleCore/Foundation/JsonOrder.h"
#include "Verbs.h"

namespace qvctl {

namespace {

using namespace qv::explorer;

QJsonObject explorerArchiveTallyJson(const FolderTally& t)
{
    QJsonObject o = qv::json::orderedObject({{QStringLiteral("bytes"), double(t.bytes)},
                                             {QStringLiteral("files"), double(t.files)},
                                             {QStringLiteral("folders"), double(t.folders)}});
    // Said only when a folder below could not be listed, so a complete answer reads as before.
    if (!t.complete)
        o.insert(QStringLiteral("incomplete"), true);
    return o;
}

QJsonObject reportJson(const OperationReport& report)
{
    QJsonArray outcomes;
    for (const ItemOutcome& o : report.outcomes) {
        outcomes.append(qv::json::orderedObject(
            {{QStringLiteral("source"), o.source},
             {QStringLiteral("destination"), o.destination ? QJsonValue(*o.destination) : QJsonValue()},
             {QStringLiteral("error"), o.error ? QJsonValue(qv::rawString(*o.error)) : QJsonValue()}}));
    }
    return QJsonObject{{QStringLiteral("outcomes"), outcomes}};
}

int zip(const QStringList& args)
{
    if (args.size() < 3 || args[0] != u"--into")
        return wrongLine();
    const QString into = args[1];
    const QStringList sources = args.mid(2);
    auto fs = std::make_shared<DiskFileSystem>();
    ArchiveOperation op(sources, into, fs, std::make_shared<ZipArchiver>());
    const OperationReport report = onIoPool([&] { return op.run({}, {}); });
    printJson(reportJson(report));
    return report.isCompleteSuccess() ? 0 : 1;
}

int archiveName(const QStringList& args)
{
    QSet<QString> existing;
    qsizetype i = 0;
    for (; i + 1 < args.size() && args[i] == u"--existing"; i += 2)
        existing.insert(args[i + 1]);
    if (i >= args.size() || args[i] != u"--")
        return wrongLine();
    out(ArchiveOperation::archiveName(args.mid(i + 1), existing));
    return 0;
}

int tally(const QStringList& args)
{
    if (args.size() != 1)
        return wrongLine();
    const DiskFileSystem fs;
    const auto result = onIoPool([&] {
        return FolderSize::tally(args[0], fs, [](const FolderTally& t) { printJson(explorerArchiveTallyJson(t)); }, {});
    });
    printJson(result ? QJsonValue(explorerArchiveTallyJson(*result)) : QJsonValue());
    return result && result->complete ? 0 : 1;
}

std::optional<QStringList> stringList(const QJsonValue& value)
{
    if (!value.isArray())
        return std::nullopt;
    QStringList out;
    for (const QJsonValue& v : value.toArray()) {
        if (!v.isString())
            return std::nullopt;
        out << v.toString();
    }
    return out;
}

int transferCandidates(const QStringList& args)
{
    const QJsonObject o = args.size() == 1 ? QJsonDocument::fromJson(args[0].toUtf8()).object() : QJsonObject();
    const auto favorites = stringList(o.value(QStringLiteral("favorites")));
    const auto recents = stringList(o.value(QStringLiteral("recents")));
    const auto sources = stringList(o.value(QStringLiteral("sources")));
    const QJsonValue limit = o.value(QStringLiteral("limit"));
    // The limit is bounded before it becomes a count.
    const bool limitOk = limit.isUndefined() || (limit.isDouble() && limit.toDouble() >= 1 && limit.toDouble() <= 1000);
    if (!favorites || !recents || !sources || !o.value(QStringLiteral("current")).isString() || !limitOk)
        return wrongLine();
    const QStringList chosen = TransferDestinations::candidates(
        *favorites, *recents, o.value(QStringLiteral("current")).toString(), *sources,
        limit.isUndefined() ? TransferDestinations::defaultLimit : qsizetype(limit.toDouble()));
    printJson(QJsonArray::fromStringList(chosen));
    return 0;
}

int ejectTraits(const QStringList& args)
{
    QString mountInfo = QString::fromLatin1(qv::platform::MountTable::kDefaultPath);
    QString sysfs = QStringLiteral("/sys");
    bool ok = !args.isEmpty() && args.size() % 2 == 1;
    for (qsizetype i = 1; ok && i + 1 < args.size(); i += 2) {
        if (args[i] == u"--mountinfo")
            mountInfo = args[i + 1];
        else if (args[i] == u"--sysfs")
            sysfs = args[i + 1];
        else
            ok = false;
    }
    if (!ok)
        return wrongLine();
    // UDisks2 first; without it (or for a device it does not know) the kernel's block devices.
    VolumeEject::Sources sources = VolumeEject::systemSources(std::make_shared<UDisksVolumeFacts>(
        std::make_shared<qv::platform::UDisks2Client>(), std::make_shared<SysfsVolumeFacts>(sysfs)));
    sources.mountInfo = mountInfo;
    const auto traits = VolumeEject::traits(args[0], sources);
    const auto volume = VolumeEject::ejectableVolume(args[0], sources);
    QJsonValue traitsJson;
    if (traits) {
        traitsJson = qv::json::orderedObject(
            {{QStringLiteral("isVolumeRoot"), traits->isVolumeRoot},
             {QStringLiteral("isBootVolume"), traits->isBootVolume},
             {QStringLiteral("isEjectable"), traits->isEjectable},
             {QStringLiteral("isRemovable"), traits->isRemovable},
             {QStringLiteral("isInternal"), traits->isInternal ? QJsonValue(*traits->isInternal) : QJsonValue()},
             {QStringLiteral("isLocal"), traits->isLocal}});
    }
    printJson(
        qv::json::orderedObject({{QStringLiteral("traits"), traitsJson},
                                 {QStringLiteral("canEject"), traits && VolumeEject::isEjectable(*traits)},
                                 {QStringLiteral("ejectableVolume"), volume ? QJsonValue(*volume) : QJsonValue()}}));
    return 0;
}

int copyPath(const QStringList& args)
{
    out(PathClipboard::text(args));
    return 0;
}

const Verb kExplorerArchiveVerbs[] = {
    {"op zip", "--into DIR SRC...   compresses on the disk; the report as JSON (exit 1 when an item failed)", zip},
    {"archive-name", "[--existing NAME]... -- SRC...   the archive's free name", archiveName},
    {"copy-path", "PATH...   the copy-path text", copyPath},
    {"tally",
     "PATH   one JSON line per progress report, then the result (or null); \"incomplete\": true and exit 1 when a "
     "folder could not be listed",
     tally},
    {"transfer-candidates",
     "JSON   {\"favorites\",\"recents\",\"current\",\"sources\",\"limit\"?} in, the chosen folders out as an array",
     transferCandidates},
    {"eject-traits",
     "PATH [--mountinfo FILE] [--sysfs DIR]   the volume's traits, the rule's answer and the ejectable volume that "
     "holds PATH",
     ejectTraits},
};

}  // namespace

VerbTable explorerArchiveVerbs()
{
    return kExplorerArchiveVerbs;
}

}  // namespace qvctl
