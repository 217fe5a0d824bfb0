#pragma once

#include "NotesCore/InMemoryDraftStorage.h"

namespace qv::notes::test {

/// An in-memory storage whose operations can be made to fail, counting what they were asked.
class ScriptedDraftStorage final : public DraftStorage {
public:
    InMemoryDraftStorage memory;
    bool failWrites = false;
    bool failRemoves = false;
    bool failReads = false;
    int writes = 0;
    int removes = 0;

    Expected<void, SuiteError> write(const DraftRecord& record) override;
    Expected<void, SuiteError> remove(const QUuid& id) override;
    Expected<QList<DraftRecord>, SuiteError> all() override;
    ErrorHandler onWriteError() const override { return memory.onWriteError(); }
    void setOnWriteError(ErrorHandler handler) override { memory.setOnWriteError(std::move(handler)); }

    static SuiteError failure() { return SuiteError{QStringLiteral("test"), 5, QStringLiteral("scripted failure")}; }
};

}  // namespace qv::notes::test
