#pragma once

#include <optional>
#include <stop_token>

#include <QByteArray>
#include <QString>

namespace qv::explorer {
class FileSystemService;
}

namespace qv::explorerapp {

/// Where a trashed item came from by its own trash record, `info/<name>.trashinfo` beside the trash's `files`
/// folder: for items other programs trashed, which the explorer's own records do not know. A record that is
/// missing, too long, not in the format or naming a place outside what its trash may name gives none.
class TrashInfoOrigin final {
public:
    TrashInfoOrigin() = delete;

    /// A record is a few lines; anything longer is no record.
    static constexpr qint64 maxRecordBytes = 16 * 1024;

    /// The record of an item lying directly in a trash's `files` folder; none for anything else.
    static std::optional<QString> recordPath(const QString& item, const std::optional<QString>& userTrash);
    /// The origin a record's bytes give for `item`. The user's trash takes only absolute paths; a volume's trash
    /// takes paths relative to the volume's top, or absolute ones on that volume, so that a crafted medium cannot
    /// send an item anywhere else. No "." or ".." component is taken.
    static std::optional<QString> parse(const QByteArray& record, const QString& item,
                                        const std::optional<QString>& userTrash);
    /// Reads the record through the file-system service's bounded reader. Blocking: on the I/O pool.
    static std::optional<QString> read(const explorer::FileSystemService& fs, const QString& item,
                                       const std::optional<QString>& userTrash, std::stop_token stop);
};

}  // namespace qv::explorerapp
