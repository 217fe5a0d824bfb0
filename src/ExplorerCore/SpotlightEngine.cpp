#include "ExplorerCore/SpotlightEngine.h"

namespace qv::explorer {

SpotlightEngine::StartQuery SpotlightEngine::unavailable()
{
    return [](const SearchQuery&) { return false; };
}

SpotlightEngine::SpotlightEngine(std::shared_ptr<const FileSystemService> fs, StartQuery startQuery)
    : m_fs(std::move(fs)), m_startQuery(startQuery ? std::move(startQuery) : unavailable())
{
}

Expected<void, SearchFailure> SpotlightEngine::run(const SearchQuery& query, const HitHandler&,
                                                   const ProgressHandler& onProgress, std::stop_token stop) const
{
    if (stop.stop_requested())
        return Unexpected(SearchFailure(Cancelled{}));
    if (!m_startQuery(query))
        return Unexpected(SearchFailure(SearchEngineError::spotlightUnavailable));
    // A started query has no index behind it here: it finds nothing.
    if (onProgress)
        onProgress(SearchProgress{});
    return {};
}

}  // namespace qv::explorer
