#pragma once

#include <memory>

#include "ExplorerCore/SearchEngine.h"

namespace qv::explorer {

class FileSystemService;

/// The search that walks the folder tree itself, breadth first from the scope's folder, over the gateway. Names
/// match when they hold the trimmed query, letter case and accents ignored (the suite's text folding); with
/// `matchesContent` a text file of at most 20 MiB also matches on its first MiB, case ignored; with
/// `includesArchives` the members of ZIP archives match by their last name component. Symbolic links are never
/// followed; folders that cannot be listed are passed over; hidden items (and what lies below them) and system
/// paths are looked at only when the options ask for them. The whole computer's walk stays on the file system of
/// "/"; no walk enters /proc, /sys, /dev or a phone's folder unless it started inside one. Each item gives at most
/// one hit. Progress is reported once after each listed folder.
class ScanEngine final : public SearchEngine {
public:
    static constexpr qint64 contentFileLimit = 20 * 1024 * 1024;
    static constexpr qint64 contentPrefix = 1024 * 1024;
    /// Entries looked at between two checks of the stop token inside one folder.
    static constexpr int stopCheckInterval = 64;

    explicit ScanEngine(std::shared_ptr<const FileSystemService> fs);

    [[nodiscard]] Expected<void, SearchFailure> run(const SearchQuery& query, const HitHandler& onHit,
                                                    const ProgressHandler& onProgress,
                                                    std::stop_token stop) const override;

    /// The query as names are compared with it: trimmed and folded.
    static QString needle(const QString& text);
    static bool isZipArchive(const FileEntry& entry);

private:
    std::shared_ptr<const FileSystemService> m_fs;
};

}  // namespace qv::explorer
