#pragma once

// The disk gateway's copying (DiskCopy.cpp): items copied through folder descriptors into a staging name and moved
// into place without replacing anything. Paths are bytes; internal to ExplorerCore.

#include <functional>
#include <optional>
#include <stop_token>

#include <QByteArray>

#include "ExplorerCore/OperationError.h"
#include "QuorvelleCore/Foundation/UniqueFd.h"

namespace qv::explorer {
class CopyObserver;
}

namespace qv::explorer::diskcopy {

struct CopyJob {
    std::stop_token stop;
    qint64 chunk;
    const std::function<void()>& chunkCopied;
    bool stopped = false;
    /// Set for the staging copy's top item: its descriptor stays open and locked while the copy is built, so that
    /// another run's sweep can tell it from one a killed run left behind.
    std::optional<UniqueFd>* stagingLock = nullptr;
    /// Told of each chunk written and of each item that is not a folder once whole.
    CopyObserver* observer = nullptr;
};

/// Copies `source` to `destination` (which must not exist) through a staging item in the destination's folder;
/// a failure leaves nothing behind. Stale staging items of killed runs in that folder are swept first.
Expected<void, ChangeFailure> copyInto(const QByteArray& source, const QByteArray& destination, CopyJob& job);
/// `from` renamed to `to`, never over an existing item; an errno, 0 on success.
int renameNoReplace(const QByteArray& from, const QByteArray& to);
/// Removes the item at `path` and everything below it, links never followed; an errno, 0 on success.
int removeTree(const QByteArray& path);

}  // namespace qv::explorer::diskcopy
