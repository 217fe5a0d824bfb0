// qvctl explorer op: the file operations on the disk.
//
//   qvctl explorer op copy|move --into DIR [--conflict rename|skip|overwrite] SRC...
//       runs the copy or move operation into DIR (name conflicts renamed unless told otherwise; into a phone
//       folder the upload is awaited, polling every half second) and prints the progress reports and the report
//       as below
//   qvctl explorer op delete [--permanent] PATH...
//       runs the delete operation (to the trash, or for good with --permanent) through the disk gateway and prints
//       each progress report as {"progress":{"completedItems":..,"totalItems":..,"completedBytes":..,
//       "totalBytes":..,"currentName":..,"isSendingToDevice":..}}, then the report as {"outcomes":[{"source":..,
//       "destination":..|null,"error":..|null,"overwrote":..,"wasSkipped":..}]}, one JSON line each
//   Exit 1 when any item failed (a skipped item did not), 2 for a wrong command line.

#include <condition_variable>
#include <mutex>

#include <QJsonArray>
#include <QJsonObject>
#include <QScopeGuard>

#include "BadInput.h"
#include "Commands.h"
#include "ExplorerCore/CopyMoveOperation.h"
#include "ExplorerCore/DeleteOperation.h"
#include "ExplorerCore/DiskFileSystem.h"
#include "ExplorerCore/FakeFileSystem.h"
#include "QuorvelleCore/Foundation/IoPool.h"
#include "Verbs.h"

namespace qvctl {

namespace {

using namespace qv::explorer;

QJsonObject progressJson(const OperationProgress& p)
{
    return QJsonObject{{"completedItems", double(p.completedItems)},
                       {"totalItems", double(p.totalItems)},
                       {"completedBytes", double(p.completedBytes)},
                       {"totalBytes", double(p.totalBytes)},
                       {"currentName", p.currentName},
                       {"isSendingToDevice", p.isSendingToDevice}};
}

QJsonObject outcomeJson(const ItemOutcome& o)
{
    return QJsonObject{{"source", o.source},
                       {"destination", o.destination ? QJsonValue(*o.destination) : QJsonValue()},
                       {"error", o.error ? QJsonValue(qv::rawString(*o.error)) : QJsonValue()},
                       {"overwrote", o.overwrote},
                       {"wasSkipped", o.wasSkipped}};
}

QJsonObject explorerOperationReportJson(const OperationReport& report)
{
    QJsonArray outcomes;
    for (const ItemOutcome& o : report.outcomes)
        outcomes.append(outcomeJson(o));
    return QJsonObject{{"outcomes", outcomes}};
}

// The same bytes as printJson({"progress": progressJson(p)}), without the object around the report.
QByteArray progressLine(const OperationProgress& p)
{
    return "{\"progress\":" + qv::json::toBytes(progressJson(p)) + '}';
}

// The same bytes as printJson(explorerOperationReportJson(report)), made outcome by outcome: one array of
// thousands of objects costs more to build than its text.
QByteArray reportLine(const OperationReport& report)
{
    QByteArray line = "{\"outcomes\":[";
    for (qsizetype i = 0; i < report.outcomes.size(); ++i) {
        if (i > 0)
            line += ',';
        line += qv::json::toBytes(outcomeJson(report.outcomes[i]));
    }
    return line + "]}";
}

int runAndPrint(FileOperation& operation)
{
    // The gateway works off the GUI thread only. Its reports are made into lines here while it goes on, handed
    // over in batches so that neither side waits on the other for each one, and printed in order.
    constexpr qsizetype kBatch = 256;
    std::mutex mutex;
    std::condition_variable handed;
    QList<OperationProgress> pending;
    bool finished = false;
    auto job = qv::runIo([&](std::stop_token stop) {
        const auto finish = qScopeGuard([&] {
            const std::lock_guard lock(mutex);
            finished = true;
            handed.notify_one();
        });
        return operation.run(
            [&](const OperationProgress& p) {
                const std::lock_guard lock(mutex);
                pending.append(p);
                if (pending.size() >= kBatch)
                    handed.notify_one();
            },
            stop);
    });
    JsonLines lines;
    QList<OperationProgress> batch;
    for (bool last = false; !last;) {
        {
            std::unique_lock lock(mutex);
            handed.wait_for(lock, std::chrono::milliseconds(100), [&] { return finished || pending.size() >= kBatch; });
            last = finished;
            batch.swap(pending);
        }
        for (const OperationProgress& p : std::as_const(batch))
            lines.appendLine(progressLine(p));
        batch.clear();
    }
    const OperationReport report = job.future().result();
    lines.appendLine(reportLine(report));
    // A skipped item is the answer asked for; any other error, a cancellation too, fails the run.
    return report.failures().isEmpty() && !report.cancelled() ? 0 : 1;
}

int deleteItems(QStringList args)
{
    const bool permanent = !args.isEmpty() && args.first() == u"--permanent";
    if (permanent)
        args.removeFirst();
    if (args.isEmpty())
        return wrongLine();
    auto fs = std::make_shared<const DiskFileSystem>(DiskFileSystem::Environment::system());
    DeleteOperation operation(args, permanent, fs);
    return runAndPrint(operation);
}

int copyMoveItems(ClipboardMode mode, QStringList args)
{
    QString into;
    ConflictPolicy policy = conflict::Rename{};
    while (!args.isEmpty() && args.first().startsWith(u"--")) {
        const QString option = args.takeFirst();
        if (args.isEmpty())
            return wrongLine();
        const QString value = args.takeFirst();
        if (option == u"--into") {
            into = value;
        } else if (option == u"--conflict") {
            if (value == u"rename")
                policy = conflict::Rename{};
            else if (value == u"skip")
                policy = conflict::Skip{};
            else if (value == u"overwrite")
                policy = conflict::Overwrite{};
            else
                return wrongLine();
        } else {
            return wrongLine();
        }
    }
    if (into.isEmpty() || args.isEmpty())
        return wrongLine();
    auto fs = std::make_shared<const DiskFileSystem>(DiskFileSystem::Environment::system());
    // The folders are counted before the first item, so that every progress line carries the same totals.
    CopyMoveOperation operation(args, into, mode, fs, std::move(policy), std::chrono::milliseconds(500), {}, {}, {},
                                [](std::function<void()> work) { work(); });
    return runAndPrint(operation);
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------------
// Scenario calls (explorer scenario, over its in-memory file system), each printing {"call", "result"}:
//   copyMove {"sources", "destination", "mode": "copy"|"cut", "conflict": "rename"|"skip"|"overwrite" (default
//            rename) or "answers": [ConflictChoice case] (asked in turn; cancelAll once they run out),
//            "phoneFree": bytes, "polls": N (the delivery wait is stopped at its N-th pause; default 100)}
//            -> {"outcomes", "progress": [progress], "asked": [path], "pauses": N}
//   delete {"sources", "permanent": bool, "stopBefore": N}   -> {"outcomes", "progress"}; the stop is raised once
//            N items are done
//   marks {"steps": [{"op": "copy"|"cut", "urls"} | {"op": "clear"} | {"op": "consume"} | {"op": "isDimmed",
//            "url"}]}  -> one entry per step: {"urls", "mode": "copy"|"cut"|null, "isEmpty"} or the dimmed answer

namespace {

QStringList pathList(const QJsonValue& value)
{
    QStringList list;
    for (const QJsonValue& v : value.toArray())
        list << v.toString();
    return list;
}

QJsonObject withProgress(const OperationReport& report, const QJsonArray& progress)
{
    QJsonObject result = explorerOperationReportJson(report);
    result.insert(QStringLiteral("progress"), progress);
    return result;
}

std::optional<QJsonObject> copyMoveCall(const std::shared_ptr<const FileSystemService>& fs, const QJsonObject& c,
                                        QString& problem)
{
    const QString modeText = c.value(u"mode").toString(QStringLiteral("copy"));
    if (modeText != u"copy" && modeText != u"cut") {
        problem = QStringLiteral("not a mode: ") + modeText;
        return std::nullopt;
    }
    QStringList asked;
    ConflictPolicy policy = conflict::Rename{};
    if (c.contains(u"answers")) {
        QList<ConflictChoice> answers;
        for (const QJsonValue& v : c.value(u"answers").toArray()) {
            const auto choice = qv::enumFromString<ConflictChoice>(v.toString());
            if (!choice) {
                problem = QStringLiteral("not a case: ") + v.toString();
                return std::nullopt;
            }
            answers << *choice;
        }
        policy = conflict::Ask{[&asked, answers](const QString& existing, std::stop_token) {
            const qsizetype turn = asked.size();
            asked << existing;
            return turn < answers.size() ? answers[turn] : ConflictChoice::cancelAll;
        }};
    } else {
        const QString conflictText = c.value(u"conflict").toString(QStringLiteral("rename"));
        if (conflictText == u"skip")
            policy = conflict::Skip{};
        else if (conflictText == u"overwrite")
            policy = conflict::Overwrite{};
        else if (conflictText != u"rename") {
            problem = QStringLiteral("not a conflict policy: ") + conflictText;
            return std::nullopt;
        }
    }
    std::optional<quint64> phoneFree;
    if (c.value(u"phoneFree").isDouble())
        phoneFree = quint64(std::clamp<qint64>(c.value(u"phoneFree").toInteger(), 0, qint64(1) << 53));
    const qint64 polls = std::clamp<qint64>(c.value(u"polls").toInteger(100), 0, 10000);
    std::stop_source stop;
    qint64 pauses = 0;
    CopyMoveOperation operation(
        pathList(c.value(u"sources")), c.value(u"destination").toString(),
        modeText == u"cut" ? ClipboardMode::cut : ClipboardMode::copy, fs, std::move(policy),
        std::chrono::milliseconds(500), [phoneFree](const QString&) { return phoneFree; },
        [&](CopyMoveOperation::Duration, std::stop_token) {
            if (++pauses >= polls)
                stop.request_stop();
        },
        {}, [](std::function<void()> work) { work(); });
    QJsonArray progress;
    const OperationReport report =
        operation.run([&](const OperationProgress& p) { progress.append(progressJson(p)); }, stop.get_token());
    QJsonObject result = withProgress(report, progress);
    result.insert(QStringLiteral("asked"), QJsonArray::fromStringList(asked));
    result.insert(QStringLiteral("pauses"), double(pauses));
    return result;
}

QJsonObject deleteCall(const std::shared_ptr<const FileSystemService>& fs, const QJsonObject& c)
{
    const qint64 stopBefore = std::clamp<qint64>(c.value(u"stopBefore").toInteger(-1), -1, 1 << 20);
    DeleteOperation operation(pathList(c.value(u"sources")), c.value(u"permanent").toBool(), fs);
    std::stop_source stop;
    if (stopBefore == 0)
        stop.request_stop();
    QJsonArray progress;
    const OperationReport report = operation.run(
        [&](const OperationProgress& p) {
            progress.append(progressJson(p));
            if (stopBefore > 0 && p.completedItems == stopBefore)
                stop.request_stop();
        },
        stop.get_token());
    return withProgress(report, progress);
}

std::optional<QJsonArray> marksCall(const QJsonObject& c, QString& problem)
{
    ClipboardState marks;
    QJsonArray results;
    for (const QJsonValue& v : c.value(u"steps").toArray()) {
        const QJsonObject step = v.toObject();
        const QString op = step.value(u"op").toString();
        if (op == u"isDimmed") {
            results.append(marks.isDimmed(step.value(u"url").toString()));
            continue;
        }
        if (op == u"copy")
            marks.copy(pathList(step.value(u"urls")));
        else if (op == u"cut")
            marks.cut(pathList(step.value(u"urls")));
        else if (op == u"clear")
            marks.clear();
        else if (op == u"consume")
            marks.consumeAfterPaste();
        else {
            problem = QStringLiteral("not a marks step: ") + op;
            return std::nullopt;
        }
        const auto mode = marks.mode();
        results.append(
            QJsonObject{{QStringLiteral("urls"), QJsonArray::fromStringList(marks.urls())},
                        {QStringLiteral("mode"),
                         mode ? QJsonValue(*mode == ClipboardMode::cut ? QStringLiteral("cut") : QStringLiteral("copy"))
                              : QJsonValue()},
                        {QStringLiteral("isEmpty"), marks.isEmpty()}});
    }
    return results;
}

}  // namespace

std::optional<QJsonObject> operationScenarioCall(FakeFileSystem& fs, const QString& name, const QJsonObject& c,
                                                 QString& problem)
{
    // The scenario's file system outlives the call: the operation only borrows it.
    const std::shared_ptr<const FileSystemService> borrowed(&fs, [](const FileSystemService*) {});
    const auto result = [](QJsonValue v) { return QJsonObject{{QStringLiteral("result"), v}}; };
    if (name == u"copyMove") {
        if (auto done = copyMoveCall(borrowed, c, problem))
            return result(*done);
        return std::nullopt;
    }
    if (name == u"delete")
        return result(deleteCall(borrowed, c));
    if (name == u"marks") {
        if (auto done = marksCall(c, problem))
            return result(*done);
        return std::nullopt;
    }
    return std::nullopt;
}

namespace {

const Verb kExplorerOperationVerbs[] = {
    {"op copy",
     "--into DIR [--conflict rename|skip|overwrite] SRC...   the progress reports and the report, one "
     "JSON line each; exit 1 when an item failed",
     [](const QStringList& args) { return copyMoveItems(ClipboardMode::copy, args); }},
    {"op move", "--into DIR [--conflict rename|skip|overwrite] SRC...   likewise, moving",
     [](const QStringList& args) { return copyMoveItems(ClipboardMode::cut, args); }},
    {"op delete", "[--permanent] PATH...   the progress reports and the report; exit 1 when an item failed",
     [](const QStringList& args) { return deleteItems(args); }},
};

}  // namespace

VerbTable explorerOperationVerbs()
{
    return kExplorerOperationVerbs;
}

}  // namespace qvctl
