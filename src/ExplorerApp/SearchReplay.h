#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "QuorvelleCore/Foundation/Expected.h"

namespace qv::explorerapp {

/// A `SearchSession` driven over scripted engines on a simulated clock: the session's timers, its clock and the
/// engines' steps all follow one simulated time, and each step settles (engines parked, the window's thread idle)
/// before time moves on, so the same script always prints the same lines.
///
/// The script, a JSON object:
///   "spotlightAvailable": bool (default false)
///   "until": seconds at which the simulation stops (default 30)
///   "events": [{"at": S, "request": TEXT, "hidden": bool, "system": bool, "scope": FOLDER}, {"at": S, "stop": true}]
///       at absolute simulated seconds; without "scope" the whole computer is searched
///   "engines": [[STEP, ...], ...]: the engines in the order the session makes them (one more than listed ends at
///       once with nothing); a step's "at" is seconds after its engine started:
///       {"at": S, "hits": N}   N hits, "/replay/E/K"
///       {"at": S, "progress": {"scanned": N, "found": N, "path": P}}
///       {"at": S, "end": "done"|"unavailable"|"cancelled"|"failed"}
///     An engine without an "end" step runs until it is stopped; an engine that is stopped ends as cancelled, one
///     whose reader stops ends at once.
/// Every time is at most 86400 s, every count at most 100000 (progress counts 10^12).
///
/// Each line: the simulated time in seconds with three decimals, then "begin KIND", "results N", "progress
/// scanned=N found=N[ path=P]" or "finished OUTCOME"; after the callbacks, one line per engine made: "engine E KIND
/// ended|stopped|cancelled" (ended: its script ended it; stopped: its reader let go; cancelled: its stop token).
class SearchReplay final {
public:
    SearchReplay() = delete;
    /// The lines, or why the script was refused.
    static Expected<QStringList, QString> run(const QByteArray& script);
};

}  // namespace qv::explorerapp
