#pragma once

#include <QString>
#include <QStringList>

namespace qv::explorer {

/// The short list of folders that the Move to and Copy to submenus offer for a selection, from the favourite and
/// recent folders. Paths only: nothing is looked up on disk; comparisons are exact on normalized paths.
class TransferDestinations final {
public:
    TransferDestinations() = delete;

    static constexpr qsizetype defaultLimit = 10;

    /// Favourites first, then recents, each once at its first place, leaving out the shown folder, the one folder
    /// the sources share, the sources and everything inside them; at most `limit` (at least 1), as given.
    static QStringList candidates(const QStringList& favorites, const QStringList& recents, const QString& current,
                                  const QStringList& sources, qsizetype limit = defaultLimit);
};

}  // namespace qv::explorer
