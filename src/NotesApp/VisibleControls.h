#pragma once

#include <QFont>
#include <QString>

// Text that must stay on one line (a file's name in a notice) shows its control characters as their pictures; a
// picture that no installed font has would be an empty box, so it gives way to a caret notation every font draws.
namespace qv::notesapp::VisibleControls {

/// Whether `character` drawn in `font` comes out of a font that has it, the fonts Qt falls back to included.
/// Main thread only (the answers are kept).
bool hasGlyph(const QFont& font, char32_t character);

/// `text` with every control picture that `font` cannot draw as its caret notation ("^J" for the line feed's).
QString drawable(const QString& text, const QFont& font);

}  // namespace qv::notesapp::VisibleControls
