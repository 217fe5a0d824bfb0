#pragma once

#include <QString>

#include "QuorvelleCoreUI/InstanceHandOver.h"

// One editor per session: a second launch hands its documents to the editor that owns the bus name and ends.
namespace qv::notesapp::InstanceHandOver {

/// The editor's bundle identifier, owned as its session-bus name.
inline const QString bundleIdentifier = QStringLiteral("app.quorvelle.notes");

using qv::InstanceHandOver::documentPaths;
using qv::InstanceHandOver::forward;

}  // namespace qv::notesapp::InstanceHandOver
