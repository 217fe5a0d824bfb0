// qvctl explorer progress, report-height, drop-describe, runner-drop and clipboard: the explorer application's
// runner, progress sheet, drop log and clipboard mirror.
//
//   qvctl explorer progress --bytes DONE/TOTAL --items DONE/TOTAL [--sending] [--cancelling] [--name NAME]
//        two lines: "bar=" and "indeterminate" or the fraction (0 ... 1); "subtitle=" and either a strings-table key
//        followed by its arguments, each after a tab, or the subtitle's own text (the name, or a single blank)
//   qvctl explorer report-height ROWS        the failure list's scroll area height in points
//   qvctl explorer drop-describe OPS          the drop log's text for a mask: OPS a comma list of copy, move, link,
//                                             generic and delete (empty for none)
//   qvctl explorer runner-drop SOURCE... --into FOLDER [--control] [--allow OPS]   copy, move or none, as the
//                                             runner's drop decides over the disk's volumes (default: copy,move)
//   qvctl explorer clipboard write --copy|--cut PATH...   writes the marks through the mirror, then serves the
//                                             selection until another owner takes it (test session)
//   qvctl explorer clipboard read            the state the mirror reads, {"mode":"cut"|"copy","urls":[...]}, or none
// Bad arguments: a message and exit 2; a failed read or write: exit 1.

#include <QApplication>
#include <QClipboard>
#include <QCoro/QCoroTask>
#include <QEventLoop>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>

#include "Commands.h"
#include "ExplorerApp/DropLog.h"
#include "ExplorerApp/OperationProgressModel.h"
#include "ExplorerApp/OperationReportView.h"
#include "ExplorerApp/OperationRunner.h"
#include "ExplorerApp/PasteboardMirror.h"
#include "ExplorerCore/DiskFileSystem.h"
#include "ExplorerCore/FilePath.h"
#include "ExplorerVerbs.h"
#include "FutureWait.h"
#include "PlatformX11/X11SelectionReader.h"

namespace qvctl {

namespace {

using qv::explorerapp::DragOperations;

// Counts of the verbs stay far below where a sum or a cast could go wrong.
constexpr qint64 kExplorerAppNumberBound = qint64(1) << 50;

int explorerAppBadLine(const QString& message)
{
    err(QStringLiteral("qvctl explorer: ") + message);
    return 2;
}

std::optional<std::pair<qint64, qint64>> explorerAppFraction(const QString& text)
{
    const QStringList parts = text.split(u'/');
    if (parts.size() != 2)
        return std::nullopt;
    bool doneOk = false;
    bool totalOk = false;
    const qint64 done = parts[0].toLongLong(&doneOk);
    const qint64 total = parts[1].toLongLong(&totalOk);
    if (!doneOk || !totalOk || done <= -kExplorerAppNumberBound || done >= kExplorerAppNumberBound
        || total <= -kExplorerAppNumberBound || total >= kExplorerAppNumberBound)
        return std::nullopt;
    return std::pair{done, total};
}

std::optional<DragOperations> explorerAppOperations(const QString& text)
{
    DragOperations operations;
    for (const QString& name : text.split(u',', Qt::SkipEmptyParts)) {
        if (name == u"copy")
            operations.insert(DragOperations::copy);
        else if (name == u"move")
            operations.insert(DragOperations::move);
        else if (name == u"link")
            operations.insert(DragOperations::link);
        else if (name == u"generic")
            operations.insert(DragOperations::generic);
        else if (name == u"delete")
            operations.insert(DragOperations::delete_);
        else
            return std::nullopt;
    }
    return operations;
}

int explorerAppProgress(QStringList args)
{
    const bool sending = args.removeAll(QStringLiteral("--sending")) > 0;
    const bool cancelling = args.removeAll(QStringLiteral("--cancelling")) > 0;
    const auto bytes = takeOptionValue(args, "--bytes");
    const auto items = takeOptionValue(args, "--items");
    const QString name = takeOptionValue(args, "--name").value_or(QString());
    const auto byteCounts = bytes ? explorerAppFraction(*bytes) : std::nullopt;
    const auto itemCounts = items ? explorerAppFraction(*items) : std::nullopt;
    if (!byteCounts || !itemCounts || !args.isEmpty())
        return explorerAppBadLine(QStringLiteral("progress --bytes DONE/TOTAL --items DONE/TOTAL [--sending] "
                                                 "[--cancelling] [--name NAME]"));
    qv::explorerapp::OperationProgressModel model(QStringLiteral("progress"));
    qv::explorer::OperationProgress progress;
    progress.completedItems = qsizetype(itemCounts->first);
    progress.totalItems = qsizetype(itemCounts->second);
    progress.completedBytes = byteCounts->first;
    progress.totalBytes = byteCounts->second;
    progress.currentName = name;
    progress.isSendingToDevice = sending;
    model.apply(progress, 1);
    model.setCancelling(cancelling);
    const auto fraction = model.fraction();
    out(QStringLiteral("bar=") + (fraction ? QString::number(*fraction, 'g', 6) : QStringLiteral("indeterminate")));
    const auto subtitle = model.subtitle();
    if (subtitle.key.isEmpty())
        out(QStringLiteral("subtitle=") + subtitle.arguments.value(0));
    else
        out(QStringLiteral("subtitle=") + (QStringList{subtitle.key} + subtitle.arguments).join(u'\t'));
    return 0;
}

int explorerAppReportHeight(const QStringList& args)
{
    bool ok = false;
    const qint64 rows = args.value(0).toLongLong(&ok);
    if (args.size() != 1 || !ok || rows < 0 || rows >= kExplorerAppNumberBound)
        return explorerAppBadLine(QStringLiteral("report-height ROWS"));
    out(QString::number(qv::explorerapp::OperationReportView::scrollHeight(qsizetype(rows))));
    return 0;
}

int explorerAppDropDescribe(const QStringList& args)
{
    const auto operations = args.size() <= 1 ? explorerAppOperations(args.value(0)) : std::nullopt;
    if (!operations)
        return explorerAppBadLine(QStringLiteral("drop-describe OPS (copy, move, link, generic, delete)"));
    out(qv::explorerapp::DropLog::describe(*operations));
    return 0;
}

QCoro::Task<> explorerAppDecide(QStringList sources, QString folder, bool control, DragOperations allowed,
                                std::shared_ptr<const qv::explorer::FileSystemService> fs,
                                std::optional<qv::explorerapp::OperationRunner::DropDecision>* out)
{
    *out = co_await qv::explorerapp::OperationRunner::decideDrop(std::move(sources), std::move(folder), control,
                                                                 allowed, std::move(fs));
}

int explorerAppRunnerDrop(QStringList args)
{
    const bool control = args.removeAll(QStringLiteral("--control")) > 0;
    const auto into = takeOptionValue(args, "--into");
    const auto allowText = takeOptionValue(args, "--allow");
    const auto allowed = explorerAppOperations(allowText.value_or(QStringLiteral("copy,move")));
    if (!into || !allowed || args.isEmpty()
        || std::any_of(args.cbegin(), args.cend(), [](const QString& a) { return a.startsWith(u"--"); }))
        return explorerAppBadLine(QStringLiteral("runner-drop SOURCE... --into FOLDER [--control] [--allow OPS]"));
    QStringList sources;
    for (const QString& source : args)
        sources.append(qv::explorer::FilePath::standardized(QFileInfo(source).absoluteFilePath()));
    const QString folder = qv::explorer::FilePath::standardized(QFileInfo(*into).absoluteFilePath());
    auto fs = std::make_shared<const qv::explorer::DiskFileSystem>(qv::explorer::DiskFileSystem::Environment::system());
    std::optional<qv::explorerapp::OperationRunner::DropDecision> decision;
    (void)explorerAppDecide(sources, folder, control, *allowed, fs, &decision);
    if (!runEventsUntil([&decision] { return decision.has_value(); }, std::chrono::seconds(30))) {
        err(QStringLiteral("qvctl explorer runner-drop: the volumes did not answer"));
        return 1;
    }
    out(!decision->mode                                       ? QStringLiteral("none")
        : *decision->mode == qv::explorer::ClipboardMode::cut ? QStringLiteral("move")
                                                              : QStringLiteral("copy"));
    return 0;
}

int explorerAppClipboard(QStringList args)
{
    const QString verb = args.value(0);
    args.removeFirst();
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return explorerAppBadLine(QStringLiteral("clipboard needs the session's display"));
    if (verb == u"write") {
        const bool cut = args.removeAll(QStringLiteral("--cut")) > 0;
        const bool copy = args.removeAll(QStringLiteral("--copy")) > 0;
        if (cut == copy || args.isEmpty())
            return explorerAppBadLine(QStringLiteral("clipboard write --copy|--cut PATH..."));
        QStringList paths;
        for (const QString& path : args)
            paths.append(QFileInfo(path).absoluteFilePath());
        qv::explorer::ClipboardState state;
        if (cut)
            state.cut(paths);
        else
            state.copy(paths);
        qv::explorerapp::PasteboardMirror mirror(nullptr);
        mirror.write(state);
        QClipboard* clipboard = QGuiApplication::clipboard();
        if (!clipboard->ownsClipboard()) {
            err(QStringLiteral("qvctl explorer clipboard write: the clipboard could not be taken"));
            return 1;
        }
        out(QStringLiteral("done"));
        // On X11 the clipboard lives in its owner: serve it until another owner takes it.
        QEventLoop loop;
        QObject::connect(clipboard, &QClipboard::dataChanged, &loop, [&] {
            if (!clipboard->ownsClipboard())
                loop.quit();
        });
        loop.exec();
        return 0;
    }
    if (verb == u"read" && args.isEmpty()) {
        auto reader = qv::explorerapp::PasteboardMirror::sharedReader();
        if (!reader) {
            err(QStringLiteral("qvctl explorer clipboard read: no selection reader"));
            return 1;
        }
        qv::explorerapp::PasteboardMirror mirror(reader);
        mirror.refresh();
        // The reader's own time-outs bound the read; this bound only keeps a broken reader from hanging qvctl.
        if (!runEventsUntil([&mirror] { return !mirror.isReading(); }, std::chrono::seconds(60))) {
            err(QStringLiteral("qvctl explorer clipboard read: the read did not end"));
            return 1;
        }
        const auto state = mirror.read();
        if (!state) {
            out(QStringLiteral("none"));
            return 0;
        }
        QJsonArray urls;
        for (const QString& path : state->urls())
            urls.append(QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded));
        printJson(QJsonObject{{QStringLiteral("mode"), state->mode() == qv::explorer::ClipboardMode::cut
                                                           ? QStringLiteral("cut")
                                                           : QStringLiteral("copy")},
                              {QStringLiteral("urls"), urls}});
        return 0;
    }
    return explorerAppBadLine(QStringLiteral("clipboard write --copy|--cut PATH... | clipboard read"));
}

}  // namespace

namespace {

const Verb kExplorerAppVerbs[] = {
    {"progress",
     "--bytes DONE/TOTAL --items DONE/TOTAL [--sending] [--cancelling] [--name NAME]   bar= and subtitle= as the "
     "progress model derives them",
     [](const QStringList& args) { return explorerAppProgress(args); }},
    {"report-height", "ROWS   the height of the report's failure list", explorerAppReportHeight},
    {"drop-describe", "OPS   the drop log's text for a comma list of copy, move, link, generic and delete",
     explorerAppDropDescribe},
    {"runner-drop", "SOURCE... --into FOLDER [--control] [--allow OPS]   copy, move or none, over the real volumes",
     [](const QStringList& args) { return explorerAppRunnerDrop(args); }},
    {"clipboard",
     "write --copy|--cut PATH...   serve the marks until the selection is lost\nread   the mirror's state as JSON, "
     "or none",
     [](const QStringList& args) { return explorerAppClipboard(args); }},
};

}  // namespace

VerbTable explorerAppVerbs()
{
    return kExplorerAppVerbs;
}

}  // namespace qvctl
