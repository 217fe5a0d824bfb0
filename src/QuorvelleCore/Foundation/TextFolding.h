#pragma once

#include <QString>
#include <QStringView>

namespace qv {

/// The suite's one way of making texts compare without letter case and accents, for searching.
class TextFolding final {
public:
    TextFolding() = delete;

    /// Full case folding, then the canonical decomposition without nonspacing marks, then NFC: capitals and
    /// accents stop mattering, without a locale. Serves both the searched text and the query.
    static QString folded(QStringView s);

    /// Full case folding alone ("ß" and "SS" both become "ss"), without a locale; accents and every other mark
    /// stay, and the result may need normalizing again. For comparisons in which an accent still tells names apart.
    static QString caseFolded(QStringView s);
};

}  // namespace qv
