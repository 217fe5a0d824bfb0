#pragma once

#include <QStringList>

// The font names the editor offers: the installed fixed-pitch fonts, or every family when the system reports
// none, always with the current font, in a stable order. The query of the installed fonts needs QtGui and
// lives in NotesCoreFonts (MonospacedFonts::installed); this is the part without it.
namespace qv::notes::MonospacedFonts {

/// `fixedPitch` unless empty, else `allFamilies`; duplicates collapse, `current` is added as it is (also
/// empty or unknown), sorted by code point, case-sensitive (capitals first).
QStringList listing(const QStringList& fixedPitch, const QStringList& allFamilies, const QString& current);

}  // namespace qv::notes::MonospacedFonts
