#pragma once

#include "ExplorerCore/ArchiveOperation.h"

namespace qv::explorer {

/// The production archiver: a ZIP writer in this process. One source stands at the top under its own name with
/// all its contents; several sources each stand at the top, a repeated name made free. Files are streamed,
/// symbolic links stored as links, Unix modes and modification times kept, names stored as UTF-8 and flagged so;
/// extended attributes are not stored. The archive is written under an unpredictable name beside its own and
/// moved to its name only at the end, never over anything; a failed or stopped run removes only that file.
class ZipArchiver final : public Archiving {
public:
    /// The library that writes the archives, opened at the first one. Without it (or with a function missing) `zip`
    /// fails as `toolUnavailable`, says why in the log once, and leaves no file.
    static constexpr const char* defaultLibrary = "libarchive.so.13";

    explicit ZipArchiver(QByteArray library = defaultLibrary) : m_library(std::move(library)) {}

    /// The stop token is read before each entry and each chunk of this size.
    static constexpr qint64 chunkBytes = 256 * 1024;

    [[nodiscard]] Expected<void, ChangeFailure> zip(const QStringList& sources, const QString& archive,
                                                    std::stop_token stop) override;

private:
    QByteArray m_library;
};

}  // namespace qv::explorer
