// qvctl explorer watch / coalesce: folder watching and its coalescing.
//
//   qvctl explorer watch PATH [--window-ms N]    "change" and "vanished" lines as they come; ends after "vanished",
//                                                or at once with exit 1 when the folder cannot be watched
//   qvctl explorer coalesce --window S --signals T1,T2,...   runs a coalescer on a simulated clock and scheduler and
//                                                prints each emission's time, one a line

#include <QCoreApplication>

#include "BadInput.h"
#include "Commands.h"
#include "ExplorerCore/DirectoryWatching.h"
#include "Verbs.h"

namespace qvctl {

namespace {

using namespace qv::explorer;

int watchFolder(const QStringList& args)
{
    if (args.size() != 1 && !(args.size() == 3 && args[1] == u"--window-ms"))
        return wrongLine();
    qint64 windowMs = std::chrono::milliseconds(VnodeDirectoryWatcher::defaultWindow).count();
    if (args.size() == 3) {
        bool ok = false;
        windowMs = std::clamp<qint64>(args[2].toLongLong(&ok), 0, 60'000);
        if (!ok)
            return wrongLine();
    }
    VnodeDirectoryWatcher watcher(std::chrono::milliseconds(windowMs), Coalescer::systemNow(),
                                  Coalescer::mainQueueSchedule());
    watcher.watch(
        args[0], [] { out(QStringLiteral("change")); },
        [] {
            out(QStringLiteral("vanished"));
            QCoreApplication::exit(0);
        });
    if (!watcher.isWatching(args[0])) {
        err(QStringLiteral("qvctl explorer watch: cannot watch ") + args[0]);
        return 1;
    }
    return QCoreApplication::exec();
}

// Emissions of a coalescer on a clock that jumps from one scheduled action to the next.
int coalesce(const QStringList& args)
{
    if (args.size() != 4 || args[0] != u"--window" || args[2] != u"--signals")
        return wrongLine();
    bool ok = false;
    const double window = args[1].toDouble(&ok);
    if (!ok || !(window >= 0) || window > 86'400)
        return wrongLine();
    std::vector<double> signals;
    for (const QString& part : args[3].split(u',', Qt::SkipEmptyParts)) {
        const double t = part.toDouble(&ok);
        if (!ok || !std::isfinite(t) || std::abs(t) > 1e12)
            return wrongLine();
        signals.push_back(t);
    }
    std::sort(signals.begin(), signals.end());
    double now = signals.empty() ? 0 : signals.front();
    std::vector<std::pair<double, std::function<void()>>> queue;
    Coalescer coalescer(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::duration<double>(window)),
        [&] { return now; },
        [&](double delay, std::function<void()> action) {
            queue.push_back({now + std::max(0.0, delay), action});
        },
        [&] { out(QString::number(now, 'g', 12)); });
    const auto runUntil = [&](double time) {
        while (true) {
            auto next = std::min_element(queue.begin(), queue.end(),
                                         [](const auto& a, const auto& b) { return a.first < b.first; });
            if (next == queue.end() || next->first > time)
                return;
            now = std::max(now, next->first);
            auto action = std::move(next->second);
            queue.erase(next);
            action();
        }
    };
    for (double t : signals) {
        runUntil(t);
        now = t;
        coalescer.signal(t);
    }
    runUntil(std::numeric_limits<double>::infinity());
    return 0;
}

const Verb kExplorerWatchVerbs[] = {
    {"watch",
     "PATH [--window-ms N]   \"change\" and \"vanished\" lines as they come; exit 1 when the folder "
     "cannot be watched",
     watchFolder},
    {"coalesce", "--window S --signals T1,T2,...   each emission's time on a simulated clock, one a line", coalesce},
};

}  // namespace

VerbTable explorerWatchVerbs()
{
    return kExplorerWatchVerbs;
}

}  // namespace qvctl
