// qvctl explorer search-replay and path-commit: the window's search session over scripted engines on a simulated
// clock, and what Return in the path field does with typed text.

#include <QFile>

#include "BadInput.h"
#include "Commands.h"
#include "ExplorerApp/PathCommit.h"
#include "ExplorerApp/SearchReplay.h"
#include "ExplorerCore/DiskFileSystem.h"
#include "ExplorerCore/PlatformPaths.h"
#include "Verbs.h"

namespace qvctl {

namespace {

int searchReplay(const QStringList& args)
{
    if (args.size() != 1)
        return wrongLine();
    QFile file(args[0]);
    if (!file.open(QIODevice::ReadOnly))
        bad(QStringLiteral("%1: %2").arg(args[0], file.errorString()));
    // A script is a few hundred lines; anything far larger is not one.
    constexpr qint64 kLimit = 4 * 1024 * 1024;
    if (file.size() > kLimit)
        bad(QStringLiteral("%1: larger than 4 MiB").arg(args[0]));
    const auto lines = qv::explorerapp::SearchReplay::run(file.read(kLimit));
    if (!lines)
        bad(lines.error());
    for (const QString& line : *lines)
        out(line);
    return 0;
}

int pathCommit(const QStringList& given)
{
    QStringList args = explorerItemArguments(given);
    const auto folder = takeOption(args, "--in");
    if (!folder || args.size() != 1)
        return wrongLine();
    const QString home = qv::explorer::PlatformPaths::system().home();
    const auto target = qv::explorerapp::PathCommit::target(args[0], *folder, home);
    qv::explorerapp::PathCommit commit;
    if (target) {
        const qv::explorer::DiskFileSystem fs(qv::explorer::DiskFileSystem::Environment::system());
        commit = qv::explorerapp::PathCommit::decide(*target, fs, {});
    }
    out(commit.text());
    return commit.action == qv::explorerapp::PathCommit::Action::beep ? 1 : 0;
}

const Verb kExplorerSearchBarVerbs[] = {
    {"search-replay",
     "SCRIPT.json   a search session over scripted engines on a simulated clock: one line per callback, \"S.SSS "
     "begin KIND\", \"S.SSS results N\", \"S.SSS progress scanned=N found=N[ path=P]\", \"S.SSS finished "
     "completed(N)|truncated(N)|cancelled|failed\", then \"engine E KIND ended|stopped|cancelled\" per engine made "
     "(the script's format follows the verbs)",
     searchReplay},
    {"path-commit",
     "TEXT --in FOLDER   what Return in the path field does: \"navigate PATH\", \"open FILE in FOLDER\", or "
     "\"beep\" (exit 1)",
     pathCommit},
};

}  // namespace

QString explorerSearchBarHelp()
{
    return QStringLiteral(
        "search-replay SCRIPT.json, a JSON object:\n"
        "  \"spotlightAvailable\": bool (false), \"until\": S (30): when the simulation stops\n"
        "  \"events\": [{\"at\": S, \"request\": TEXT, \"hidden\": bool, \"system\": bool, \"scope\": FOLDER}\n"
        "              | {\"at\": S, \"stop\": true}]   simulated seconds; without a scope the whole computer\n"
        "  \"engines\": [[STEP, ...], ...]   in the order the session makes them; one more than listed ends at once\n"
        "    STEP: {\"at\": S, \"hits\": N} | {\"at\": S, \"progress\": {\"scanned\": N, \"found\": N, \"path\": P}}\n"
        "        | {\"at\": S, \"end\": \"done\"|\"unavailable\"|\"cancelled\"|\"failed\"}\n"
        "    a step's time counts from its engine's start; an engine without an end runs until it is stopped\n"
        "  times at most 86400 s, counts at most 100000 (progress counts 10^12)");
}

VerbTable explorerSearchBarVerbs()
{
    return kExplorerSearchBarVerbs;
}

}  // namespace qvctl
