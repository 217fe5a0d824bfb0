#pragma once

#include <functional>
#include <stop_token>
#include <variant>

#include "ExplorerCore/SearchEngineError.h"
#include "ExplorerCore/SearchHit.h"
#include "ExplorerCore/SearchProgress.h"
#include "ExplorerCore/SearchQuery.h"
#include "QuorvelleCore/Foundation/Cancelled.h"
#include "QuorvelleCore/Foundation/Expected.h"

namespace qv::explorer {

/// The suite's one cancellation value, which the explorer's gateway and search report.
using qv::Cancelled;

/// Why a search ended early: the engine's own failure, a stop request, or another error of the suite.
using SearchFailure = std::variant<SearchEngineError, Cancelled, SuiteError>;

/// An engine that finds items for a query. `run` blocks and belongs on the I/O pool. Each hit goes to `onHit`,
/// which answers false once its consumer stops reading: the engine then ends at once, successfully. Progress may
/// be reported on any thread. A raised stop token ends the run with `Cancelled`.
class SearchEngine {
public:
    using HitHandler = std::function<bool(const SearchHit& hit)>;
    using ProgressHandler = std::function<void(const SearchProgress& progress)>;

    virtual ~SearchEngine() = default;
    [[nodiscard]] virtual Expected<void, SearchFailure> run(const SearchQuery& query, const HitHandler& onHit,
                                                            const ProgressHandler& onProgress,
                                                            std::stop_token stop) const = 0;
};

}  // namespace qv::explorer
