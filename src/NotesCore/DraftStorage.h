#pragma once

#include <chrono>
#include <functional>

#include <QList>
#include <QUuid>

#include "NotesCore/DraftRecord.h"
#include "QuorvelleCore/Foundation/Expected.h"

namespace qv::notes {

/// Where draft records live. Storages that finish work later report those failures through the write-error
/// handler; the others fail at once.
class DraftStorage {
public:
    using ErrorHandler = std::function<void(const SuiteError&)>;

    DraftStorage() = default;
    virtual ~DraftStorage() = default;
    DraftStorage(const DraftStorage&) = delete;
    DraftStorage& operator=(const DraftStorage&) = delete;

    /// Stores a record, replacing the one with the same id.
    virtual Expected<void, SuiteError> write(const DraftRecord& record) = 0;
    /// Removes a record; a record that does not exist is no failure.
    virtual Expected<void, SuiteError> remove(const QUuid& id) = 0;
    /// Every readable record, in no defined order.
    virtual Expected<QList<DraftRecord>, SuiteError> all() = 0;
    /// Returns when every write and remove accepted before has finished.
    virtual void drain() {}
    /// As `drain`, waiting at most `bound`: false when some were still running then.
    virtual bool drainWithin(std::chrono::milliseconds bound)
    {
        Q_UNUSED(bound);
        drain();
        return true;
    }

    virtual ErrorHandler onWriteError() const = 0;
    /// Called with a failure that happened after its operation returned.
    virtual void setOnWriteError(ErrorHandler handler) = 0;
};

}  // namespace qv::notes
