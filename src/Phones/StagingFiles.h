#pragma once

#include <optional>

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include "QuorvelleCore/Foundation/UniqueFd.h"

namespace qv::phones {

/// The local side of the phone backend's transfers: private staging folders, destination files opened for
/// writing and staged files moved into place. Paths that are texts become bytes through `qv::FileNameCodec`;
/// nothing follows a link at a path it creates or replaces. Blocking; any thread.
class StagingFiles final {
public:
    StagingFiles() = delete;

    /// A fresh folder of an unpredictable name, 0700, inside `base`, which is made (missing parents too) and must
    /// be the user's alone; its path as bytes, none when anything fails.
    static std::optional<QByteArray> makeFolder(const QString& base);
    /// Removes the folder and everything in it, never following a link; failures are ignored.
    static void removeTree(const QByteArray& folder);
    /// The destination created or truncated, a regular file opened for writing, its descriptor the caller's; -1
    /// when it cannot be (a link, a folder, a pipe or a device in its place, or no right to write).
    static int createForWriting(const QString& destination);
    /// Puts the staged file at the destination, replacing a file there: a rename, or a copy across file systems.
    static bool moveInto(const QByteArray& staged, const QString& destination);
    /// The byte count of a descriptor's file; none when it cannot be read or is no regular file.
    static std::optional<qint64> sizeOf(int fd);
};

}  // namespace qv::phones
