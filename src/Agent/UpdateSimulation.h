#pragma once

#include <functional>
#include <memory>

#include <QJsonObject>
#include <QString>

#include "QuorvelleCore/Foundation/Expected.h"

namespace qv {
class UserDefaults;
}

namespace qv::agent {

/// Plays a script against the update controller over `FakeUpdateEngine`, a suite domain, a recording notifier, a
/// manual clock and timer, and reports what the controller does, one line at a time, as it happens:
///
///   status KIND[(VERSION)]           each status change
///   write KEY VALUE | remove KEY     each write and removal of the four version keys
///   notice available|installed V     each notice
///   reply install|dismiss            each answer to a found or ready update
///   acknowledged                     each acknowledgement called
///   immediate-install                each run of an install-on-quit action
///   blockers [ID,...]                each change of the blockers ("energy" for the lid-closed hold)
///   retry on|off                     the retry timer starting or stopping
///   can-check true|false             each change of canCheck
///   last-check SECONDS|none          each change of the last check date (seconds since 2001)
///   engine user-check|background-check   a check the controller asked the engine for
///   available true|false             after a start: whether the engine started
///
/// The script: {"running": "1.0", "installed": true, "feed": "…", "key": "…", "engine": true,
/// "preferences": {"installAutomatically": bool, "notify": bool}, "window": false,
/// "engineState": {"canCheck", "inProgress", "downloadsAutomatically", "lastCheck" (seconds since 2001),
/// "startError"}, "steps": [STEP, …]}; every member is optional. Each STEP is {"do": NAME, …}:
///   start | restart (a new controller over the same domain, then start) | checkNow | installNow |
///   applyPreferences | prompt {"install", "enableAutomatic"} | userCheckBegan |
///   updateFound {"version", "userInitiated", "downloaded"} | noUpdateFound | updaterError {"description"} |
///   downloadStarted | readyToInstall | installing | installed | dismiss | validUpdate {"version"} |
///   didNotFind | willInstallOnQuit {"version"} | willInstall {"version"} |
///   downloadFailed {"version", "description"} | abort {"code", "description"} | finishCycle |
///   wait {"ms"} (the clock and the timers move on; at most a day) |
///   set {"preferences", "window", "energy": bool, "ledger": {BUNDLE_ID: alive or null}, "engineState"}
/// A malformed script is an error before anything runs: nothing is partly played.
namespace UpdateSimulation {

/// The lines, or the reason the script is malformed.
[[nodiscard]] Expected<void, QString> run(const QJsonObject& script, const std::shared_ptr<UserDefaults>& defaults,
                                          const std::function<void(const QString& line)>& report);

}  // namespace UpdateSimulation

}  // namespace qv::agent
