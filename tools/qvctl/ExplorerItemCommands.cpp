// qvctl explorer open-with, open and terminal: the explorer's hand-over of items to other applications.
//
//   qvctl explorer open-with FILE            one line per entry of the Open With submenu: "default ID" (when the
//                                            file has a default application), "app ID" for each other one, then
//                                            "choose-other"
//   qvctl explorer open FILE [--app ID]      opens the file as the explorer does (its default application, or the
//                                            entry ID) and prints each program started and its arguments, one per
//                                            line, the bytes as they were passed; "beep" and exit 1 when nothing
//                                            could open it
//   qvctl explorer terminal FOLDER           opens the folder in the chosen terminal and prints its desktop-file id
//                                            ("x-terminal-emulator" for Debian's), or "beep" and exit 1
//   qvctl explorer run-quick-action ACTION_FILE FILE...   runs the action as the window does: "ok", or the
//                                            alert's key, a tab and its text on one line (exit 1)
//   qvctl explorer shortcut-target TEXT --in FOLDER   the target the new-shortcut sheet accepts for the text
//                                            typed in FOLDER, or the strings-table key of its error (exit 1)
//   qvctl explorer rename PATH NAME          renames as a window's runner does (its questions answered by a
//                                            recording double): the new path, "unchanged", or the strings-table key
//                                            of the alert it showed (exit 1)
// Paths are taken as the bytes given on the command line, whatever their encoding.
// Bad arguments: a message and exit 2; a failed operation: exit 1.

#include <cstdio>

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QFile>
#include <QFileInfo>

#include "Commands.h"
#include "ExplorerApp/ExternalApps.h"
#include "ExplorerApp/NewShortcutSheet.h"
#include "ExplorerApp/OperationReportRow.h"
#include "ExplorerApp/OperationRunner.h"
#include "ExplorerApp/QuickActionRunner.h"
#include "ExplorerApp/RecordingExplorerDialogs.h"
#include "ExplorerCore/DiskFileSystem.h"
#include "ExplorerCore/FilePath.h"
#include "ExplorerCore/NameError.h"
#include "ExplorerCore/QuickActions.h"
#include "ExplorerCore/UndoStack.h"
#include "ExplorerVerbs.h"
#include "FutureWait.h"
#include "QuorvelleCore/Foundation/EnumTable.h"
#include "QuorvelleCore/Foundation/FileNameCodec.h"
#include "QuorvelleCore/Foundation/L.h"

namespace qvctl {

namespace {

int explorerItemBadLine(const QString& message)
{
    err(QStringLiteral("qvctl explorer: ") + message);
    return 2;
}

}  // namespace

/// The verb's arguments as the explorer's path text: the command line's own bytes through the file-name codec
/// (Qt's decoding of argv would turn a byte that is not UTF-8 into U+FFFD and name another file).
QStringList explorerItemArguments(const QStringList& args)
{
    QFile cmdline(QStringLiteral("/proc/self/cmdline"));
    if (!cmdline.open(QIODevice::ReadOnly))
        return args;
    QList<QByteArray> raw = cmdline.readAll().split('\0');
    if (!raw.isEmpty() && raw.last().isEmpty())
        raw.removeLast();
    // qvctl explorer VERB ARGS...: the verb's arguments are the last ones, unless Qt took some away.
    if (raw.size() < args.size() + 3)
        return args;
    QStringList decoded;
    for (const QByteArray& bytes : raw.mid(raw.size() - args.size()))
        decoded.append(qv::FileNameCodec::decode(bytes));
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (qv::FileNameCodec::displayed(decoded[i]) != args[i] && decoded[i] != args[i])
            return args;
    }
    return decoded;
}

namespace {

void explorerItemWriteLine(const QByteArray& bytes)
{
    const QByteArray line = bytes + '\n';
    fwrite(line.constData(), 1, size_t(line.size()), stdout);
    fflush(stdout);
}

int explorerOpenWith(const QStringList& args)
{
    if (args.size() != 1)
        return explorerItemBadLine(QStringLiteral("open-with FILE"));
    qv::explorerapp::ExternalApps apps(std::make_shared<qv::platform::ApplicationLibrary>(), [] {});
    const auto chosen = apps.defaultApplication(args[0]);
    for (const auto& entry : apps.applicationsToOpen(args[0]))
        out((chosen && entry.id == chosen->id ? QStringLiteral("default ") : QStringLiteral("app ")) + entry.id);
    out(QStringLiteral("choose-other"));
    return 0;
}

int explorerOpen(const QStringList& args)
{
    QString file;
    std::optional<QString> app;
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == u"--app" && i + 1 < args.size())
            app = args[++i];
        else if (file.isEmpty() && !args[i].startsWith(u"--"))
            file = args[i];
        else
            return explorerItemBadLine(QStringLiteral("open FILE [--app ID]"));
    }
    if (file.isEmpty())
        return explorerItemBadLine(QStringLiteral("open FILE [--app ID]"));
    bool beeped = false;
    auto library = std::make_shared<qv::platform::ApplicationLibrary>();
    qv::explorerapp::ExternalApps apps(library, [&beeped] { beeped = true; });
    std::optional<qv::explorerapp::ExternalApps::Opened> started;
    if (app) {
        library->refresh();
        const auto entry = library->entry(*app);
        if (!entry) {
            err(QStringLiteral("qvctl explorer: no application ") + *app);
            return 1;
        }
        started = apps.open({file}, *entry);
    } else {
        started = apps.openWithDefault(file);
    }
    if (!*started || beeped) {
        out(QStringLiteral("beep"));
        return 1;
    }
    for (const auto& command : **started) {
        explorerItemWriteLine(command.program);
        for (const QByteArray& argument : command.arguments)
            explorerItemWriteLine(argument);
    }
    return 0;
}

int explorerTerminal(const QStringList& args)
{
    if (args.size() != 1)
        return explorerItemBadLine(QStringLiteral("terminal FOLDER"));
    bool beeped = false;
    qv::explorerapp::ExternalApps apps(std::make_shared<qv::platform::ApplicationLibrary>(),
                                       [&beeped] { beeped = true; });
    const auto terminal = apps.openInTerminal(args[0]);
    if (!terminal || beeped) {
        out(QStringLiteral("beep"));
        return 1;
    }
    out(terminal->id);
    return 0;
}

/// The strings-table key whose text the alert showed: a name error, a taken name or a mapped operation error.
QString explorerItemAlertKey(const QString& shown)
{
    QStringList keys{QStringLiteral("explorer.name.error.exists")};
    for (const auto error : qv::allCases<qv::explorer::NameError>())
        keys.append(qv::explorer::messageKey(error));
    for (const auto error : qv::allCases<qv::explorer::OperationError>())
        keys.append(qv::explorerapp::messageKey(error));
    for (const QString& key : std::as_const(keys)) {
        if (shown == QStringLiteral("error: ") + qv::L::string(key))
            return key;
    }
    return shown;
}

int explorerRename(const QStringList& args)
{
    if (args.size() != 2 || args[0].isEmpty())
        return explorerItemBadLine(QStringLiteral("rename PATH NAME"));
    const QString path = qv::explorer::FilePath::standardized(qv::explorerapp::ExternalApps::absolutePath(args[0]));
    auto fs = std::make_shared<const qv::explorer::DiskFileSystem>(qv::explorer::DiskFileSystem::Environment::system());
    auto dialogs = std::make_shared<qv::explorerapp::RecordingExplorerDialogs>();
    qv::explorer::UndoStack undo(qv::explorer::UndoStack::defaultLimit, fs);
    qv::explorerapp::OperationRunner runner({fs, &undo, dialogs, {}, {}, [] {}, {}});
    std::optional<std::optional<QString>> told;
    runner.rename(path, args[1], [&told](std::optional<QString> to) { told = std::move(to); });
    runEventsUntil([&told] { return told && qv::explorerapp::PendingOperations::count() == 0; },
                   std::chrono::seconds(60));
    if (!told) {
        err(QStringLiteral("qvctl explorer rename: the file system did not answer"));
        return 1;
    }
    if (*told) {
        explorerItemWriteLine(qv::FileNameCodec::encode(**told));
        return 0;
    }
    if (dialogs->asked.isEmpty()) {
        out(QStringLiteral("unchanged"));
        return 0;
    }
    out(explorerItemAlertKey(dialogs->asked.first()));
    return 1;
}

int explorerShortcutTarget(QStringList args)
{
    const auto folder = takeOptionValue(args, "--in");
    if (!folder || args.size() != 1)
        return explorerItemBadLine(QStringLiteral("shortcut-target TEXT --in FOLDER"));
    auto fs = std::make_shared<const qv::explorer::DiskFileSystem>(qv::explorer::DiskFileSystem::Environment::system());
    std::optional<qv::explorerapp::NewShortcutSheet::Judgement> judged;
    auto task = [&]() -> QCoro::Task<> {
        judged = co_await qv::explorerapp::NewShortcutSheet::judge(
            args[0], qv::explorer::FilePath::standardized(qv::explorerapp::ExternalApps::absolutePath(*folder)),
            qv::FileNameCodec::decode(qgetenv("HOME")), fs);
    };
    (void)task();
    if (!runEventsUntil([&judged] { return judged.has_value(); }, std::chrono::seconds(60))) {
        err(QStringLiteral("qvctl explorer shortcut-target: the file system did not answer"));
        return 1;
    }
    if (judged->target) {
        explorerItemWriteLine(qv::FileNameCodec::encode(*judged->target));
        return 0;
    }
    out(judged->errorKey);
    return 1;
}

int explorerRunQuickAction(const QStringList& args)
{
    if (args.size() < 2)
        return explorerItemBadLine(QStringLiteral("run-quick-action ACTION_FILE FILE..."));
    const auto action = qv::explorer::QuickActions::read(args[0]);
    if (!action) {
        err(QStringLiteral("qvctl explorer run-quick-action: not a quick action: ") + args[0]);
        return 1;
    }
    const auto dialogs = std::make_shared<qv::explorerapp::RecordingExplorerDialogs>();
    bool finished = false;
    std::optional<std::pair<QString, QString>> shown;
    qv::explorerapp::QuickActionRunner::run(*action, args.mid(1), nullptr, dialogs,
                                            [&](std::optional<std::pair<QString, QString>> alert) {
                                                shown = std::move(alert);
                                                finished = true;
                                            });
    // No time limit: an action runs as long as it needs, as in the window.
    runEventsUntil([&finished] { return finished; }, std::nullopt);
    if (!shown) {
        out(QStringLiteral("ok"));
        return 0;
    }
    out(shown->first + u'\t' + shown->second);
    return 1;
}

}  // namespace

namespace {

// Each verb reads its arguments as the command line's own bytes.
const Verb kExplorerItemVerbs[] = {
    {"open-with", "FILE   the Open With menu: the default application first, then the others",
     [](const QStringList& args) { return explorerOpenWith(explorerItemArguments(args)); }},
    {"open", "FILE [--app ID]   opens the file with its default application, or with ID",
     [](const QStringList& args) { return explorerOpen(explorerItemArguments(args)); }},
    {"terminal", "FOLDER   starts the terminal in the folder",
     [](const QStringList& args) { return explorerTerminal(explorerItemArguments(args)); }},
    {"rename", "PATH NAME   renames as the window's runner does, never replacing",
     [](const QStringList& args) { return explorerRename(explorerItemArguments(args)); }},
    {"run-quick-action", "ACTION_FILE FILE...   runs a quick action over the files, printing its key and text",
     [](const QStringList& args) { return explorerRunQuickAction(explorerItemArguments(args)); }},
    {"shortcut-target", "TEXT --in FOLDER   the new shortcut sheet's answer for a typed target",
     [](const QStringList& args) { return explorerShortcutTarget(explorerItemArguments(args)); }},
};

}  // namespace

VerbTable explorerItemVerbs()
{
    return kExplorerItemVerbs;
}

}  // namespace qvctl
