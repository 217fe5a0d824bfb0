// qvctl explorer nav, crumbs, complete, selection-kind and pick-target: the window's history, the path bar, the
// kind of a selection and the folder-pick request.
//
//   qvctl explorer nav --start PATH [--computer] OP...   OP is go:PATH, back, forward or up; prints after each
//        step {"current","canGoBack","canGoForward","canGoUp"}, or "none" for a step that answered nothing
//   qvctl explorer crumbs PATH --machine NAME --home DIR [--selected PATH] [--mount-root PATH=TITLE]...
//        {"crumbs":[{"title","url","isFile"}...],"windowTitle","editingText"}; the machine crumb opens This
//        computer; folders take the titles of the trash, the desktop and the videos folder of this session.
//        A selected item that cannot be read: {"error"} and exit 1.
//   qvctl explorer complete TEXT --cursor N --in DIR   {"typed","remainder","folderName","navigationText"} for
//        the folders of DIR (remainder null when none), or "none"; a folder that cannot be read: {"error"}, exit 1
//   qvctl explorer selection-kind FILES FOLDERS VOLUMES  none, files N, mixed N [volume], folder or volume
//   qvctl explorer pick-target ARG...                    the target named after --pick-folder, or "none"
// Bad arguments: a message and exit 2.

#include <QJsonArray>
#include <QJsonObject>

#include "BadInput.h"
#include "Commands.h"
#include "ExplorerCore/DiskFileSystem.h"
#include "ExplorerCore/DriveListing.h"
#include "ExplorerCore/InlineCompletion.h"
#include "ExplorerCore/NavigationState.h"
#include "ExplorerCore/PathBar.h"
#include "ExplorerCore/PickFolderRequest.h"
#include "ExplorerCore/StandardFolderName.h"
#include "QuorvelleCore/Foundation/EnumTable.h"
#include "QuorvelleCore/Foundation/IoPool.h"
#include "QuorvelleCore/Foundation/Overloaded.h"
#include "Verbs.h"

namespace qvctl {

namespace {

using namespace qv::explorer;

void print(const NavigationState& nav)
{
    printJson(QJsonObject{{QStringLiteral("current"), nav.current()},
                          {QStringLiteral("canGoBack"), nav.canGoBack()},
                          {QStringLiteral("canGoForward"), nav.canGoForward()},
                          {QStringLiteral("canGoUp"), nav.canGoUp()}});
}

int navigate(QStringList args)
{
    const bool computer = args.removeAll(QStringLiteral("--computer")) > 0;
    const qsizetype at = args.indexOf(QStringLiteral("--start"));
    if (at < 0 || at + 1 >= args.size())
        return wrongLine();
    if (!args[at + 1].startsWith(u'/')) {
        err(QStringLiteral("qvctl explorer nav: the --start folder must be an absolute path"));
        return 2;
    }
    NavigationState nav(args[at + 1], computer);
    args.remove(at, 2);
    for (const QString& op : std::as_const(args)) {
        std::optional<QString> moved;
        if (op.startsWith(u"go:")) {
            nav.go(op.mid(3));
            moved = nav.current();
        } else if (op == u"back") {
            moved = nav.back();
        } else if (op == u"forward") {
            moved = nav.forward();
        } else if (op == u"up") {
            moved = nav.up();
        } else {
            return wrongLine();
        }
        if (moved)
            print(nav);
        else
            out(QStringLiteral("none"));
    }
    return 0;
}

// The gateway's answer, waited for on the I/O pool as the explorer asks it.
template <class F>
auto onPool(F f)
{
    auto job = qv::runIo([&](std::stop_token stop) { return f(stop); });
    auto future = job.future();
    future.waitForFinished();
    return future.result();
}

template <class T>
std::optional<T> orReport(const qv::Expected<T, ReadFailure>& read)
{
    if (read)
        return *read;
    const auto* e = std::get_if<FileSystemError>(&read.error());
    printJson(QJsonObject{{QStringLiteral("error"), e ? qv::rawString(*e) : QStringLiteral("cancelled")}});
    return std::nullopt;
}

int crumbs(QStringList args)
{
    const auto machine = takeOption(args, "--machine");
    const auto home = takeOption(args, "--home");
    const auto selectedPath = takeOption(args, "--selected");
    QList<PathBar::MountRoot> roots;
    while (const auto root = takeOption(args, "--mount-root")) {
        const qsizetype eq = root->indexOf(u'=');
        if (eq <= 0)
            bad(QStringLiteral("--mount-root takes PATH=TITLE"));
        roots.append(PathBar::MountRoot{root->left(eq), root->mid(eq + 1)});
    }
    if (!machine || !home || args.size() != 1)
        return wrongLine();
    const QString folder = args[0];
    std::optional<FileEntry> selected;
    if (selectedPath) {
        const DiskFileSystem fs;
        selected = orReport(onPool([&](std::stop_token stop) { return fs.entry(*selectedPath, stop); }));
        if (!selected)
            return 1;
    }
    const PathBar::FolderTitle title = [](const QString& url) {
        return StandardFolderName::override(url, StandardFolderName::currentDesktop(),
                                            StandardFolderName::currentTrash(), StandardFolderName::currentMovies());
    };
    QJsonArray shown;
    for (const PathCrumb& c :
         PathBar::crumbs(folder, *machine, *home, selected, title, roots, QString::fromLatin1(ComputerLocation::url)))
        shown.append(QJsonObject{
            {QStringLiteral("title"), c.title}, {QStringLiteral("url"), c.url}, {QStringLiteral("isFile"), c.isFile}});
    printJson(QJsonObject{{QStringLiteral("crumbs"), shown},
                          {QStringLiteral("windowTitle"), PathBar::windowTitle(folder, *machine, *home, title, roots)},
                          {QStringLiteral("editingText"), PathBar::editingText(folder, selected)}});
    return 0;
}

int complete(QStringList args)
{
    const auto cursorText = takeOption(args, "--cursor");
    const auto folder = takeOption(args, "--in");
    if (!cursorText || !folder || args.size() != 1)
        return wrongLine();
    bool ok = false;
    const qint64 cursor = cursorText->toLongLong(&ok);
    if (!ok)
        bad(QStringLiteral("--cursor takes a whole number"));
    const DiskFileSystem fs;
    const auto entries = orReport(onPool([&](std::stop_token stop) { return fs.contents(*folder, stop); }));
    if (!entries)
        return 1;
    const auto suggestion = InlineCompletion::suggest(args[0], cursor, *entries);
    if (!suggestion) {
        out(QStringLiteral("none"));
        return 0;
    }
    printJson(QJsonObject{{QStringLiteral("typed"), suggestion->typed},
                          {QStringLiteral("remainder"),
                           suggestion->remainder ? QJsonValue(*suggestion->remainder) : QJsonValue(QJsonValue::Null)},
                          {QStringLiteral("folderName"), suggestion->folderName},
                          {QStringLiteral("navigationText"), suggestion->navigationText()}});
    return 0;
}

int selectionKind(const QStringList& args)
{
    if (args.size() != 3)
        return wrongLine();
    qint64 counts[3] = {};
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        counts[i] = args[i].toLongLong(&ok);
        if (!ok)
            return wrongLine();
    }
    out(std::visit(qv::overloaded{
                       [](const SelectionKind::None&) { return QStringLiteral("none"); },
                       [](const SelectionKind::Files& f) { return QStringLiteral("files %1").arg(f.count); },
                       [](const SelectionKind::Mixed& m) {
                           return QStringLiteral("mixed %1%2")
                               .arg(m.count)
                               .arg(m.includesVolume ? QStringLiteral(" volume") : QString());
                       },
                       [](const SelectionKind::Folder&) { return QStringLiteral("folder"); },
                       [](const SelectionKind::Volume&) { return QStringLiteral("volume"); },
                   },
                   SelectionKind::of(counts[0], counts[1], counts[2])));
    return 0;
}

int explorerPickTarget(const QStringList& args)
{
    const auto target = PickFolderRequest::target(args);
    out(target ? PickFolderRequest::rawValue(*target) : QStringLiteral("none"));
    return 0;
}

const Verb kExplorerNavigationVerbs[] = {
    {"nav",
     "--start PATH [--computer] OP...   OP: go:PATH, back, forward or up; after each step "
     "{\"current\",\"canGoBack\",\"canGoForward\",\"canGoUp\"} or \"none\"",
     [](const QStringList& args) { return navigate(args); }},
    {"crumbs",
     "PATH --machine NAME --home DIR [--selected PATH] [--mount-root PATH=TITLE]...   "
     "{\"crumbs\",\"windowTitle\",\"editingText\"}; an unreadable selection: {\"error\"}, exit 1",
     [](const QStringList& args) { return crumbs(args); }},
    {"complete",
     "TEXT --cursor N --in DIR   {\"typed\",\"remainder\",\"folderName\",\"navigationText\"} or \"none\"; "
     "an unreadable folder: {\"error\"}, exit 1",
     [](const QStringList& args) { return complete(args); }},
    {"selection-kind", "FILES FOLDERS VOLUMES   none, files N, mixed N [volume], folder or volume", selectionKind},
    {"pick-target", "ARG...   the target named after --pick-folder, or \"none\"", explorerPickTarget},
};

}  // namespace

VerbTable explorerNavigationVerbs()
{
    return kExplorerNavigationVerbs;
}

}  // namespace qvctl
