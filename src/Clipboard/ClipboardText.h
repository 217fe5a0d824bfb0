#pragma once

#include <QString>
#include <QStringView>

// Text rules of the clipboard history shared by the item, the capture and the panel. Characters are extended
// grapheme clusters throughout.
namespace qv::clipboard::text {

/// The history's one whitespace set: separators (Zs, Zl, Zp), tab, U+000A to U+000D and U+0085.
bool isWhitespace(char32_t c);
bool containsWhitespace(QStringView s);
/// Without whitespace of the set at both ends.
QString trimmed(QStringView s);
/// The same span without leading and trailing white space, as a view into `s`: nothing is copied.
QStringView trimmedView(QStringView s);
/// Split at whitespace, empty parts dropped, joined by single spaces.
QString collapsed(QStringView s);
/// The collapse of `s` cut to `limit` characters with "…" after a cut, computed on a growing leading window so a
/// multi-megabyte text costs about the window. `limit` below 1 counts as 1.
QString preview(QStringView s, qsizetype limit);

}  // namespace qv::clipboard::text
