// qvctl explorer op: the file operations on the disk.
//
//   qvctl explorer op delete [--permanent] PATH...
//       runs the delete operation (to the trash, or for good with --permanent) through the disk gateway and prints
//       each progress report as {"progress":{"completedItems":..,"totalItems":..,"completedBytes":..,
//       "totalBytes":..,"currentName":..,"isSendingToDevice":..}}, then the report as {"outcomes":[{"source":..,
//       "destination":..|null,"error":..|null,"overwrote":..,"wasSkipped":..}]}, one JSON line each

#include <QJsonArray>
#include <QJsonObject>

#include "Commands.h"
#include "ExplorerCore/DeleteOperation.h"
#include "ExplorerCore/DiskFileSystem.h"
#include "QuorvelleCore/Foundation/IoPool.h"

namespace qvctl {

namespace {

using namespace qv::explorer;

int usage()
{
    err(QStringLiteral("usage: qvctl explorer op delete [--permanent] PATH..."));
    return 2;
}

QJsonObject progressJson(const OperationProgress& p)
{
    return QJsonObject{{"completedItems", double(p.completedItems)},
                       {"totalItems", double(p.totalItems)},
                       {"completedBytes", double(p.completedBytes)},
                       {"totalBytes", double(p.totalBytes)},
                       {"currentName", p.currentName},
                       {"isSendingToDevice", p.isSendingToDevice}};
}

QJsonObject reportJson(const OperationReport& report)
{
    QJsonArray outcomes;
    for (const ItemOutcome& o : report.outcomes)
        outcomes.append(QJsonObject{{"source", o.source},
                                    {"destination", o.destination ? QJsonValue(*o.destination) : QJsonValue()},
                                    {"error", o.error ? QJsonValue(qv::rawString(*o.error)) : QJsonValue()},
                                    {"overwrote", o.overwrote},
                                    {"wasSkipped", o.wasSkipped}});
    return QJsonObject{{"outcomes", outcomes}};
}

int deleteItems(QStringList args)
{
    const bool permanent = !args.isEmpty() && args.first() == u"--permanent";
    if (permanent)
        args.removeFirst();
    if (args.isEmpty())
        return usage();
    auto fs = std::make_shared<const DiskFileSystem>(DiskFileSystem::Environment::system());
    DeleteOperation operation(args, permanent, fs);
    // The gateway works off the GUI thread only; the reports are printed here, in order, once it is done.
    QList<OperationProgress> reports;
    auto job = qv::runIo([&](std::stop_token stop) {
        return operation.run([&](const OperationProgress& p) { reports.append(p); }, stop);
    });
    const OperationReport report = job.future().result();
    for (const auto& p : reports)
        printJson(QJsonObject{{"progress", progressJson(p)}});
    printJson(reportJson(report));
    return 0;
}

}  // namespace

std::optional<int> explorerOperations(const QStringList& args)
{
    if (args.value(0) != u"op")
        return std::nullopt;
    if (args.value(1) == u"delete")
        return deleteItems(args.mid(2));
    return usage();
}

}  // namespace qvctl
