#include "NotesCore/InMemoryDraftStorage.h"

namespace qv::notes {

Expected<void, SuiteError> InMemoryDraftStorage::write(const DraftRecord& record)
{
    records.insert(record.id, record);
    return {};
}

Expected<void, SuiteError> InMemoryDraftStorage::remove(const QUuid& id)
{
    records.remove(id);
    return {};
}

Expected<QList<DraftRecord>, SuiteError> InMemoryDraftStorage::all()
{
    return records.values();
}

}  // namespace qv::notes
