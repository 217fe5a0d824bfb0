#pragma once

#include <chrono>

#include <QString>
#include <QStringList>

namespace qv {
class ApplicationIdentity;
}

// One instance of a document program per session: a second launch hands its documents to the instance that owns
// the program's bus name and ends.
namespace qv::InstanceHandOver {

/// The documents named by the program's arguments (the program name excluded), as absolute clean paths made
/// against `workingDirectory`: options ("-x", "--x") are skipped, "--" ends the options, "file:" URLs give
/// their local path, other URLs are skipped.
QStringList documentPaths(const QStringList& arguments, const QString& workingDirectory);

/// Hands `paths` to the instance owning `busName` (`Open`), or only raises it when there are none (`Activate`).
/// False when the call failed (logged).
bool forward(const QString& busName, const QStringList& paths);

/// What a launch became.
enum class Launch {
    claimed,      ///< this process owns the name: it opens the documents
    withoutName,  ///< no bus, or the bus refused the name: it opens them without being found by a second launch
    handedOver,   ///< the instance owning the name took them: this process ends
    failed,       ///< the owner refused them, or never became free (logged): this process ends with a failure
    interrupted,  ///< a termination signal came while it waited on the owner (logged): it ends with a failure
};

/// Takes `identity`'s name, or hands `paths` to the instance owning it. An owner that is ending (it answers `Open`
/// with `ApplicationIdentity::endingError`, has taken down its object but still holds the name, leaves the bus before
/// answering, or answers nothing) is waited for until
/// the name has another owner, which is handed the documents, or none, which this launch then takes: up to `bound`.
/// SIGTERM, SIGINT or SIGHUP, held for the main loop (`TerminationSignals::block`), end every wait on the owner.
Launch claimOrHandOver(ApplicationIdentity& identity, const QStringList& paths,
                       std::chrono::milliseconds bound = std::chrono::seconds(90));

}  // namespace qv::InstanceHandOver
