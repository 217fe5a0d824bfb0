#pragma once

#include <functional>
#include <stop_token>

#include <QString>

#include "ExplorerCore/OperationProgress.h"
#include "ExplorerCore/OperationReport.h"

namespace qv::explorer {

/// Called with each step of a running operation, from whatever thread it runs on, possibly concurrently with
/// the caller's own work: a receiver that updates an interface hops to its own thread.
using ProgressCallback = std::function<void(const OperationProgress&)>;

/// A change to the disk on the user's behalf, run once on the I/O pool. It never fails as a whole: every item
/// ends as one outcome, each failure classified with `mapped`. A raised stop token ends it early, with the items
/// not finished reported `cancelled`.
class FileOperation {
public:
    virtual ~FileOperation() = default;

    /// A strings-table key naming the operation ("explorer.operation.copy").
    virtual QString title() const = 0;
    virtual OperationReport run(const ProgressCallback& progress, std::stop_token stop) = 0;
};

}  // namespace qv::explorer
