#pragma once

#include <QString>
#include <QStringList>

// One editor per session: a second launch hands its documents to the editor that owns the bus name and ends.
namespace qv::notesapp::InstanceHandOver {

/// The editor's bundle identifier, owned as its session-bus name.
inline const QString bundleIdentifier = QStringLiteral("app.quorvelle.notes");

/// The documents named by the program's arguments (the program name excluded), as absolute clean paths made
/// against `workingDirectory`: options ("-x", "--x") are skipped, "--" ends the options, "file:" URLs give
/// their local path, other URLs are skipped.
QStringList documentPaths(const QStringList& arguments, const QString& workingDirectory);

/// Hands `paths` to the running editor (`Open`), or only raises it when there are none (`Activate`). False
/// when the call failed (logged).
bool forward(const QString& busName, const QStringList& paths);

}  // namespace qv::notesapp::InstanceHandOver
