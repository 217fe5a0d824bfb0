#pragma once

#include <optional>

#include <QString>
#include <QStringView>

namespace qv::explorer {

/// The path rules that make paths comparable everywhere in the explorer. Paths are texts and compare exactly;
/// nothing here resolves a link or touches the disk, except `isSameItemOnDisk`.
class FilePath final {
public:
    FilePath() = delete;

    /// Trailing "/" removed while more than one character is left; the empty text becomes "/". Nothing else
    /// changes: "." and "..", doubled slashes inside and letter case stay.
    static QString normalize(QStringView path);
    /// "." and ".." segments and doubled slashes resolved lexically (no link is followed; ".." at the root stays
    /// at the root), then normalized. The form every id and child path has.
    static QString standardized(QStringView path);
    /// The folder's normalized path, "/" and the name as given.
    static QString child(QStringView folder, QStringView name);
    /// None for "/", for a name without "/" and for the empty text.
    static std::optional<QString> parent(QStringView path);
    /// On the texts as given (callers pass normalized paths): equal, or below the ancestor. /ab is not within /a.
    static bool isWithin(QStringView path, QStringView ancestor);
    static bool isSame(QStringView a, QStringView b);
    /// One item under two names that differ only in letter case: same parent folder, names equal ignoring case,
    /// and the same device and inode now (lstat). False when either cannot be read.
    static bool isSameItemOnDisk(const QString& a, const QString& b);
};

}  // namespace qv::explorer
