// qvctl explorer nav, selection-kind and pick-target: the window's history, the kind of a selection and the
// folder-pick request.
//
//   qvctl explorer nav --start PATH [--computer] OP...   OP is go:PATH, back, forward or up; prints after each
//        step {"current","canGoBack","canGoForward","canGoUp"}, or "none" for a step that answered nothing
//   qvctl explorer selection-kind FILES FOLDERS VOLUMES  none, files N, mixed N [volume], folder or volume
//   qvctl explorer pick-target ARG...                    the target named after --pick-folder, or "none"
// Bad arguments: a message and exit 2.

#include <QJsonObject>

#include "Commands.h"
#include "ExplorerCore/NavigationState.h"
#include "ExplorerCore/PickFolderRequest.h"
#include "QuorvelleCore/Foundation/Overloaded.h"

namespace qvctl {

namespace {

using namespace qv::explorer;

const char kUsage[] = "usage: qvctl explorer nav --start PATH [--computer] OP... | selection-kind FILES FOLDERS "
                      "VOLUMES | pick-target ARG...";

int usage()
{
    err(QString::fromLatin1(kUsage));
    return 2;
}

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
        return usage();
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
            return usage();
        }
        if (moved)
            print(nav);
        else
            out(QStringLiteral("none"));
    }
    return 0;
}

int selectionKind(const QStringList& args)
{
    if (args.size() != 3)
        return usage();
    qint64 counts[3] = {};
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        counts[i] = args[i].toLongLong(&ok);
        if (!ok)
            return usage();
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

}  // namespace

std::optional<int> explorerNavigation(const QStringList& args)
{
    const QString verb = args.value(0);
    const QStringList rest = args.mid(1);
    if (verb == u"nav")
        return navigate(rest);
    if (verb == u"selection-kind")
        return selectionKind(rest);
    if (verb == u"pick-target") {
        const auto target = PickFolderRequest::target(rest);
        out(target ? PickFolderRequest::rawValue(*target) : QStringLiteral("none"));
        return 0;
    }
    return std::nullopt;
}

}  // namespace qvctl
