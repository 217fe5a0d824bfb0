#pragma once

#include <functional>
#include <memory>

#include "ExplorerCore/SearchEngine.h"

namespace qv::explorer {

class FileSystemService;

/// The engine over the system's metadata index. Linux has no such index the suite can ask, so the default
/// `startQuery` answers that the query did not start, and every run fails at once with
/// `SearchEngineError::spotlightUnavailable`, after which the caller falls back to the scan.
class SpotlightEngine final : public SearchEngine {
public:
    /// Starts the query; answers whether it started.
    using StartQuery = std::function<bool(const SearchQuery& query)>;

    static StartQuery unavailable();

    explicit SpotlightEngine(std::shared_ptr<const FileSystemService> fs, StartQuery startQuery = unavailable());

    [[nodiscard]] Expected<void, SearchFailure> run(const SearchQuery& query, const HitHandler& onHit,
                                                    const ProgressHandler& onProgress,
                                                    std::stop_token stop) const override;

private:
    std::shared_ptr<const FileSystemService> m_fs;
    StartQuery m_startQuery;
};

}  // namespace qv::explorer
