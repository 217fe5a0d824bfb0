#pragma once

#include <QHash>

#include "NotesCore/DraftStorage.h"

namespace qv::notes {

/// A storage in a dictionary, for tests; nothing fails and the error handler is never called.
class InMemoryDraftStorage final : public DraftStorage {
public:
    QHash<QUuid, DraftRecord> records;

    Expected<void, SuiteError> write(const DraftRecord& record) override;
    Expected<void, SuiteError> remove(const QUuid& id) override;
    Expected<QList<DraftRecord>, SuiteError> all() override;

    ErrorHandler onWriteError() const override { return m_onWriteError; }
    void setOnWriteError(ErrorHandler handler) override { m_onWriteError = std::move(handler); }

private:
    ErrorHandler m_onWriteError;
};

}  // namespace qv::notes
