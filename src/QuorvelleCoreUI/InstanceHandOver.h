#pragma once

#include <QString>
#include <QStringList>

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

}  // namespace qv::InstanceHandOver
