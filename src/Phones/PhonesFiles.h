#pragma once

#include <optional>

#include <QByteArray>
#include <QString>

#include "Platform/PrivateFolder.h"
#include "QuorvelleCore/Foundation/Expected.h"

namespace qv::phones {

/// What the phones keep in the user's data folder: its private folder and whole small files there. Paths are texts
/// that become bytes through `qv::FileNameCodec`. Blocking; any thread.
class PhonesFiles final {
public:
    PhonesFiles() = delete;

    /// The largest file read back: a table of every item of a very full phone fits many times over.
    static constexpr qint64 kMaxFileSize = qint64(256) << 20;

    /// The whole content of a regular file (a link is not followed); none when missing, unreadable, no regular
    /// file or larger than `kMaxFileSize`.
    static std::optional<QByteArray> read(const QString& path);
    /// Makes the folder (missing parents too) and checks that it is this user's alone (0700 when made here),
    /// then writes `bytes` to a new file of an unpredictable name beside `path`, 0600, flushed to disk, and
    /// renames it over `path`: a reader sees the old or the new content, never a part. The error's words
    /// otherwise; nothing new is left on disk.
    static Expected<void, QString> writeAtomically(const QString& folder, const QString& path, const QByteArray& bytes);
    /// How a folder fails the private-folder check, in the log's words.
    static QString privateFolderProblem(const platform::PrivateFolder::Problem& problem);
};

}  // namespace qv::phones
