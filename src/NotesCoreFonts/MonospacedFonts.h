#pragma once

#include <QStringList>

#include "NotesCore/MonospacedFonts.h"

namespace qv::notes::MonospacedFonts {

/// The installed fixed-pitch font families (every family when none is fixed-pitch) with `current` among
/// them, sorted. Needs a QGuiApplication.
QStringList installed(const QString& current);

}  // namespace qv::notes::MonospacedFonts
