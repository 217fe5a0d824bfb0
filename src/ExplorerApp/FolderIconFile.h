#pragma once

#include <optional>

#include <QByteArray>
#include <QImage>
#include <QString>

#include "QuorvelleCore/Foundation/Expected.h"

namespace qv::explorerapp {

/// A folder's custom icon on Linux: a PNG of the suite's under `quorvelle/folder-icons/` in the data folder, named
/// by the folder's `.directory` file in its `Icon=` entry (the entry the icon lookup reads). Every write goes
/// through `DocumentFileWriter`; the `.directory` file keeps its other entries, comments and groups line for line.
/// Blocking: for the I/O pool.
class FolderIconFile final {
public:
    FolderIconFile() = delete;

    enum class Failure {
        /// The chosen file is not an image the suite's image layer reads.
        invalidImage,
        /// The PNG or the `.directory` file could not be written or removed (no permission, a read-only volume, a
        /// `.directory` that is a link or no regular file, ...).
        writeFailed,
    };

    /// The `.directory` file is read up to this size; a bigger one is no folder's settings and is left alone.
    static constexpr qint64 directoryFileLimit = 64 * 1024;

    /// `SatelliteLocations::dataHome()` + "/quorvelle/folder-icons".
    static QString standardIconFolder();
    /// Where the icon of `folder` is kept: one PNG per folder, named by a digest of its path's bytes.
    static QString iconPath(const QString& folder, const QString& iconFolder);

    /// Checks the file through the image layer (its declared size before any pixel) and keeps it as the icon.
    [[nodiscard]] static Expected<void, Failure> setImageFile(const QString& folder, const QString& imageFile,
                                                              const QString& iconFolder = standardIconFolder());
    /// Keeps a drawn image as the icon.
    [[nodiscard]] static Expected<void, Failure> setImage(const QString& folder, const QImage& image,
                                                          const QString& iconFolder = standardIconFolder());
    /// Takes the `Icon=` entry out, and the `.directory` file too when nothing else is left in it; the suite's
    /// PNG of the folder goes as well.
    [[nodiscard]] static Expected<void, Failure> restore(const QString& folder,
                                                         const QString& iconFolder = standardIconFolder());

    /// The `.directory` contents with `Icon=` set to the path (escaped), or taken out for none.
    static QByteArray withIcon(const QByteArray& directoryFile, const std::optional<QString>& iconPath);
};

}  // namespace qv::explorerapp
